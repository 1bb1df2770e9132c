/*
 * Reads a whole test script up front, checking the verb and word count of its lines, then plays it
 * against the live dialog from a repeating timer. The constructor fills the command list, start
 * attaches the dialog and the timer, and onTimer hands the next command to run. Answers and
 * directory choices wait in two queues until the dialog's code asks for them. A failure during the
 * run goes through fail, which sets the exit status and, by way of finish, stops the timer and
 * closes the dialog.
 */
#include "automation.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "launcher/ids.h"
#include "launcher_dlg.h"

namespace launcher {

namespace {

constexpr int kTickMs = 50;
// Counted in timer ticks: 1200 ticks of 50 ms are 60 seconds, and the wait fails on the tick after
// that.
constexpr int kWaitTicks = 1200;  // about a minute

const char* AnswerText(Answer answer) {
  switch (answer) {
    case Answer::kYes:
      return "yes";
    case Answer::kNo:
      return "no";
    case Answer::kOk:
      break;
  }
  return "ok";
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  // The search resumes at the place of the last replacement, which holds no newline any more, so
  // the loop ends. "a\nb" becomes "a / b", which keeps each logged message on one line.
  for (std::size_t i = 0; (i = out.find('\n', i)) != std::string::npos;) out.replace(i, 1, " / ");
  return out;
}

bool ParseInt(const std::string& word, int& out) {
  try {
    std::size_t used = 0;
    // Base 0 lets the prefix choose the base, so "0x10" is 16 and "010" is 8. For "12x" only two
    // of three characters are used and the word is refused, though out has been set to 12 by then.
    // Words that are no number or do not fit an int throw and end in the catch.
    out = std::stoi(word, &used, 0);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

// The window's client area as it is on the screen. A window that was just shown is given
// a moment to be mapped and painted first.
bool Snap(wxWindow* window, const std::string& path) {
  window->Refresh();
  // Waits at most 100 rounds of 20 ms, two seconds, and then goes on even if the window is still
  // not shown.
  for (int round = 0; round < 100 && !window->IsShownOnScreen(); ++round) {
    wxTheApp->Yield(true);
    wxMilliSleep(20);
  }
  // Half a second of event handling lets late paint events land before the pixels are copied.
  for (int round = 0; round < 25; ++round) {
    window->Update();
    wxTheApp->Yield(true);
    wxMilliSleep(20);
  }
  const wxSize size = window->GetClientSize();
  wxBitmap bitmap(size);
  {
    // The inner block ends the memory DC before the bitmap is saved, since a bitmap should not be
    // written out while a DC still has it selected.
    wxMemoryDC memory(bitmap);
    wxClientDC client(window);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// A command missing from this table is rejected when the script is read, so a new verb needs a row
// here as well as a branch in run.
struct Arity {
  const char* command;
  std::size_t words;  // including the command
};
constexpr Arity kCommands[] = {
    {"click", 2},           {"enter", 1},          {"answer", 2},       {"expect-enabled", 2},
    {"expect-disabled", 2}, {"expect-default", 2}, {"expect-focus", 2}, {"expect-layout", 6},
    {"expect-picture", 2},  {"snap", 2},           {"ready", 2},        {"wait-file", 2},
    {"choose", 2},          {"quit", 1},
};

}  // namespace

Automation::Automation(const std::string& scriptPath) : path_(scriptPath) {
  std::ifstream in(scriptPath);
  if (!in) {
    error_ = scriptPath + ": cannot be read";
    return;
  }
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // A comment is cut off before the line is split, so a '#' inside a file name ends the line
    // there too. Words are separated by white space and there is no quoting, so paths with spaces
    // cannot be given.
    if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    Command command{line, {}};
    for (std::string word; words >> word;) command.words.push_back(word);
    if (command.words.empty()) continue;
    bool known = false;
    for (const Arity& arity : kCommands) {
      if (command.words[0] != arity.command) continue;
      known = true;
      if (command.words.size() != arity.words) {
        error_ = scriptPath + ":" + std::to_string(line) + ": '" + arity.command + "' takes " +
                 std::to_string(arity.words - 1) + " argument(s)";
        return;
      }
    }
    if (!known) {
      error_ =
          scriptPath + ":" + std::to_string(line) + ": unknown command '" + command.words[0] + "'";
      return;
    }
    commands_.push_back(std::move(command));
  }
}

void Automation::start(CLauncherDlg* dialog) {
  dialog_ = dialog;
  if (failed_) {  // a chooser while the dialog started went wrong: the run is over
    // Finishing is put off until events are handled again, because finish can only end a dialog
    // that is already modal.
    dialog->CallAfter([this] { finish(); });
    return;
  }
  // The font decides how large a dialog unit is, so this line helps to explain an expect-layout
  // that fails on another machine.
  const wxFont font = dialog->GetFont();
  const wxSize unit = dialog->ConvertDialogToPixels(wxSize(4, 8));
  std::printf("automation: font %s %dpt, 4 x 8 dialog units = %d x %d pixels\n",
              font.GetFaceName().utf8_str().data(), font.GetPointSize(), unit.x, unit.y);
  std::fflush(stdout);
  timer_.SetOwner(this);
  Bind(wxEVT_TIMER, &Automation::onTimer, this);
  timer_.Start(kTickMs);
}

void Automation::onTimer(wxTimerEvent&) {
  // A started program keeps the toolkit's events flowing; the next command waits for the
  // one that is still running.
  if (busy_ || !dialog_) return;
  if (!waitingFor_.empty()) {
    if (wxFileExists(waitingFor_)) {
      waitingFor_.clear();
    } else if (++waitTicks_ > kWaitTicks) {
      waitingFor_.clear();
      // next_ already points past the wait-file command, so the one before it is the one to blame.
      fail(commands_[next_ - 1], "the file did not appear");
    }
    return;
  }
  if (next_ >= commands_.size()) {
    Command end{commands_.empty() ? 0 : commands_.back().line, {}};
    fail(end, "the script ended without 'quit'");
    return;
  }
  // A click can open a message box or a chooser, whose event loop lets more ticks in before run
  // returns. The flag makes those ticks do nothing.
  busy_ = true;
  const Command& command = commands_[next_++];
  run(command);
  busy_ = false;
}

bool Automation::fail(const Command& command, const std::string& why) {
  std::fprintf(stderr, "automation: %s:%d: %s\n", path_.c_str(), command.line, why.c_str());
  failed_ = true;
  finish();
  return false;
}

void Automation::finish() {
  timer_.Stop();
  // Closing with the Cancel code is the same for a failure and for quit; the difference is kept in
  // failed_.
  if (dialog_ && dialog_->IsModal()) dialog_->EndModal(wxID_CANCEL);
  dialog_ = nullptr;
}

Answer Automation::answer(std::string_view text, std::string_view caption, MessageKind kind) {
  const bool question = kind == MessageKind::kQuestionYesNo;
  Answer given = question ? Answer::kNo : Answer::kOk;
  bool answered = false;
  // The front answer is used only when its type fits the box: yes or no for a question, ok for the
  // rest. With "yes" at the front and a plain OK box, both sides are false, so the box counts as
  // unanswered and "yes" stays queued.
  if (!answers_.empty() && (answers_.front() == Answer::kOk) != question) {
    given = answers_.front();
    answers_.pop_front();
    answered = true;
  }
  std::printf("message: %s | %s -> %s\n", std::string(caption).c_str(), OneLine(text).c_str(),
              answered ? AnswerText(given) : "(no answer)");
  std::fflush(stdout);
  if (!answered) {
    Command at{next_ > 0 ? commands_[next_ - 1].line : 0, {}};
    // The run ends here, but the caller still needs a value, so it gets No for a question and Ok
    // otherwise.
    fail(at, "a message box came without an answer for it: " + OneLine(text));
  }
  return given;
}

std::optional<std::string> Automation::chooseDirectory(std::string_view prompt) {
  // A choose directly after the running command is taken early, because no tick can run it while
  // the chooser is waiting. This also works before start has set the dialog, since choose touches
  // nothing but the queue.
  if (choices_.empty() && next_ < commands_.size() && commands_[next_].words[0] == "choose") {
    run(commands_[next_++]);
  }
  if (choices_.empty()) {
    std::printf("chooser: %s -> (no answer)\n", OneLine(prompt).c_str());
    std::fflush(stdout);
    Command at{next_ > 0 ? commands_[next_ - 1].line : 0, {}};
    fail(at, "a directory chooser came without an answer for it: " + OneLine(prompt));
    return std::nullopt;
  }
  const auto choice = choices_.front();
  choices_.pop_front();
  std::printf("chooser: %s -> %s\n", OneLine(prompt).c_str(), choice ? choice->c_str() : "cancel");
  std::fflush(stdout);
  return choice;
}

bool Automation::run(const Command& c) {
  const std::string& verb = c.words[0];
  int id = 0;
  wxWindow* control = nullptr;
  // The prefix test covers all the expect- verbs; expect-picture is left out below because its
  // argument is yes or no, not a control number.
  const bool takesId = verb == "click" || verb.rfind("expect-", 0) == 0;
  if (takesId && verb != "expect-picture") {
    if (!ParseInt(c.words[1], id)) return fail(c, "'" + c.words[1] + "' is not a control number");
    control = dialog_->Control(id);
    if (!control) return fail(c, "the dialog has no control " + c.words[1]);
  }

  if (verb == "click" || verb == "enter") {
    // The cast gives null for a missing default item as well as for a control that is not a
    // button.
    auto* button = verb == "enter" ? wxDynamicCast(dialog_->GetDefaultItem(), wxButton)
                                   : wxDynamicCast(control, wxButton);
    if (!button) return fail(c, verb == "enter" ? "there is no default button" : "not a button");
    if (!button->IsEnabled()) return fail(c, "the button is disabled and cannot be pressed");
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    // The handler runs to its end inside this call, including any boxes it opens, so the answers
    // must be queued by lines above the click.
    button->GetEventHandler()->ProcessEvent(press);
    return true;
  }
  if (verb == "answer") {
    const std::string& word = c.words[1];
    if (word == "yes") {
      answers_.push_back(Answer::kYes);
    } else if (word == "no") {
      answers_.push_back(Answer::kNo);
    } else if (word == "ok") {
      answers_.push_back(Answer::kOk);
    } else {
      return fail(c, "an answer is yes, no or ok");
    }
    return true;
  }
  if (verb == "choose") {
    if (c.words[1] == "cancel") {
      choices_.emplace_back(std::nullopt);
    } else {
      choices_.emplace_back(c.words[1]);
    }
    return true;
  }
  if (verb == "expect-enabled" || verb == "expect-disabled") {
    const bool want = verb == "expect-enabled";
    if (control->IsEnabled() != want) {
      return fail(c, "control " + c.words[1] + " is " + (want ? "disabled" : "enabled"));
    }
    return true;
  }
  if (verb == "expect-default") {
    const wxWindow* item = dialog_->GetDefaultItem();
    // Both sides are pointers to the same live controls, so identity is compared; the label serves
    // only for the message.
    if (item != control) {
      return fail(c, "the default button is " +
                         (item ? item->GetLabel().ToStdString() : std::string("none")));
    }
    return true;
  }
  if (verb == "expect-focus") {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus != control) {
      return fail(c, "the focus is on " +
                         (focus ? focus->GetLabel().ToStdString() : std::string("nothing")));
    }
    return true;
  }
  if (verb == "expect-layout") {
    int x = 0, y = 0, w = 0, h = 0;
    if (!ParseInt(c.words[2], x) || !ParseInt(c.words[3], y) || !ParseInt(c.words[4], w) ||
        !ParseInt(c.words[5], h)) {
      return fail(c, "a rectangle is four numbers of dialog units");
    }
    // Once the picture panel has replaced the text control, the panel's rectangle is the one
    // checked.
    if (id == kIdPicture && dialog_->HasPicturePanel()) control = dialog_->PicturePanel();
    // The expected units are turned into pixels by the dialog itself, and the match must be exact
    // to the pixel.
    const wxRect want(dialog_->ConvertDialogToPixels(wxPoint(x, y)),
                      dialog_->ConvertDialogToPixels(wxSize(w, h)));
    const wxRect got = control->GetRect();
    if (got != want) {
      return fail(c, "control " + c.words[1] + " is at " + std::to_string(got.x) + "," +
                         std::to_string(got.y) + " " + std::to_string(got.width) + "x" +
                         std::to_string(got.height) + " pixels, not " + std::to_string(want.x) +
                         "," + std::to_string(want.y) + " " + std::to_string(want.width) + "x" +
                         std::to_string(want.height));
    }
    return true;
  }
  if (verb == "expect-picture") {
    const bool want = c.words[1] == "yes";
    if (dialog_->HasPicturePanel() != want) {
      return fail(c, want ? "control 1009 has no picture" : "control 1009 shows a picture");
    }
    return true;
  }
  if (verb == "snap") {
    if (!Snap(dialog_, c.words[1])) return fail(c, "cannot write " + c.words[1]);
    return true;
  }
  if (verb == "ready") {
    // The temporary stream is closed at the end of the statement, so the text is written out
    // before the next command starts.
    std::ofstream(c.words[1]) << "ready\n";
    return true;
  }
  if (verb == "wait-file") {
    // Only notes the file name; the polling is done by onTimer, which takes no further command
    // until the wait is over.
    waitingFor_ = c.words[1];
    waitTicks_ = 0;
    return true;
  }
  // quit
  if (!answers_.empty()) return fail(c, "answers were left over for message boxes that never came");
  if (!choices_.empty()) return fail(c, "choices were left over for choosers that never came");
  finish();
  return true;
}

}  // namespace launcher
