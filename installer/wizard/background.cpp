#include "background.h"

#include <windows.h>

#include "Application.h"
#include "Gdi.h"
#include "Win32Text.h"

namespace kv::installer {
namespace {

constexpr int kTopLabelHeight = 257;
constexpr int kBottomLabelHeight = 197;

forms::FontSpec ToFontSpec(const ScriptFont& font, HDC dc) {
  forms::FontSpec spec;
  spec.Name = font.Name;
  // The script's point size becomes a font height through the device's vertical pixels per inch.
  spec.Height = FontHeightForSize(font.Size, GetDeviceCaps(dc, LOGPIXELSY));
  spec.Bold = font.Bold;
  spec.Italic = font.Italic;
  spec.Underline = font.Underline;
  spec.StrikeOut = font.StrikeOut;
  spec.TextColor = font.Color;
  return spec;
}

// The labels' design font: "MS Sans Serif" at 8 points, black.
ScriptFont DesignLabelFont() {
  ScriptFont font;
  font.Name = "MS Sans Serif";
  font.Size = 8;
  font.Height = -11;
  return font;
}

UINT AlignmentFlag(BannerAlign alignment) {
  switch (alignment) {
    case BannerAlign::Center:
      return DT_CENTER;
    case BannerAlign::Right:
      return DT_RIGHT;
    case BannerAlign::Left:
      break;
  }
  // Left, and any value not listed above, draws left-aligned.
  return DT_LEFT;
}

}  // namespace

TInstallerBackForm::TInstallerBackForm(std::string scriptPath, WizardFactory makeWizard)
    : forms::Form(nullptr, "InstallerBackForm", forms::BorderStyle::None),
      scriptPath_(std::move(scriptPath)),
      makeWizard_(std::move(makeWizard)) {
  SetCaption("InstallerBackForm");
  SetFont(forms::FontSpec{});
  // Maximised: the whole screen.
  SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  OnCreate = [this] { FormCreate(); };
  OnActivate = [this] { FormActivate(); };
}

TInstallerBackForm::~TInstallerBackForm() { DestroyHandle(); }

void TInstallerBackForm::FormCreate() {
  settings_ = ReadBackdropSettings(scriptPath_, DesignLabelFont());
  // A gradient backdrop keeps the form colour unchanged, because FormPaint fills the whole client
  // area with the gradient.
  if (!settings_.GradientBackground) SetColor(settings_.OneColor);
  Invalidate();
}

void TInstallerBackForm::FormActivate() {
  // Every activation after the first one comes back from the wizard: the
  // backdrop's own modal showing ends with it, also when the wizard failed.
  struct CloseAfterwards {
    HWND hwnd;
    ~CloseAfterwards() { PostMessageW(hwnd, WM_CLOSE, 0, 0); }
  } close{Handle()};
  if (!firstActivation_) return;
  firstActivation_ = false;
  std::unique_ptr<forms::Form> wizard = makeWizard_();
  if (wizard) wizard->ShowModal();
}

RECT TInstallerBackForm::TopLabelRect() const { return RECT{0, 0, ClientWidth(), kTopLabelHeight}; }

RECT TInstallerBackForm::BottomLabelRect() const {
  return RECT{0, ClientHeight() - kBottomLabelHeight, ClientWidth(), ClientHeight()};
}

void TInstallerBackForm::PaintText(HDC dc, const BackdropText& text, RECT rect, bool atBottom) {
  if (text.Text.empty()) return;
  const std::wstring wide = win::Widen(text.Text);
  forms::UniqueFont font = ToFontSpec(text.Font, dc).Create();
  forms::SelectObjectScope selected(dc, font.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, forms::ToColorRef(text.Font.Color));
  const UINT flags = AlignmentFlag(text.Alignment) | DT_NOPREFIX;
  // For bottom text the rectangle is first only measured (DT_CALCRECT), and its top is then raised
  // to sit that height above the bottom edge. For example, a band of 803..1000 with a measured
  // height of 13 gives a top of 987.
  if (atBottom) {
    RECT measured = rect;
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measured, flags | DT_CALCRECT);
    rect.top = rect.bottom - (measured.bottom - measured.top);
  }
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, flags);
}

void TInstallerBackForm::FormPaint(HDC dc) {
  const RECT client = ClientRect();
  if (settings_.GradientBackground) {
    FillGradient(dc, client, false, {settings_.GradientStart, settings_.GradientEnd});
  } else {
    // The brush is released when `brush` goes out of scope after the fill.
    forms::UniqueBrush brush(CreateSolidBrush(forms::ToColorRef(settings_.OneColor)));
    FillRect(dc, &client, brush.Get());
  }
  PaintText(dc, settings_.Banner, TopLabelRect(), false);
  PaintText(dc, settings_.Copyright, BottomLabelRect(), true);
}

bool TInstallerBackForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_ERASEBKGND:
      // The whole client area is painted in WM_PAINT.
      result = 1;
      return true;
    case WM_PAINT: {
      forms::PaintDc paint(Handle());
      // The device context's state is restored after painting, undoing the text colour and
      // background mode that PaintText changes.
      forms::SavedDcState state(paint.Get());
      FormPaint(paint.Get());
      result = 0;
      return true;
    }
    default:
      return forms::Form::OnMessage(message, wParam, lParam, result);
  }
}

void FillGradient(HDC dc, const RECT& rect, bool leftToRight, const std::vector<forms::Color>& colors) {
  std::vector<std::uint32_t> rgb;
  rgb.reserve(colors.size());
  for (forms::Color color : colors) rgb.push_back(forms::ToColorRef(color));
  // Vertical lines span the width and horizontal lines span the height. Each GradientLine gives an
  // offset from the rectangle's edge and a colour, drawn with its own one-pixel pen.
  const int size = leftToRight ? rect.right - rect.left : rect.bottom - rect.top;
  const std::vector<GradientLine> lines = GradientLines(size, rgb);
  forms::SavedDcState state(dc);
  for (const GradientLine& line : lines) {
    forms::UniquePen pen(CreatePen(PS_SOLID, 1, line.Rgb));
    forms::SelectObjectScope selected(dc, pen.Get());
    if (leftToRight) {
      MoveToEx(dc, rect.left + line.Position, rect.top, nullptr);
      LineTo(dc, rect.left + line.Position, rect.bottom);
    } else {
      MoveToEx(dc, rect.left, rect.top + line.Position, nullptr);
      LineTo(dc, rect.right, rect.top + line.Position);
    }
  }
}

void ShowBackdropAndWizard(const WizardFactory& makeWizard) {
  // The script path is set from the process parameters only while it is still empty.
  if (BackdropScriptPath().empty()) InitBackdropScriptPath(ProcessParams());
  TInstallerBackForm backdrop(BackdropScriptPath(), makeWizard);
  backdrop.ShowModal();
}

}  // namespace kv::installer
