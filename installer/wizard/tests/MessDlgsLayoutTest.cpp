// The language message dialog's texts, buttons and geometry, with fixed metrics.
#include <gtest/gtest.h>

#include <algorithm>

#include "MessDlgsLayout.h"

namespace kv::installer {
namespace {

// Every character 6 pixels wide and 13 high; the message's wrapped size and
// the window frame and the work area are given by the test.
class FixedMetrics : public MessageDialogMetrics {
 public:
  // The wrapped size is returned whatever the text is. Each test sets it to the message box it
  // wants.
  Size wrapped{200, 26};
  DialogRect work{0, 0, 1280, 1024};
  // Stays -1 unless WrappedTextExtent is called, and then it holds the wrap width the layout asked
  // for.
  int wrapWidthAsked = -1;

  Size TextExtent(std::string_view text) override { return {static_cast<int>(text.size()) * 6, 13}; }
  Size WrappedTextExtent(std::string_view, int maxWidth) override {
    wrapWidthAsked = maxWidth;
    return wrapped;
  }
  DialogRect WorkArea() override { return work; }
  // The frame adds 6 pixels to the width and 25 to the height. The expected positions below use
  // these numbers.
  Size OuterSize(Size client) override { return {client.width + 6, client.height + 25}; }
  int ScrollBarWidth() override { return 17; }
};

TEST(MessDlgsTexts, LanguageZeroAndOutOfRangeIndicesGiveEnglish) {
  const DialogLanguageTexts& english = DialogTexts[1];
  // Indices 0, 12, 255 and -1 all fall back to index 1's table. Index 1 is included to check the
  // comparison itself.
  for (int language : {0, 1, 12, 255, -1}) {
    const DialogLanguageTexts& t = DialogTextsFor(language);
    EXPECT_EQ(t.captions, english.captions) << language;
    EXPECT_EQ(t.buttons, english.buttons) << language;
  }
  EXPECT_EQ(english.captions, (std::array<std::string_view, 4>{"Warning", "Error", "Information", "Confirm"}));
  EXPECT_EQ(english.buttons[mbNoToAll], "No to all");
}

TEST(MessDlgsTexts, HungarianCaptionsAndButtonsCarryTheirAccentsAndAccelerators) {
  const DialogLanguageTexts& hu = DialogTextsFor(11);
  EXPECT_EQ(hu.captions,
            (std::array<std::string_view, 4>{"Figyelmeztetés", "Hiba", "Információ", "Jóváhagyás"}));
  EXPECT_EQ(hu.buttons, (std::array<std::string_view, kMsgDlgButtonCount>{
                            "&Igen", "&Nem", "OK", "&Mégsem", "&Megszakít", "Ú&jra", "&Kihagy", "&Mind",
                            "&Egyiket sem", "&Mindet", "&Segítség"}));
}

// Spot checks of single table entries for several language indices. For index 5, Cancel and Abort
// share one caption.
TEST(MessDlgsTexts, GermanAndDutchPeculiarities) {
  EXPECT_EQ(DialogTextsFor(5).buttons[mbCancel], "Abbrechen");
  EXPECT_EQ(DialogTextsFor(5).buttons[mbAbort], "Abbrechen");
  EXPECT_EQ(DialogTextsFor(6).buttons[mbHelp], "?");
  EXPECT_EQ(DialogTextsFor(8).captions[mtWarning], "Προσοχή!");
  EXPECT_EQ(DialogTextsFor(4).buttons[mbIgnore], "İptal");
  EXPECT_EQ(DialogTextsFor(10).buttons[mbOK], "Vredu");
}

// The expected values are n × 6 / 4 horizontally and n × 13 / 8 vertically, rounded to nearest.
// The margins use n = 8, the spacing 10, the button width and height 50 and 14, and the button gap
// 4. For example, the button height is 14 × 13 / 8 = 22.75, which gives 23.
TEST(MessDlgsLayout, DialogUnitsRoundToTheNearestPixel) {
  const MessageDialogUnits six = DialogUnits(6, 13);
  EXPECT_EQ(six.horzMargin, 12);
  EXPECT_EQ(six.vertMargin, 13);
  EXPECT_EQ(six.horzSpacing, 15);
  EXPECT_EQ(six.vertSpacing, 16);   // 16.25
  EXPECT_EQ(six.buttonWidth, 75);
  EXPECT_EQ(six.buttonHeight, 23);  // 22.75
  EXPECT_EQ(six.buttonSpacing, 6);
  const MessageDialogUnits seven = DialogUnits(7, 15);
  // 10 × 7 / 4 = 17.5 shows that halves round up.
  EXPECT_EQ(seven.horzSpacing, 18);  // 17.5 rounds up
  EXPECT_EQ(seven.buttonWidth, 88);  // 87.5
  EXPECT_EQ(seven.vertSpacing, 19);  // 18.75
  EXPECT_EQ(seven.buttonHeight, 26); // 26.25
}

TEST(MessDlgsLayout, HungarianQuestionWithIconAndTwoButtons) {
  FixedMetrics metrics;
  const MessageDialogLayout l =
      LayOutMessageDialog("Kivánja átirányítani?", mtConfirmation, {mbYes, mbNo}, 11, metrics);

  // The wrap width is half the 1280-wide work area.
  EXPECT_EQ(metrics.wrapWidthAsked, 640);
  EXPECT_EQ(l.caption, "Jóváhagyás");
  EXPECT_FALSE(l.captionIsTitle);
  // icon and text: 200 + 15 + 32 wide, at least 32 high
  EXPECT_EQ(l.clientWidth, 247 + 2 * 12);
  // The text row is max(26, 32) = 32 because of the icon. Adding the 23-pixel button, the 16
  // spacing and two 13 margins gives 97.
  EXPECT_EQ(l.clientHeight, 32 + 23 + 16 + 2 * 13);
  // The outer width is 271 + 6 = 277, so left = 640 − 138 = 502. The outer height is 97 + 25 =
  // 122, so top = 512 − 61 = 451.
  EXPECT_EQ(l.left, 640 - (271 + 6) / 2);
  EXPECT_EQ(l.top, 512 - (97 + 25) / 2);
  ASSERT_TRUE(l.hasIcon);
  EXPECT_EQ(l.icon, (DialogRect{12, 13, 32, 32}));
  // The text starts after the margin, the icon and the spacing: 12 + 32 + 15 = 59.
  EXPECT_EQ(l.message, (DialogRect{59, 13, 200, 26}));

  ASSERT_EQ(l.buttons.size(), 2u);
  // The row of two 75-pixel buttons with a 6-pixel gap is 156 wide, centred in 271: (271 − 156) /
  // 2 = 57.
  const int rowLeft = (271 - (2 * 75 + 6)) / 2;
  EXPECT_EQ(l.buttons[0].name, "Yes");
  EXPECT_EQ(l.buttons[0].caption, "&Igen");
  // 6 is the Windows IDYES value.
  EXPECT_EQ(l.buttons[0].modalResult, 6);
  EXPECT_EQ(l.buttons[0].bounds, (DialogRect{rowLeft, 32 + 13 + 16, 75, 23}));
  EXPECT_TRUE(l.buttons[0].isDefault);
  EXPECT_FALSE(l.buttons[0].isCancel);
  EXPECT_EQ(l.buttons[1].name, "No");
  EXPECT_EQ(l.buttons[1].caption, "&Nem");
  EXPECT_EQ(l.buttons[1].bounds.left, rowLeft + 75 + 6);
  EXPECT_FALSE(l.buttons[1].isDefault);
  // Yes is the default and No is the cancel button.
  EXPECT_TRUE(l.buttons[1].isCancel);
}

TEST(MessDlgsLayout, CustomTypeHasNoIconAndTheTitleAsCaption) {
  FixedMetrics metrics;
  const MessageDialogLayout l = LayOutMessageDialog("x", mtCustom, {mbOK}, 11, metrics);
  EXPECT_TRUE(l.captionIsTitle);
  EXPECT_FALSE(l.hasIcon);
  // With no icon the text sits at the margins, and its row keeps the text's own 26 pixels, with no
  // 32-pixel minimum.
  EXPECT_EQ(l.message, (DialogRect{12, 13, 200, 26}));
  EXPECT_EQ(l.clientWidth, 200 + 24);
  EXPECT_EQ(l.clientHeight, 26 + 23 + 16 + 26);
}

TEST(MessDlgsLayout, NoButtonsLeavesTheWidthToTheTextAndIcon) {
  FixedMetrics metrics;
  metrics.wrapped = {40, 13};
  const MessageDialogLayout l = LayOutMessageDialog("Hiba", mtError, {}, 11, metrics);
  EXPECT_TRUE(l.buttons.empty());
  EXPECT_EQ(l.clientWidth, 40 + 15 + 32 + 24);
  // a short message still gets the icon's 32 pixels
  EXPECT_EQ(l.clientHeight, 32 + 23 + 16 + 26);
  EXPECT_EQ(l.caption, "Hiba");
}

TEST(MessDlgsLayout, AWideButtonRowSetsTheWidthAndButtonsFollowTheTableOrder) {
  FixedMetrics metrics;
  metrics.wrapped = {40, 13};
  const MessageDialogLayout l = LayOutMessageDialog("?", mtWarning, {mbIgnore, mbRetry, mbAbort}, 1, metrics);
  // The row is 237 wide, wider than the 40 + 15 + 32 = 87 taken by text and icon, so it sets the
  // width.
  const int row = 3 * 75 + 2 * 6;
  EXPECT_EQ(l.clientWidth, row + 24);
  ASSERT_EQ(l.buttons.size(), 3u);
  // The order follows the button table (Abort, Retry, Ignore), not the order in the set.
  EXPECT_EQ(l.buttons[0].name, "Abort");
  EXPECT_EQ(l.buttons[1].name, "Retry");
  EXPECT_EQ(l.buttons[2].name, "Ignore");
  EXPECT_EQ(l.buttons[0].bounds.left, 12);
  // With the row filling the width, the buttons start at the margin and step by 75 + 6 = 81.
  EXPECT_EQ(l.buttons[2].bounds.left, 12 + 2 * 81);
}

TEST(MessDlgsLayout, OddWorkAreaSizesAreHalvedTowardsZero) {
  FixedMetrics metrics;
  metrics.work = {0, 0, 1281, 1025};
  const MessageDialogLayout l = LayOutMessageDialog("x", mtInformation, {mbOK}, 1, metrics);
  // 1281 / 2 and 1025 / 2 truncate to 640 and 512.
  EXPECT_EQ(metrics.wrapWidthAsked, 640);
  const int outerWidth = l.clientWidth + 6, outerHeight = l.clientHeight + 25;
  EXPECT_EQ(l.left, 640 - outerWidth / 2);
  EXPECT_EQ(l.top, 512 - outerHeight / 2);
}

TEST(MessDlgsLayout, TextWiderThanItsRectangleIsHeldToItAndTheDialogStaysOnTheScreen) {
  // A measure that does not break a long word reports more than the half
  // work area it was given; on a small screen the dialog would start left of it.
  FixedMetrics metrics;
  metrics.work = {0, 0, 640, 480};
  metrics.wrapped = {2400, 13};
  const MessageDialogLayout l = LayOutMessageDialog("x", mtConfirmation, {mbYes, mbNo}, 11, metrics);
  // The measured width of 2400 is cut to half the 640-pixel work area.
  EXPECT_EQ(l.message.width, 320);
  EXPECT_GE(l.left, 0);
  EXPECT_GE(l.top, 0);
  EXPECT_LE(l.left + l.clientWidth + 6, 640);
}

TEST(MessDlgsLayout, ATextTallerThanTheWorkAreaScrollsAndTheButtonsStayOnTheScreen) {
  // Average character 6 x 13: margins 12 x 13, spacing 15 x 16, buttons
  // 75 x 23; the frame 6 x 25. Work area heights around the limit of a
  // 600-pixel text: 25 + 13 + 600 + 16 + 23 + 13 = 690.
  struct Case {
    int workHeight;
    int textHeight;
    bool scrolls;
    int messageHeight;  // the text's box
    int messageWidth;
  };
  // Above 690 the text fits. At 689 its box shrinks to 689 − 90 = 599, and at 480 to 390. A
  // scrolling box widens by the 17-pixel scroll bar plus 10.
  const Case cases[] = {
      {1024, 600, false, 600, 300},
      {690, 600, false, 600, 300},
      {689, 600, true, 599, 300 + 17 + 10},
      {480, 1134, true, 390, 300 + 17 + 10},
      // No room at all: a line of text and its frame still show.
      {60, 600, true, 13 + 10, 300 + 17 + 10},
  };
  for (const Case& c : cases) {
    FixedMetrics metrics;
    metrics.work = {0, 0, 800, c.workHeight};
    metrics.wrapped = {300, c.textHeight};
    const MessageDialogLayout l = LayOutMessageDialog("x", mtInformation, {mbOK}, 11, metrics);
    EXPECT_EQ(l.messageScrolls, c.scrolls) << c.workHeight;
    EXPECT_EQ(l.message.height, c.messageHeight) << c.workHeight;
    EXPECT_EQ(l.message.width, c.messageWidth) << c.workHeight;
    // The icon's 32 pixels are the least height of the text's row.
    EXPECT_EQ(l.clientHeight, std::max(c.messageHeight, 32) + 23 + 16 + 2 * 13) << c.workHeight;
    ASSERT_EQ(l.buttons.size(), 1u);
    // The button lies inside the client area, and the window inside the work
    // area wherever there is room for it.
    EXPECT_LE(l.buttons[0].bounds.top + l.buttons[0].bounds.height, l.clientHeight) << c.workHeight;
    // At the smallest box the window cannot fit a 60-pixel work area, so placement is checked only
    // above it.
    if (c.messageHeight > 13 + 10) {
      EXPECT_GE(l.top, 0) << c.workHeight;
      EXPECT_LE(l.top + l.clientHeight + 25, c.workHeight) << c.workHeight;
    }
  }
}

TEST(MessDlgsLayout, TheTextWrapsToHalfTheWorkAreaAndTheDialogStandsInItsMiddle) {
  // A taskbar 60 pixels wide on the left and 40 high on top of the screen.
  FixedMetrics metrics;
  metrics.work = {60, 40, 1220, 984};
  const MessageDialogLayout l = LayOutMessageDialog("x", mtConfirmation, {mbYes, mbNo}, 11, metrics);
  // Half of the 1220-pixel width is 610. The centre is measured from the work area's own left and
  // top: 60 + 610 across and 40 + 492 down.
  EXPECT_EQ(metrics.wrapWidthAsked, 610);
  EXPECT_EQ(l.left, 60 + 610 - (l.clientWidth + 6) / 2);
  EXPECT_EQ(l.top, 40 + 492 - (l.clientHeight + 25) / 2);
}

TEST(MessDlgsLayout, TheDialogIsCentredOnTheWorkAreaAndHeldInsideIt) {
  struct Case {
    const char* what;
    DialogRect work;
    MessageDialogMetrics::Size outer;
    int left, top;
  };
  // A window larger than the work area in one direction is pinned to the work area's left or top
  // edge on that side and centred on the other. For example, a 900-wide window in a 640-wide area
  // gets left 60 and top 240 − 50 = 190.
  const Case cases[] = {
      {"no taskbar", {0, 0, 1280, 1024}, {277, 122}, 640 - 138, 512 - 61},
      {"taskbar at the bottom", {0, 0, 1280, 984}, {277, 122}, 640 - 138, 492 - 61},
      {"taskbar at the top", {0, 40, 1280, 984}, {277, 122}, 640 - 138, 40 + 492 - 61},
      {"taskbar on the left", {60, 0, 1220, 1024}, {277, 122}, 60 + 610 - 138, 512 - 61},
      {"taskbar on the right", {0, 0, 1220, 1024}, {277, 122}, 610 - 138, 512 - 61},
      // The owner near the left edge of a second monitor, which stands left
      // of the primary: the dialog stays on the owner's monitor, in its middle.
      {"owner on a monitor left of the primary", {-1024, 0, 1024, 738}, {277, 122}, -1024 + 512 - 138, 369 - 61},
      {"owner on a monitor above the primary", {0, -768, 1024, 768}, {277, 122}, 512 - 138, -768 + 384 - 61},
      {"odd sizes halved towards zero", {0, 0, 1281, 1025}, {277, 123}, 640 - 138, 512 - 61},
      {"as large as the work area", {60, 40, 1220, 984}, {1220, 984}, 60, 40},
      {"wider than the work area", {60, 0, 640, 480}, {900, 100}, 60, 240 - 50},
      {"taller than the work area", {0, 40, 800, 560}, {300, 900}, 400 - 150, 40},
      {"larger either way", {-1024, 30, 1024, 738}, {2000, 2000}, -1024, 30},
  };
  for (const Case& c : cases) {
    const DialogRect placed = CentredInWorkArea(c.outer, c.work);
    EXPECT_EQ(placed, (DialogRect{c.left, c.top, c.outer.width, c.outer.height})) << c.what;
    // The inside checks apply only when the window fits, since larger ones are pinned and
    // overhang.
    if (c.outer.width <= c.work.width && c.outer.height <= c.work.height) {
      EXPECT_GE(placed.left, c.work.left) << c.what;
      EXPECT_GE(placed.top, c.work.top) << c.what;
      EXPECT_LE(placed.left + placed.width, c.work.left + c.work.width) << c.what;
      EXPECT_LE(placed.top + placed.height, c.work.top + c.work.height) << c.what;
    }
  }
}

TEST(MessDlgsLayout, DefaultAndCancelButtons) {
  struct Case {
    TMsgDlgButtons set;
    std::string_view defaultName, cancelName;
  };
  // Language 0 gives the English table. Retry is the default among Abort, Retry and Ignore, and
  // that set has no cancel button. A lone OK is both default and cancel, and Help alone is
  // neither.
  const Case cases[] = {
      {{mbYes, mbNo}, "Yes", "No"},
      {{mbOK, mbCancel}, "OK", "Cancel"},
      {{mbAbort, mbRetry, mbIgnore}, "Retry", ""},
      {{mbOK}, "OK", "OK"},
      {{mbYes, mbNo, mbCancel}, "Yes", "Cancel"},
      {{mbHelp}, "", ""},
  };
  for (const Case& c : cases) {
    FixedMetrics metrics;
    const MessageDialogLayout l = LayOutMessageDialog("m", mtConfirmation, c.set, 0, metrics);
    std::string_view defaultName, cancelName;
    int defaults = 0, cancels = 0;
    for (const auto& b : l.buttons) {
      if (b.isDefault) defaultName = b.name, ++defaults;
      if (b.isCancel) cancelName = b.name, ++cancels;
    }
    EXPECT_EQ(defaultName, c.defaultName);
    EXPECT_EQ(cancelName, c.cancelName);
    // No set may mark more than one default or more than one cancel button.
    EXPECT_LE(defaults, 1);
    EXPECT_LE(cancels, 1);
  }
}

}  // namespace
}  // namespace kv::installer
