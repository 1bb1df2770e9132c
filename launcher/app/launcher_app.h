#pragma once

// Quellan's application: one copy per user, which runs the launcher dialog modally and ends
// when it closes.

#include <wx/app.h>
#include <wx/ipc.h>

#include <memory>

class wxSingleInstanceChecker;

class CLauncherApp : public wxApp {
 public:
  CLauncherApp();
  ~CLauncherApp() override;

  // Says what is wrong when the toolkit cannot reach a display.
  bool Initialize(int& argc, wxChar** argv) override;
  bool OnInit() override;
  // Runs the dialog in place of a main loop; the result is the exit code.
  int OnRun() override;
  int OnExit() override;

  // True for the first copy. A later copy asks the first one to come to the front (restored
  // when it was minimised) and learns that it should end.
  virtual bool IsFirstInstance();

 private:
  std::unique_ptr<wxSingleInstanceChecker> instanceChecker_;
  std::unique_ptr<wxServer> server_;
};
