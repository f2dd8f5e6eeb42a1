/*
 * Builds the finished screen's result lines on the window's background. The constructor adds the
 * title label hidden. Show places and shows the title, then asks finishedLayout for the title
 * text, a font size reduction and each line's caption, position and outcome. For each line it adds
 * a transparent bold label sized to its caption, then a tick or cross picture right after it. Hide
 * hides only the title.
 */
#include "ResultPanel.h"

#include <windows.h>

#include <string>

#include "Gdi.h"
#include "InstallFlow.h"
#include "PictureControl.h"
#include "Win32Text.h"
#include "WindowLook.h"

namespace kv::bootstrap {

namespace {

constexpr int kTitleTop = 284;
constexpr int kTitleHeight = 22;

// The size of a control's one-line caption in its own font.
SIZE CaptionSize(const forms::Control& c) {
  forms::WindowDc dc(c.Handle());
  forms::SelectObjectScope font(dc.Get(), c.FontHandle());
  const std::wstring text = win::Widen(c.Text());
  RECT r{};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

TResultPanel::TResultPanel(forms::Control& parent) : parent_(parent) {
  title_ = &look::AddLabel(parent, "lINstallationFinishedTitle", "A telepítés befejeződött az alábbi részletekkel: ",
                           look::SegoeUi(11, true));
  title_->SetAlignment(forms::TextAlignment::Center);
  title_->Hide();
}

void TResultPanel::Hide() { title_->Hide(); }

void TResultPanel::Show(TStrings& results, int finishButtonTop, int width) {
  title_->SetBounds(0, kTitleTop, width, kTitleHeight);
  title_->Show();
  const TFinishedLayout layout = finishedLayout(results, kTitleTop, kTitleHeight, finishButtonTop, width);
  if (!layout.titleText.empty()) title_->SetTextAndRepaint(layout.titleText);
  forms::FontSpec font = title_->Font();
  // Points become pixels at 96 per inch, negative as GDI heights of the character itself; a
  // reducer of 2 gives 9 pt, so -MulDiv(9, 96, 72) = -12.
  font.Height = -MulDiv(11 - layout.fontSizeReducer, 96, 72);
  font.Bold = true;
  for (const auto& item : layout.items) {
    auto& l = parent_.Add<forms::Label>("lResult" + std::to_string(lines_.size()), item.caption);
    l.SetFont(font);
    l.SetTransparent(true);
    const SIZE text = CaptionSize(l);
    l.SetBounds(item.left, item.top, text.cx, text.cy);
    lines_.push_back(&l);
    // The size is read after the label was pushed, so the names stay unique: the first item gives
    // lResult0 and imgResult1, the second lResult2 and imgResult3.
    auto& icon = parent_.Add<TPicture>("imgResult" + std::to_string(lines_.size()));
    icon.SetBitmap(look::ResourceBitmap(item.success ? L"KELVORA_PIPA" : L"CLOSEX"));
    icon.SetFill(item.success ? look::kSuccessFill : look::kFailureFill);
    // A square one pixel taller on each side than the caption, starting one pixel higher, so it
    // sits centred on the text just after its end.
    icon.SetBounds(l.Left() + l.Width(), l.Top() - 1, l.Height() + 2, l.Height() + 2);
    lines_.push_back(&icon);
  }
}

}  // namespace kv::bootstrap
