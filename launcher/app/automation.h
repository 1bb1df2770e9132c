#pragma once

// A scripted run of the real dialog for end-to-end tests. With TARNIX_LAUNCHER_SCRIPT naming a
// file, Quellan takes one command a line from it once the dialog is up and drives the dialog
// the way a user would: buttons are pressed by posting the toolkit's own button events to
// them (a disabled button cannot be pressed), and message boxes take their answers from the
// script instead of waiting for a click. `#` starts a comment.
//
//   click ID              press button ID (resource numbers: 1 Run, 2 Cancel, 1000 Install...)
//   enter                 press the default button, as the Enter key does
//   answer yes|no|ok      the answer for the next message box
//   choose DIR|cancel     the answer for the next directory chooser; one that comes up while
//                         the dialog starts, before any command has run, takes the script's
//                         first command when that is a choose
//   expect-enabled ID     expect-disabled ID     expect-default ID     expect-focus ID
//   expect-layout ID X Y W H   the control's rectangle, in dialog units
//   expect-picture yes|no whether the picture panel has taken over control 1009
//   snap FILE             the dialog's client area as a PNG file
//   ready FILE            create FILE (tells a test script that the dialog is up)
//   wait-file FILE        wait (at most about a minute) until FILE exists
//   quit                  close the dialog as Cancel does
//
// Every message box is written to standard output as "message: CAPTION | TEXT -> ANSWER", every
// directory chooser as "chooser: PROMPT -> DIR" (or "-> cancel"). A failed expectation, a
// message box or chooser without an answer, a bad line or answers left over end the run with
// exit code 3 and say why on standard error.

#include <wx/timer.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "launcher/platform.h"

class CLauncherDlg;

namespace launcher {

class Automation : public wxEvtHandler {
 public:
  // Reads the script; a script that cannot be read or parsed is reported by `error()`.
  explicit Automation(const std::string& scriptPath);

  const std::string& error() const { return error_; }
  // Starts taking commands once the dialog is shown.
  void start(CLauncherDlg* dialog);
  // The answer for a message box, or a failure when the script gave none.
  Answer answer(std::string_view text, std::string_view caption, MessageKind kind);
  // The directory for a chooser, or nothing for a cancel (and when the script gave none).
  std::optional<std::string> chooseDirectory(std::string_view prompt);
  // 0 when every command went as expected, 3 otherwise.
  int exitCode() const { return failed_ ? 3 : 0; }

 private:
  struct Command {
    int line;
    std::vector<std::string> words;
  };

  void onTimer(wxTimerEvent&);
  bool run(const Command& command);
  bool fail(const Command& command, const std::string& why);
  void finish();

  std::string path_;
  std::string error_;
  std::vector<Command> commands_;
  std::size_t next_ = 0;
  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> choices_;
  CLauncherDlg* dialog_ = nullptr;
  wxTimer timer_;
  bool busy_ = false;
  bool failed_ = false;
  std::string waitingFor_;
  int waitTicks_ = 0;
};

}  // namespace launcher
