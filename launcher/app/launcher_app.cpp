/*
 * Starts Quellan, keeps it to one running copy and turns the outcome into an exit code. main
 * answers the help and version options, then wxEntry creates the application, which loads the
 * dialog resources in OnInit and does its work in OnRun. The first copy holds a lock file and
 * listens on a socket beside it; a later copy finds the lock taken, sends a raise command over
 * that socket and ends. OnRun then loads the machine configuration, sets up a scripted run if one
 * is wanted, and shows the dialog modally.
 */
#include "launcher_app.h"

#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/ipc.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "automation.h"
#include "launcher/ids.h"
#include "launcher_dlg.h"
#include "machine/config.h"
#include "resources.h"
#include "tarnix_version.h"
#include "wx_platform.h"

namespace {

// Topic and command are compared as plain text by the copy that is already running, so both copies
// must agree on them.
constexpr const char* kRaiseTopic = "Quellan";
constexpr const char* kRaiseCommand = "raise";

// The first copy's end of the line that later copies call on.
class RaiseConnection : public wxConnection {
 public:
  bool OnExec(const wxString& /*topic*/, const wxString& data) override {
    if (data != kRaiseCommand) return false;
    std::printf("quellan: another copy was started; this one comes to the front\n");
    std::fflush(stdout);
    // The top window is the dialog only while OnRun shows it; before and after that the cast may
    // give null and nothing is raised.
    if (auto* top = wxDynamicCast(wxTheApp->GetTopWindow(), wxTopLevelWindow)) {
      if (top->IsIconized()) top->Iconize(false);
      top->Show();
      top->Raise();
    }
    return true;
  }
};

class RaiseServer : public wxServer {
 public:
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    // Returning null refuses the call. An accepted connection is created on the heap and handed to
    // the toolkit.
    return topic == kRaiseTopic ? new RaiseConnection : nullptr;
  }
};

// Where the lock and the socket of the single-instance rule live: the per-user runtime
// directory, which goes away with the session, else the home directory.
wxString InstanceDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty variable counts as unset.
  return runtime && *runtime ? wxString::FromUTF8(runtime) : wxGetHomeDir();
}

wxString InstanceName() {
  // The user name keeps the lock and socket of different users apart when they share a directory.
  return "Quellan-" + wxGetUserId();
}

void PrintUsage() {
  std::printf(
      "Usage: Quellan [--help] [--version]\n"
      "\n"
      "The Tarnix CD's autorun launcher. It finds the installed game through the location\n"
      "file in the Windows directory and starts the game, the installer or the sound set-up\n"
      "through their PIF files; it plays the demo videos from the CD and uninstalls the game.\n"
      "\n"
      "The CD is the directory Quellan is started in when it holds INSTALL.PIF, else the CD\n"
      "drive of the machine configuration when that holds it: a directory, or a CD image file\n"
      "(an ISO 9660 image or a CUE sheet with its BIN), read without unpacking it; a demo video\n"
      "inside an image is handed to the player as a temporary copy. With neither, Quellan asks\n"
      "where the CD is (its INSTALL.PIF, or an image file) and remembers it in the machine\n"
      "configuration (the CD drive's line under [drives]). A CD whose INSTALL.PIF starts a DOS\n"
      "installer, or an installer inside an image, is installed with tarnix-install (beside\n"
      "Quellan, else on PATH) unless the configuration says cd-program = yes under [installer]\n"
      "for a DOS installer. DOS programs run in the DOS emulator with an image mounted as the\n"
      "CD drive.\n"
      "\n"
      "The machine configuration (drives, the Windows directory, the DOS emulator, the media\n"
      "player) is read from TARNIX_CONFIG, machine.conf beside the program, or\n"
      "~/.config/tarnix/machine.conf. Only one copy runs per user; a second one brings the\n"
      "first to the front. Without a display Quellan says so and ends with a non-zero code.\n"
      "\n"
      "TARNIX_LAUNCHER_SCRIPT=FILE runs the dialog from a script of commands (for tests).\n");
}

}  // namespace

// Constructor and destructor are defined here because the header only declares
// wxSingleInstanceChecker, and unique_ptr needs the full type to delete it.
CLauncherApp::CLauncherApp() = default;
CLauncherApp::~CLauncherApp() = default;

bool CLauncherApp::OnInit() {
  // The command line was handled in main(); the toolkit's own parser would only refuse
  // the options it does not know.
  SetAppName("Quellan");
  wxImage::AddHandler(new wxPNGHandler);
  // The memory file system must be registered before the "memory:" name below can be opened, and
  // the resource handlers before the dialog is loaded. If loading fails, OnInit returns false and
  // OnRun is not reached.
  wxFileSystem::AddHandler(new wxMemoryFSHandler);
  const auto xrc = launcher::resources::DialogResources();
  wxMemoryFSHandler::AddFile("quellan.xrc", xrc.data, xrc.size);
  wxXmlResource::Get()->InitAllHandlers();
  return wxXmlResource::Get()->Load("memory:quellan.xrc");
}

bool CLauncherApp::Initialize(int& argc, wxChar** argv) {
  if (wxApp::Initialize(argc, argv)) return true;
  // The toolkit could not reach a display; its own line (if any) is terse about why.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  const bool none = (!display || !*display) && (!wayland || !*wayland);
  std::string where;
  // With DISPLAY=:1 and WAYLAND_DISPLAY=wayland-0 the message reads "there is no display at
  // DISPLAY=:1 or WAYLAND_DISPLAY=wayland-0".
  if (display && *display) where += std::string(" DISPLAY=") + display;
  if (wayland && *wayland)
    where += std::string(where.empty() ? " " : " or ") + "WAYLAND_DISPLAY=" + wayland;
  std::fprintf(stderr,
               "Quellan: cannot open its window: %s.\nStart Quellan from a desktop session.\n",
               none ? "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
                    : ("there is no display at" + where).c_str());
  return false;
}

bool CLauncherApp::IsFirstInstance() {
  const wxString directory = InstanceDirectory();
  const wxString socket = directory + "/" + InstanceName() + ".socket";
  instanceChecker_ = std::make_unique<wxSingleInstanceChecker>();
  // When the lock cannot be created at all, this copy counts as the first, so a directory that
  // cannot be written does not keep Quellan from starting.
  if (!instanceChecker_->Create(InstanceName() + ".lock", directory) ||
      !instanceChecker_->IsAnotherRunning()) {
    // Holding the lock, any socket left there belongs to a copy that has gone.
    if (wxFileExists(socket)) wxRemoveFile(socket);
    server_.reset(new RaiseServer);
    if (!server_->Create(socket)) server_.reset();  // then no later copy can call: no harm
    return true;
  }
  wxClient client;
  std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("", socket, kRaiseTopic));
  // Execute ends up in OnExec of the first copy. If no connection came about, this copy still
  // ends, only without raising the other.
  if (connection) connection->Execute(kRaiseCommand);
  return false;
}

// Exit codes: 0 for a later copy or a normal run, 1 for a bad configuration, 2 for a script that
// cannot be read or parsed, 3 for a scripted run that failed.
int CLauncherApp::OnRun() {
  if (!IsFirstInstance()) return 0;

  const machine::ConfigContext context = machine::hostContext();
  auto config = machine::loadMachineConfig(context);
  if (!config) {
    std::fprintf(stderr, "Quellan: %s\n", config.error().message.c_str());
    wxMessageBox(wxString::FromUTF8(config.error().message), launcher::kDialogTitle,
                 wxOK | wxICON_ERROR);
    return 1;
  }

  // Declared before the platform and the dialog, which both get its raw pointer, so that it is
  // destroyed after them.
  std::unique_ptr<launcher::Automation> automation;
  if (const char* script = std::getenv("TARNIX_LAUNCHER_SCRIPT"); script && *script) {
    // A scripted run has nobody to close the toolkit's own error boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    automation = std::make_unique<launcher::Automation>(script);
    if (!automation->error().empty()) {
      std::fprintf(stderr, "Quellan: %s\n", automation->error().c_str());
      return 2;
    }
  }

  launcher::WxPlatform platform(std::move(config.value()), wxGetCwd().ToStdString(),
                                machine::configFilePath(context), context.programDirectory);
  platform.setAutomation(automation.get());
  int code = 0;
  {
    CLauncherDlg dialog(platform, automation.get());
    // RaiseConnection finds the dialog through the top window. It is cleared again before the
    // dialog is destroyed at the end of the block.
    SetTopWindow(&dialog);
    dialog.ShowModal();
    SetTopWindow(nullptr);
    if (automation) code = automation->exitCode();
  }
  return code;
}

int CLauncherApp::OnExit() {
  // The server goes while the lock is still held. In the other order, a new copy could take the
  // lock and set up its own socket at the same path before this one is cleaned up.
  server_.reset();
  instanceChecker_.reset();
  return wxApp::OnExit();
}

// Registers the application class without a generated main, since main is written out below.
wxIMPLEMENT_APP_NO_MAIN(CLauncherApp);

int main(int argc, char** argv) {
  // The options are handled before the toolkit starts, so they work without a display. The first
  // one found wins, and other arguments are passed on to wxEntry.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Quellan %s\n", TARNIX_VERSION);
      return 0;
    }
  }
  return wxEntry(argc, argv);
}
