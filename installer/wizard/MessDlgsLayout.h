// The engine's language message dialog without windows: dialog types, the
// button set with control names and modal results, the built-in caption and
// button texts of the eleven languages, and the dialog's geometry computed
// from a measuring interface (so it can be checked with fixed metrics).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kv::installer {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order the buttons are created, left to right.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
constexpr int kMsgDlgButtonCount = 11;

class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) bits_ = static_cast<std::uint16_t>(bits_ | (1u << b));
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ >> b) & 1u; }
  int Count() const;

 private:
  std::uint16_t bits_ = 0;
};

struct MsgDlgButtonInfo {
  std::string_view controlName;
  int modalResult;  // 0: the button does not close the dialog
};
const MsgDlgButtonInfo& ButtonInfo(TMsgDlgBtn button);

// The built-in texts of one language, as UTF-8.
struct DialogLanguageTexts {
  std::array<std::string_view, 4> captions;  // mtWarning .. mtConfirmation
  std::array<std::string_view, kMsgDlgButtonCount> buttons;
};
// Index 0 is the default table, a copy of English (1); 1 English, 2 Russian,
// 3 Portuguese, 4 Turkish, 5 German, 6 Dutch, 7 French, 8 Greek, 9 Spanish,
// 10 Slovenian, 11 Hungarian.
extern const std::array<DialogLanguageTexts, 12> DialogTexts;
// The table a language index selects: above 11 (or negative) English.
const DialogLanguageTexts& DialogTextsFor(int language);

struct DialogRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DialogRect&) const = default;
};

// What the layout needs to know about the dialog's font and the screen.
class MessageDialogMetrics {
 public:
  struct Size {
    int width = 0;
    int height = 0;
  };
  virtual ~MessageDialogMetrics() = default;
  // Extent of one line of text in the dialog's font.
  virtual Size TextExtent(std::string_view text) = 0;
  // Extent of the text word-wrapped into the given width (DrawText's
  // calculation with word breaks).
  virtual Size WrappedTextExtent(std::string_view text, int maxWidth) = 0;
  // The work area (the screen less the taskbar and other bars docked to its
  // edges) of the monitor the dialog's owner is on, in screen coordinates.
  virtual DialogRect WorkArea() = 0;
  // The window's outer size for a client area of this size.
  virtual Size OuterSize(Size client) = 0;
  // The width of a vertical scroll bar.
  virtual int ScrollBarWidth() = 0;
};

// The frame a scrolling message box draws round its text, on each side: its
// sunken edge (2), its margin and a pixel the box's line breaking may take.
constexpr int kScrollingTextMargin = 2;
constexpr int kScrollingTextFrame = 2 + kScrollingTextMargin + 1;

struct MessageDialogButton {
  TMsgDlgBtn button;
  std::string_view name;
  std::string_view caption;
  int modalResult;
  bool isDefault;
  bool isCancel;
  DialogRect bounds;
};

struct MessageDialogLayout {
  int clientWidth = 0;
  int clientHeight = 0;
  int left = 0;  // centred on the work area, inside it
  int top = 0;
  bool captionIsTitle = false;  // mtCustom: the application's title
  std::string_view caption;
  bool hasIcon = false;
  DialogRect icon;
  DialogRect message;
  // The text did not fit the work area's height: it stands in a box of its
  // own that scrolls, so the buttons below it stay on the screen.
  bool messageScrolls = false;
  std::vector<MessageDialogButton> buttons;
};

// Dialog units converted with the average character size of the font.
struct MessageDialogUnits {
  int horzMargin, vertMargin, horzSpacing, vertSpacing, buttonWidth, buttonHeight, buttonSpacing;
};
MessageDialogUnits DialogUnits(int averageWidth, int averageHeight);

// Where a window of this outer size stands: centred on the work area (halves
// rounded towards zero) and held inside it; one larger than the work area
// keeps its top left corner in it, so the caption and the start of the text
// stay in sight.
DialogRect CentredInWorkArea(MessageDialogMetrics::Size outer, const DialogRect& workArea);

MessageDialogLayout LayOutMessageDialog(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                        int language, MessageDialogMetrics& metrics);

}  // namespace kv::installer
