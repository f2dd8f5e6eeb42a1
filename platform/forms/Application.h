// The program's one application object: title, icon, the message pump used by
// Run, ShowModal and long work (ProcessMessages), and the application-wide
// exception hook that every event dispatch of the forms layer reports to.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

namespace kv::forms {

class Form;

class Application {
 public:
  static Application& Instance();

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  HICON Icon() const { return icon_; }
  // Shared icon (not freed here); forms created afterwards show it.
  void SetIcon(HICON icon) { icon_ = icon; }

  // Shows the main form and pumps messages until Terminate (closing the main
  // form terminates).
  void Run(Form& mainForm);
  // Pumps until Terminate without a main form.
  void Run();
  // Handles every message waiting in the queue, then returns.
  void ProcessMessages();
  // Handles one message; when none is waiting runs the idle hook and, when
  // that says it is done, waits for the next message.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }

  Form* MainForm() const { return mainForm_; }
  // The form that last became active in this program.
  Form* ActiveForm() const { return activeForm_; }

  // Called by every event dispatch's catch; without a hook, a message box.
  std::function<void(const std::exception&)> OnException;
  // Called when the queue is empty; return false to be called again before
  // waiting for a message.
  std::function<bool()> OnIdle;
  void HandleException(const std::exception& error);
  // Opens the program's help at a help context; the program supplies the
  // help through OnHelp (without it, nothing happens).
  std::function<void(int)> OnHelp;
  void HelpContext(int context) {
    if (OnHelp) OnHelp(context);
  }
  // For catch(...) sites: reports the current exception.
  void HandleCurrentException();

 private:
  friend class Form;
  Application();
  bool ProcessMessage();
  void Idle();

  std::string title_;
  HICON icon_ = nullptr;
  bool terminated_ = false;
  Form* mainForm_ = nullptr;
  Form* activeForm_ = nullptr;
};

}  // namespace kv::forms
