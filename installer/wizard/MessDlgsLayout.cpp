/*
 * Computes the message dialog's geometry and texts from a MessageDialogMetrics object, without
 * creating any window. LayOutMessageDialog finds the font's average character and converts the
 * fixed dialog-unit spacings with DialogUnits. It wraps the message into half the work area's
 * width, and turns it into a scrolling box when it is too tall. It then adds the icon column,
 * sizes the client to the wider of icon-and-text and the button row, centres the window on the
 * work area, and lays the buttons out in one centred row. The captions and button texts come from
 * the table DialogTextsFor selects.
 */
#include "MessDlgsLayout.h"

#include <algorithm>
#include <bit>

#include "ScreenLayout.h"

namespace kv::installer {

namespace {

// Indexed by TMsgDlgBtn, so this order must match the enum's. The numbers are the modal results
// the buttons close with; Help's 0 leaves the dialog open.
constexpr std::array<MsgDlgButtonInfo, kMsgDlgButtonCount> kButtons = {{
    {"Yes", 6},
    {"No", 7},
    {"OK", 1},
    {"Cancel", 2},
    {"Abort", 3},
    {"Retry", 4},
    {"Ignore", 5},
    {"All", 8},
    {"NoToAll", 9},
    {"YesToAll", 10},
    {"Help", 0},
}};

}  // namespace

// Each button is one bit of bits_, so the number of set bits is the number of buttons.
int TMsgDlgButtons::Count() const { return std::popcount(static_cast<unsigned>(bits_)); }

// at() throws std::out_of_range for a value outside 0 to 10.
const MsgDlgButtonInfo& ButtonInfo(TMsgDlgBtn button) { return kButtons.at(static_cast<size_t>(button)); }

const DialogLanguageTexts& DialogTextsFor(int language) {
  // Index 0 is reached only by asking for 0. Both it and any bad index give the English texts.
  if (language < 0 || language > 11) language = 1;
  return DialogTexts[static_cast<size_t>(language)];
}

MessageDialogUnits DialogUnits(int x, int y) {
  // The numerators are dialog units, horizontal ones over 4 and vertical ones over 8. With x 8 and
  // y 16 this gives margins of 16, spacings of 20, a button 100 by 28 and 8 pixels between
  // buttons.
  return MessageDialogUnits{
      layout::MulDivRounded(8, x, 4),  layout::MulDivRounded(8, y, 8),  layout::MulDivRounded(10, x, 4), layout::MulDivRounded(10, y, 8),
      layout::MulDivRounded(50, x, 4), layout::MulDivRounded(14, y, 8), layout::MulDivRounded(4, x, 4),
  };
}

DialogRect CentredInWorkArea(MessageDialogMetrics::Size outer, const DialogRect& work) {
  const layout::Rect placed =
      layout::CentredInArea({outer.width, outer.height}, {work.left, work.top, work.width, work.height});
  return {placed.left, placed.top, placed.width, placed.height};
}

MessageDialogLayout LayOutMessageDialog(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                        int language, MessageDialogMetrics& metrics) {
  const MessageDialogMetrics::Size letters =
      metrics.TextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The 52 letters' width divided by 52, truncated, is the average character width: 365 pixels
  // gives 7.
  const MessageDialogUnits u = DialogUnits(letters.width / 52, letters.height);

  // The taskbar's part of the screen is no room for the dialog.
  const DialogRect work = metrics.WorkArea();
  MessageDialogMetrics::Size text = metrics.WrappedTextExtent(msg, work.width / 2);
  // The text is never wider than its rectangle, whatever a word's length.
  text.width = std::min(text.width, work.width / 2);

  MessageDialogLayout layout;
  layout.hasIcon = dlgType != mtCustom;
  // A text taller than the work area leaves for its buttons and margins gets
  // that height, at least a line, and scrolls inside a framed box a scroll
  // bar wider.
  const int frameHeight = metrics.OuterSize({0, 0}).height;
  const int textRoom = work.height - frameHeight - (u.buttonHeight + u.vertSpacing + 2 * u.vertMargin);
  if (text.height > textRoom) {
    layout.messageScrolls = true;
    text.height = std::max(textRoom, letters.height + 2 * kScrollingTextFrame);
    text.width += metrics.ScrollBarWidth() + 2 * kScrollingTextFrame;
  }
  int iconTextWidth = text.width;
  int iconTextHeight = text.height;
  if (layout.hasIcon) {
    iconTextWidth += u.horzSpacing + 32;
    iconTextHeight = std::max(iconTextHeight, 32);
  }

  const int count = buttons.Count();
  // Three buttons 100 wide and 8 apart make a row 316 wide.
  const int buttonRowWidth = count > 0 ? count * u.buttonWidth + (count - 1) * u.buttonSpacing : 0;

  layout.clientWidth = std::max(iconTextWidth, buttonRowWidth) + 2 * u.horzMargin;
  layout.clientHeight = iconTextHeight + u.buttonHeight + u.vertSpacing + 2 * u.vertMargin;
  const MessageDialogMetrics::Size outer = metrics.OuterSize({layout.clientWidth, layout.clientHeight});
  const DialogRect placed = CentredInWorkArea(outer, work);
  layout.left = placed.left;
  layout.top = placed.top;

  const DialogLanguageTexts& texts = DialogTextsFor(language);
  layout.captionIsTitle = dlgType == mtCustom;
  if (!layout.captionIsTitle) layout.caption = texts.captions[static_cast<size_t>(dlgType)];

  if (layout.hasIcon) layout.icon = {u.horzMargin, u.vertMargin, 32, 32};
  // The text starts after the icon and its spacing, or at the margin when there is no icon.
  layout.message = {iconTextWidth - text.width + u.horzMargin, u.vertMargin, text.width, text.height};

  // When the set holds none of OK, Yes or Retry, no button is marked default. The cancel button
  // likewise falls back to No, then to OK.
  const TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbRetry;
  const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;

  // An odd leftover width is halved with truncation.
  int x = (layout.clientWidth - buttonRowWidth) / 2;
  const int y = iconTextHeight + u.vertMargin + u.vertSpacing;
  for (int i = 0; i < kMsgDlgButtonCount; ++i) {
    const auto b = static_cast<TMsgDlgBtn>(i);
    if (!buttons.Contains(b)) continue;
    layout.buttons.push_back(MessageDialogButton{b, ButtonInfo(b).controlName, texts.buttons[static_cast<size_t>(i)],
                                                 ButtonInfo(b).modalResult, b == defaultButton, b == cancelButton,
                                                 DialogRect{x, y, u.buttonWidth, u.buttonHeight}});
    x += u.buttonWidth + u.buttonSpacing;
  }
  return layout;
}

}  // namespace kv::installer
