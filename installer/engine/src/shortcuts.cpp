#include "engine/shortcuts.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "engine/destination_path.h"
#include "engine/pif.h"
#include "engine/stops.h"
#include "machine/location_file_format.h"
#include "pc/dos.h"
#include "screenlib/dos.h"
#include "script/shutdown.h"
#include "script/values.h"

namespace {

// The new location file while it is written, beside the one it replaces.
constexpr std::string_view kFreshLocationName = "tarnix.new";
constexpr std::string_view kPifName = "TARNIX.PIF";

bool directoryExists(std::string_view directory) {
  std::string text(directory);
  if (text.size() == 2 && text[1] == ':') text += '\\';
  const int attributes = pc::dos::attributes(text);
  return attributes >= 0 && (attributes & pc::dos::kAttrDirectory) != 0;
}

// A file of the Windows side, written whole or not at all: a short one would mislead the
// launcher that reads it. Without the file the game cannot be started or found, so an
// installation that could not write it has failed.
void writeWhole(const char* path, const void* bytes, uint32_t size) {
  const int32_t handle = dosCreate(path);
  if (handle == 0) stopInstaller(255, "Unable to create %s\n", path);
  const uint32_t written = size == 0 ? 0 : dosWrite(handle, bytes, size);
  dosClose(handle);
  if (written != size) {
    dosDelete(path);
    stopDiskFull();
  }
}

// The location file of an earlier installation stays as it was until the new one is written
// whole: a disk that fills up half way must not leave the launcher without any.
void writeLocationFile(const std::string& windows, const char* installDirectory) {
  DosPathText location, fresh;
  joinInside(location, windows, machine::location_file::kCreatedName, "The location file");
  joinInside(fresh, windows, kFreshLocationName, "The location file");
  if (!directoryExists(windows)) return;
  pc::dos::remove(fresh.view());
  writeWhole(fresh.c_str(), installDirectory, static_cast<uint32_t>(std::strlen(installDirectory)));
  if (pc::dos::attributes(location.view()) >= 0 && !pc::dos::remove(location.view())) {
    pc::dos::remove(fresh.view());
    stopInstaller(255, "Unable to create %s\n", location.c_str());
  }
  if (!pc::dos::rename(fresh.view(), location.view())) {
    stopInstaller(255, "Unable to create %s\n", location.c_str());
  }
}

// A user name that would take the path out of the profiles directory is not a user name.
bool plainUserName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c == '\0' || c == '\\' || c == '/' || c == ':') return false;
  }
  return name.find_first_not_of('.') != std::string_view::npos;
}

void writeUserDesktopPif(const std::string& windows) {
  const std::string registryPath = windows + "\\system.dat";
  // Without the registry file there is no current user to put a shortcut in front of; the
  // other shortcuts and the location file do not depend on it.
  if (dosFileMissing(registryPath.c_str()) == 1) return;
  const uint32_t size = dosFileSize(registryPath.c_str());
  char* bytes = new (std::nothrow) char[size == 0 ? 1 : size];
  if (!bytes) return;
  const int32_t handle = dosOpen(registryPath.c_str());
  uint32_t got = 0;
  if (handle != 0) {
    got = size == 0 ? 0 : dosRead(handle, bytes, size);
    dosClose(handle);
  }
  const std::string_view user = findCurrentUser(std::string_view(bytes, got));
  if (plainUserName(user)) {
    std::string path = windows + "\\profiles\\" + std::string(user) + "\\DESKTOP\\TARNIX.PIF";
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    WritePif(path.c_str());
  }
  delete[] bytes;
}

}  // namespace

std::string_view findCurrentUser(std::string_view registry) {
  constexpr std::string_view kValueName = "Current User";
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = registry.find(kValueName, from);
    if (at == std::string_view::npos) return {};
    if (at >= 2) {
      const std::size_t length = static_cast<uint8_t>(registry[at - 2]);
      const std::size_t start = at + kValueName.size();
      const std::size_t available = registry.size() - start;
      return registry.substr(start, std::min({length, available, std::size_t{159}}));
    }
    from = at + 1;
  }
}

void WritePif(const char* path) {
  const std::string_view text(path);
  const std::size_t slash = text.rfind('\\');
  if (slash == std::string_view::npos || !directoryExists(text.substr(0, slash))) return;
  writeWhole(path, pifImage.data(), static_cast<uint32_t>(pifImage.size()));
}

void WriteShortcuts(const char* installDirectory) {
  const std::string windows = pc::dos::getEnv("WINDIR");
  if (windows.empty()) return;

  // A path cut to fit a field would point the shortcut somewhere else: such an install
  // directory gets no shortcut at all, only the location file.
  const bool pifFilled = fillPif(installDirectory);
  if (pifFilled) writeUserDesktopPif(windows);
  if (pifFilled) WritePif((windows + "\\DESKTOP\\TARNIX.PIF").c_str());

  writeLocationFile(windows, installDirectory);

  if (pifFilled) {
    DosPathText own;
    joinInside(own, installDirectory, kPifName, "The game's shortcut");
    WritePif(own.c_str());
  }
}

uint32_t shortcutsBytes(std::string_view installDirectory, int drive) {
  const std::string windows = pc::dos::getEnv("WINDIR");
  if (windows.empty()) return 0;
  const uint32_t pif = static_cast<uint32_t>(kPifBytes) | allocationMask;
  uint32_t total = driveNumberOf(installDirectory) == drive ? pif : 0;
  if (driveNumberOf(windows) == drive) {
    // Both desktops, whether or not they are there, and the new location file beside the old.
    total += 2 * pif + (static_cast<uint32_t>(installDirectory.size()) | allocationMask);
  }
  return total;
}
