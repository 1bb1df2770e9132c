/*
 * Answers the launcher logic's questions about drives, files, programs and dialog controls. File
 * queries first ask imagePlace whether the path lies in a CD image; if so the image answers,
 * otherwise the host's files do. DOS paths go through drives_, which is built from config_, so a
 * changed mapping needs a new table, as in useCd. Program starts disable the windows and keep
 * events moving through idle while they wait. With an Automation set, it answers the message boxes
 * and the choice of a CD, and nothing is shown.
 */
#include "wx_platform.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/platinfo.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "automation.h"
#include "cdimage/image.h"
#include "launcher/ids.h"
#include "machine/config_edit.h"
#include "machine/program_start.h"

namespace fs = std::filesystem;

namespace launcher {

namespace {

struct ControlName {
  int id;
  const char* name;
};
// Both directions of the lookup read this table, so a control left out of it has the toolkit id
// wxID_NONE and the resource number 0.
constexpr ControlName kControlNames[] = {
    {kIdRun, "wxID_OK"},
    {kIdCancel, "wxID_CANCEL"},
    {kIdInstall, "IDC_INSTALL"},
    {kIdSetupSound, "IDC_SETUP_SOUND"},
    {kIdUninstall, "IDC_UNINSTALL"},
    {kIdDemoTarnix, "IDC_DEMO_TARNIX"},
    {kIdDemoBrindlemar, "IDC_DEMO_BRINDLEMAR"},
    {kIdDemoQorn, "IDC_DEMO_QORN"},
    {kIdPicture, "IDC_PICTURE"},
};

// A variable that is set but empty counts as unset: with an empty TMPDIR, the fallback /tmp is
// taken.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

// drives_ is built from the member config_, since the parameter has been moved from by then. This
// relies on config_ being declared before drives_ in the class.
WxPlatform::WxPlatform(machine::MachineConfig config, std::string startHostDirectory,
                       std::string configFile, std::string ownDirectory)
    : config_(std::move(config)),
      drives_(config_),
      startHostDirectory_(std::move(startHostDirectory)),
      configFile_(std::move(configFile)),
      ownDirectory_(std::move(ownDirectory)) {}

int WxPlatform::toolkitId(int id) {
  for (const auto& control : kControlNames) {
    if (control.id == id) return wxXmlResource::GetXRCID(control.name);
  }
  return wxID_NONE;
}

int WxPlatform::resourceId(int toolkitId) {
  for (const auto& control : kControlNames) {
    if (wxXmlResource::GetXRCID(control.name) == toolkitId) return control.id;
  }
  return 0;
}

std::optional<WxPlatform::ImagePlace> WxPlatform::imagePlace(const std::string& path) const {
  auto inside = [&path](const cdimage::Image& image) -> std::optional<ImagePlace> {
    const std::string& file = image.path();
    if (path == file) return ImagePlace{&image, &image.root()};
    // The character after the image's path must be a slash: with the image /cd/a.iso,
    // /cd/a.iso/SETUP.EXE is inside and looks up SETUP.EXE, while /cd/a.iso.bak is outside. The
    // comparison is plain text, so a path must spell the image exactly as image.path() does.
    if (path.size() <= file.size() || path.compare(0, file.size(), file) != 0 ||
        path[file.size()] != '/') {
      return std::nullopt;
    }
    return ImagePlace{&image, image.find(std::string_view(path).substr(file.size() + 1))};
  };
  // Drives come before opened images, so an image file that is both is answered by the drive's
  // copy.
  for (const machine::DriveConfig& drive : config_.drives) {
    if (!drive.isImage()) continue;
    if (auto place = inside(*drive.image)) return place;
  }
  for (const auto& image : openedImages_) {
    if (auto place = inside(*image)) return place;
  }
  return std::nullopt;
}

WindowsVersion WxPlatform::windowsVersion() {
  WindowsVersion version;
#ifdef __WXMSW__
  int major = 0;
  int minor = 0;
  version.nt = wxGetOsVersion(&major, &minor) == wxOS_WINDOWS_NT;
  version.major = major;
  version.minor = minor;
#endif
  // Elsewhere the machine's Windows is the Windows 95 that the installer writes for.
  return version;
}

std::string WxPlatform::startDirectory() {
  // The DOS directory of the host directory the launcher was started in, when a drive holds
  // it; else the root of the CD, which is where an autorun starts.
  std::error_code ec;
  // Both this path and each drive's root are made canonical, so that a root reached through a link
  // still matches. When the start directory cannot be resolved, the drives are not searched at
  // all.
  const fs::path start = fs::canonical(startHostDirectory_, ec);
  if (!ec) {
    // The first drive that holds the directory wins, even if a later one has a nearer root: with
    // C: at /srv and D: at /srv/dos, a start in /srv/dos/games gives a path on C:.
    for (int number = 1; number <= 26; ++number) {
      const machine::Drive* drive = drives_.drive(number);
      // Nobody starts a program inside an image.
      if (!drive || drive->isImage()) continue;
      std::error_code rootError;
      const fs::path root = fs::canonical(drive->hostRoot, rootError);
      if (rootError) continue;
      const fs::path relative = start.lexically_relative(root);
      // A leading ".." means the start lies outside this root. A start equal to the root gives
      // ".", which passes here and is skipped in the loop below.
      if (relative.empty() || *relative.begin() == "..") continue;
      std::string dos = std::string(1, static_cast<char>('A' + number - 1)) + ":";
      for (const auto& part : relative) {
        if (part == ".") continue;
        const auto name = machine::dosNameForHost(part.string());
        if (!name) {  // a name DOS cannot see: the nearest visible directory above it
          break;
        }
        dos += "\\" + name->name;
      }
      // Only the drive and colon are there when no part was added. "C:" alone would mean the
      // current directory of C: in DOS; the backslash makes it the root.
      if (dos.size() == 2) dos += "\\";
      return dos;
    }
  }
  return std::string(1, config_.cdDrive) + ":\\";
}

std::optional<std::string> WxPlatform::hostPath(std::string_view dosPath) {
  std::string host = machine::hostPathForDos(drives_, dosPath);
  if (host.empty()) return std::nullopt;
  return host;
}

std::optional<std::string> WxPlatform::homeDirectory() {
  const std::string home = EnvOr("HOME", wxGetHomeDir().ToStdString());
  if (home.empty()) return std::nullopt;
  return home;
}

// The path of an image file itself leads to the image's root entry, not to the host file. For a
// path inside an image that has no such entry the answer is false, and the host is not asked.
bool WxPlatform::isFile(const std::string& path) {
  if (const auto place = imagePlace(path)) return place->entry && !place->entry->directory;
  return files_.isFile(path);
}

bool WxPlatform::isDirectory(const std::string& path) {
  if (const auto place = imagePlace(path)) return place->entry && place->entry->directory;
  return files_.isDirectory(path);
}

base::Expected<std::vector<uint8_t>> WxPlatform::readFileStart(const std::string& path,
                                                               std::size_t maxBytes) {
  if (const auto place = imagePlace(path)) {
    if (!place->entry || place->entry->directory) {
      return base::Error{path + ": no such file in the CD image"};
    }
    // The buffer starts at the full limit and is cut to what was read: if 10 of 64 bytes arrive,
    // the caller gets a vector of 10.
    std::vector<uint8_t> bytes(maxBytes);
    auto got = place->image->read(*place->entry, 0, bytes.data(), maxBytes);
    if (!got) return got.error();
    bytes.resize(*got);
    return bytes;
  }
  return files_.readFileStart(path, maxBytes);
}

namespace {

// The file system that holds the image holds every entry in it.
uint64_t ImageDevice(const cdimage::Image& image) {
  struct stat st {};
  return ::stat(image.path().c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
}

FileEntry ImageEntry(const cdimage::Image& image, const cdimage::Entry& entry, uint64_t device) {
  FileEntry out;
  // An entry without a name takes the image's file name, so /cd/tarnix.iso is listed as
  // tarnix.iso.
  out.name = entry.name.empty() ? fs::path(image.path()).filename().string() : entry.name;
  out.type = entry.directory ? EntryType::kDirectory : EntryType::kFile;
  out.readOnly = true;
  out.device = device;
  return out;
}

}  // namespace

base::Expected<FileEntry> WxPlatform::entryInfo(const std::string& path) {
  if (const auto place = imagePlace(path)) {
    if (!place->entry) return base::Error{path + ": no such entry in the CD image"};
    return ImageEntry(*place->image, *place->entry, ImageDevice(*place->image));
  }
  return files_.entryInfo(path);
}

base::Expected<std::vector<FileEntry>> WxPlatform::listDirectory(const std::string& path) {
  if (const auto place = imagePlace(path)) {
    if (!place->entry || !place->entry->directory) {
      return base::Error{path + ": no such directory in the CD image"};
    }
    // Fetched once for the whole listing, which saves a stat call per entry.
    const uint64_t device = ImageDevice(*place->image);
    std::vector<FileEntry> entries;
    for (const cdimage::Entry& entry : place->image->children(*place->entry)) {
      entries.push_back(ImageEntry(*place->image, entry, device));
    }
    return entries;
  }
  return files_.listDirectory(path);
}

std::optional<std::string> WxPlatform::canonicalPath(const std::string& path) {
  if (const auto place = imagePlace(path)) {
    if (!place->entry) return std::nullopt;
    std::error_code ec;
    std::string out = fs::canonical(place->image->path(), ec).string();
    if (ec) return std::nullopt;
    // The image's own names, from the root down, whatever case the path gave.
    std::vector<const cdimage::Entry*> chain;
    // The walk up ends when it reaches the root by address, not by name. For SETUP.EXE in DATA the
    // chain is SETUP.EXE, DATA, and reading it backwards appends /DATA/SETUP.EXE. For the root the
    // chain is empty and the image's own path is the result.
    for (const cdimage::Entry* e = place->entry; e != &place->image->root();
         e = &place->image->parent(*e)) {
      chain.push_back(e);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += "/" + (*it)->name;
    return out;
  }
  return files_.canonicalPath(path);
}

bool WxPlatform::removeFile(const std::string& path) {
  // This also refuses the image file itself, since imagePlace answers for it too, so an image
  // known here cannot be removed through this method.
  if (imagePlace(path)) return false;
  return files_.removeFile(path);
}

// Gives the full path of the copy, which the caller later hands to removeTemporary.
base::Expected<std::string> WxPlatform::copyToTemporary(const std::string& path) {
  const auto place = imagePlace(path);
  if (!place || !place->entry || place->entry->directory) {
    return base::Error{path + ": no such file in a CD image"};
  }
  // The name the path gives, which the drive table has made a DOS name: an image's own record
  // name could hold a slash or dots that lead out of the directory.
  const std::string name = fs::path(path).filename().string();
  if (name.empty() || name == "." || name == "..") return base::Error{path + ": no file name"};
  // A directory of its own (mode 0700), so that nobody else can put another file in its place.
  std::string pattern = EnvOr("TMPDIR", "/tmp") + "/quellan-XXXXXX";
  // mkdtemp replaces the six X's in the string itself, so after it succeeds pattern holds the name
  // of the new directory.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return base::Error{pattern + ": " + std::strerror(errno)};
  }
  const std::string copy = pattern + "/" + name;
  if (auto copied = place->image->copyOut(*place->entry, copy); !copied) {
    ::rmdir(pattern.c_str());
    return copied.error();
  }
  return copy;
}

// Expects exactly what copyToTemporary returned, because the parent directory goes too. The file
// must go first: rmdir takes only an empty directory.
void WxPlatform::removeTemporary(const std::string& copy) {
  ::unlink(copy.c_str());
  ::rmdir(fs::path(copy).parent_path().c_str());
}

void WxPlatform::idle() {
  // The caller has disabled the dialog, so what the user does meanwhile is dropped rather
  // than kept for later; everything else, painting above all, goes on.
  if (wxTheApp) wxTheApp->Yield(true);
}

namespace {

// The reason often names the program already ("X is a DOS program and ...", "cannot start X:
// ..."); neither the program nor the failure is said twice.
std::string CannotStart(const std::string& program, const std::string& why) {
  // For the program X, "X is a DOS program" is passed on unchanged.
  if (why.rfind(program, 0) == 0) return why;
  const std::string again = "cannot start " + program + ": ";
  // "cannot start X: no memory" becomes "X cannot be started: no memory".
  if (why.rfind(again, 0) == 0) return program + " cannot be started: " + why.substr(again.size());
  return program + " cannot be started: " + why;
}

}  // namespace

base::Expected<int> WxPlatform::startProgram(const ProgramStart& start) {
  machine::ProgramRequest request;
  request.program = start.program;
  request.arguments = start.arguments;
  request.directory = start.workingDirectory;
  // What a DOS box of Windows 95 gives its programs; the installer needs WINDIR to write the
  // location file.
  if (!config_.windowsDirectory.empty()) {
    request.environment.push_back("WINDIR=" + config_.windowsDirectory);
  }
  request.idle = [this] { idle(); };
  // Lives until the function returns, so the windows stay disabled during the whole wait and are
  // enabled again on the error path too.
  wxWindowDisabler disabler;
  std::string why;
  const int code = machine::startProgram(config_, drives_, request, &why);
  // A negative code means that the start failed, with the reason in why; zero and above is handed
  // to the caller as it is.
  if (code < 0) return base::Error{CannotStart(start.program, why)};
  return code;
}

// argv must hold at least the program, since its first element is read for the error text. The
// process runs in the directory the launcher was started in.
base::Expected<int> WxPlatform::startHostProgram(const std::vector<std::string>& argv) {
  wxWindowDisabler disabler;
  std::string why;
  const int code = machine::runHostProcess(
      argv, startHostDirectory_, machine::hostEnvironment(), [this] { idle(); }, &why);
  if (code < 0) return base::Error{CannotStart(argv.front(), why)};
  return code;
}

std::vector<std::string> WxPlatform::configuredMediaPlayer() {
  std::vector<std::string> argv = machine::splitCommandLine(config_.mediaPlayer);
  // Only a bare name is looked up on PATH. One with a slash is kept, and so is a name that is not
  // found.
  if (!argv.empty() && argv.front().find('/') == std::string::npos) {
    const std::string found = machine::findExecutable(argv.front(), EnvOr("PATH", ""));
    if (!found.empty()) argv.front() = found;
  }
  return argv;
}

std::optional<std::string> WxPlatform::findOnPath(std::string_view program) {
  std::string found = machine::findExecutable(program, EnvOr("PATH", ""));
  if (found.empty()) return std::nullopt;
  return found;
}

std::optional<std::string> WxPlatform::chooseCd(std::string_view prompt) {
  if (automation_) return automation_->chooseDirectory(prompt);
  // Where a CD is mounted, when the user has such a place; else the home directory.
  wxString start = wxGetHomeDir();
  // The first that exists wins, so the user's own directory under /media goes before /media
  // itself.
  for (const std::string& place :
       {"/media/" + wxGetUserId().ToStdString(), std::string("/media")}) {
    if (isDirectory(place)) {
      start = wxString::FromUTF8(place);
      break;
    }
  }
  // One chooser for both kinds of CD: the INSTALL.PIF on a mounted disc or a copy of it names
  // its directory, and an image file is the CD itself. The patterns are given in both cases,
  // since the toolkit's file chooser may match them exactly.
  wxFileDialog chooser(dialog_, wxString::FromUTF8(std::string(prompt)), start, wxEmptyString,
                       "The Tarnix CD (INSTALL.PIF, *.iso, *.cue)|INSTALL.PIF;install.pif;"
                       "Install.pif;*.iso;*.ISO;*.cue;*.CUE|All files|*",
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return std::nullopt;
  return chooser.GetPath().utf8_string();
}

base::Status WxPlatform::openImage(const std::string& path) {
  // A path that a drive's image or an earlier opened one already covers succeeds at once, so the
  // same image is not held twice.
  if (imagePlace(path)) return base::okStatus();
  auto image = cdimage::Image::open(path);
  if (!image) return image.error();
  openedImages_.push_back(std::move(image.value()));
  return base::okStatus();
}

base::Status WxPlatform::useCd(const std::string& hostPath) {
  // The mapping changes in config_ first, then the drive table is rebuilt, and the file is written
  // last. An error from the last step therefore leaves the CD usable for this run, only not
  // remembered.
  if (auto mapped = machine::mapDrive(config_.drive(config_.cdDrive), hostPath); !mapped) {
    return mapped;
  }
  drives_ = machine::DriveTable(config_);
  if (configFile_.empty()) {
    return base::Error{
        "there is no file for the machine configuration (neither HOME nor "
        "TARNIX_CONFIG is set)"};
  }
  return machine::writeDriveMapping(configFile_, config_.cdDrive, hostPath);
}

std::string WxPlatform::configFileName() {
  return configFile_.empty() ? "the machine configuration (the file TARNIX_CONFIG names)"
                             : configFile_;
}

bool WxPlatform::isDosProgram(const std::string& hostPath) {
  if (const auto place = imagePlace(hostPath)) {
    return place->entry &&
           machine::imageProgramKind(*place->image, *place->entry) == machine::ProgramKind::kDos;
  }
  return machine::programKind(hostPath) == machine::ProgramKind::kDos;
}

base::Expected<int> WxPlatform::startOwnInstaller(const std::vector<std::string>& arguments) {
  const std::string installer = machine::findHostInstaller(ownDirectory_, EnvOr("PATH", ""));
  if (installer.empty()) {
    return base::Error{"tarnix-install is neither beside Quellan in " + ownDirectory_ +
                       " nor on PATH"};
  }
  std::vector<std::string> argv = {installer};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The installer reads the configuration that the launcher reads, wherever each of them
  // lives, so that both agree on the drives and the Windows directory.
  std::vector<std::string> environment = machine::hostEnvironment();
  // The installer is a separate host process and does not share config_; this variable is how it
  // learns which file to read. Without a file name, the environment is passed on unchanged.
  if (!configFile_.empty()) {
    environment = machine::overlayEnvironment(environment, {"TARNIX_CONFIG=" + configFile_});
  }
  wxWindowDisabler disabler;
  std::string why;
  const int code = machine::runHostProcess(
      argv, startHostDirectory_, environment, [this] { idle(); }, &why);
  if (code < 0) return base::Error{CannotStart(installer, why)};
  return code;
}

Answer WxPlatform::messageBox(std::string_view text, std::string_view caption, MessageKind kind) {
  // The script is asked before any window is made, so a scripted run does not wait for a user.
  if (automation_) return automation_->answer(text, caption, kind);
  long style = wxOK | wxICON_INFORMATION;
  switch (kind) {
    case MessageKind::kInformation:
      break;
    case MessageKind::kWarning:
      style = wxOK | wxICON_WARNING;
      break;
    case MessageKind::kError:
      style = wxOK | wxICON_ERROR;
      break;
    case MessageKind::kQuestionYesNo:
      style = wxYES_NO | wxICON_QUESTION;
      break;
  }
  wxMessageDialog box(dialog_, wxString::FromUTF8(std::string(text)),
                      wxString::FromUTF8(std::string(caption)), style);
  const int answer = box.ShowModal();
  if (answer == wxID_YES) return Answer::kYes;
  if (answer == wxID_NO) return Answer::kNo;
  // Whatever is neither yes nor no counts as OK, which covers the three kinds that have just an OK
  // button.
  return Answer::kOk;
}

void WxPlatform::enableControl(int id, bool enabled) {
  // Until attach has supplied a dialog, this and the other control methods do nothing.
  if (!dialog_) return;
  if (wxWindow* control = dialog_->FindWindow(toolkitId(id))) control->Enable(enabled);
}

void WxPlatform::setButtonStyle(int id, ButtonStyle style) {
  if (!dialog_) return;
  // The cast gives null both for a control that is not found and for one that is not a button;
  // either is left alone.
  auto* button = wxDynamicCast(dialog_->FindWindow(toolkitId(id)), wxButton);
  if (!button) return;
  // The toolkit keeps the default button as a property of the dialog. Taking the style away
  // therefore acts only when this button is the default; otherwise it would clear another
  // button's.
  if (style == ButtonStyle::kDefaultPush) {
    button->SetDefault();
  } else if (dialog_->GetDefaultItem() == button) {
    dialog_->SetDefaultItem(nullptr);
  }
  button->Refresh();
}

void WxPlatform::setDefaultButton(int id) {
  if (!dialog_) return;
  if (auto* button = wxDynamicCast(dialog_->FindWindow(toolkitId(id)), wxButton)) {
    // A dialog has one default button, so this takes the role from whichever had it.
    button->SetDefault();
  }
}

void WxPlatform::setFocus(int id) {
  if (!dialog_) return;
  if (wxWindow* control = dialog_->FindWindow(toolkitId(id))) control->SetFocus();
}

}  // namespace launcher
