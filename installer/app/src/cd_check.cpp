/*
 * Checks that the chosen CD directory or image holds an install script and, if it does not, words
 * the error for the user. No value means the script was found; otherwise the string gives a reason
 * and a remedy. Both depend on where the directory came from: the --cd option, the machine
 * configuration or the current directory.
 */
#include "app/cd_check.h"

#include "cdimage/image.h"

namespace app {

namespace {

std::string configFileName(const CdSearch& search) {
  return search.configFile.empty() ? "the machine configuration (the file TARNIX_CONFIG names)"
                                   : search.configFile;
}

std::string mappingLine(const CdSearch& search) {
  // The letter becomes a string first, because adding a char to a literal would move a pointer
  // instead of joining text.
  return std::string(1, search.cdDrive) + " = DIR under [drives] in " + configFileName(search);
}

}  // namespace

std::optional<std::string> missingCdMessage(const CdSearch& search) {
  machine::DriveConfig cd;
  cd.hostRoot = search.cdDirectory;
  cd.image = search.cdImage;
  // An empty directory is never probed; with the configuration as origin it is worded as an
  // unmapped drive.
  if (!search.cdDirectory.empty() && machine::holdsInstallScript(cd)) return std::nullopt;
  const std::string drive = std::string(1, search.cdDrive) + ":";
  std::string where;
  std::string how;
  // Tested before origin, so a directory given with --cd is reported as such whatever origin says.
  if (search.fromHostOption) {
    where = "there is no install.scr in " + search.cdDirectory + ", the " +
            (search.cdImage ? "CD image" : "directory") + " given with --cd";
    how = "Name the CD's own directory, the one that holds install.scr: install --cd DIR";
  } else if (search.origin == machine::CdOrigin::kConfiguration) {
    where = search.cdDirectory.empty()
                ? "the machine configuration " + configFileName(search) + " leaves the CD drive " +
                      drive + " unmapped, so there is no install.scr to read"
                : "there is no install.scr in " + search.cdDirectory + ", the CD drive " + drive +
                      " of the machine configuration " + configFileName(search);
    how = "Name the CD's directory with install --cd DIR, or set it as " + mappingLine(search);
  } else {
    where = "there is no install.scr in the current directory " + search.cdDirectory;
    // Named only when it is known and differs, so the same directory does not appear twice.
    if (!search.programDirectory.empty() && search.programDirectory != search.cdDirectory) {
      where += ", nor in the installer's own directory " + search.programDirectory;
    }
    how =
        "Start install in the CD's directory (the one that holds install.scr), name it with "
        "install --cd DIR, or set it in the machine configuration as " +
        mappingLine(search);
  }
  return "install: " + where + ".\n" + how + ".\n";
}

}  // namespace app
