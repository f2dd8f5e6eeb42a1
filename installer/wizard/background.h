// The full-screen backdrop the program block shows instead of the bare wizard
// when the script asks for one: a gradient or one colour, a banner at the top
// and a footer at the bottom, with the wizard shown modally in front of it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Form.h"
#include "backgroundSettings.h"

namespace kv::installer {

// Makes the wizard (not yet shown); the backdrop shows it modally and frees it.
using WizardFactory = std::function<std::unique_ptr<forms::Form>()>;

class TInstallerBackForm : public forms::Form {
 public:
  TInstallerBackForm(std::string scriptPath, WizardFactory makeWizard);
  ~TInstallerBackForm() override;

  void FormCreate();
  void FormActivate();
  void FormPaint(HDC dc);

  const BackdropSettings& Settings() const { return settings_; }
  // Where the two labels' texts go in the client area.
  RECT TopLabelRect() const;
  RECT BottomLabelRect() const;

 protected:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void PaintText(HDC dc, const BackdropText& text, RECT rect, bool atBottom);

  std::string scriptPath_;
  WizardFactory makeWizard_;
  bool firstActivation_ = true;
  BackdropSettings settings_;
};

// Fills the rectangle with a gradient through the colours (system colours
// resolved now): vertical lines from left to right, or horizontal lines from
// top to bottom. Throws MathError with fewer than two colours.
void FillGradient(HDC dc, const RECT& rect, bool leftToRight, const std::vector<forms::Color>& colors);

// The program block's backdrop branch: shows the backdrop (settings from
// BackdropScriptPath, initialised from the command line when still empty),
// which shows the wizard modally and closes once it is gone. Returns when
// both are gone; an error while showing the wizard goes to the application's
// exception hook and still closes the backdrop.
void ShowBackdropAndWizard(const WizardFactory& makeWizard);

}  // namespace kv::installer
