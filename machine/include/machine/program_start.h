#pragma once

// Starting another program and waiting for it, the way both `install` and `Quellan` do it on a
// host: a host executable (an ELF file, or a script starting with "#!", with its executable bit
// set) runs directly; a DOS program (an .EXE or .COM with the MZ header, any .COM, a .BAT) goes
// to the configured DOS emulator with every mapped drive mounted (the CD as a CD-ROM, a CD image
// file as an image: imgmount D "/host/cd.iso" -t iso), the program's drive and directory made
// current, the DOS variables set, and the emulator left when the program ends. When neither is
// possible the program "cannot be started": the result is -1 and the caller decides whether to say
// so.
//
// The emulator is spoken to in DOSBox's command-line language:
//   EMULATOR -noautoexec -c "mount C \"/host/c\"" -c "mount D \"/host/cd\" -t cdrom"
//            -c "set DOS4G=QUIET" -c "D:" -c "cd \SETUP" -c "D:\SETUP\SETUP.EXE" -c "exit"
// (a batch file is run with "call" so that the emulator still leaves afterwards).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace cdimage {
class Image;
struct Entry;
}  // namespace cdimage

namespace machine {

struct MachineConfig;
class DriveTable;

enum class ProgramKind {
  kHost,        // runs directly
  kDos,         // needs the DOS emulator
  kNotProgram,  // missing, unreadable, or neither of the above
};
ProgramKind programKind(const std::string& hostFile);
// The same for a file inside a CD image: a DOS program by the same rules, never a host program,
// since an image keeps no executable bit and has no host directory to run one in.
ProgramKind imageProgramKind(const cdimage::Image& image, const cdimage::Entry& file);

struct ProgramRequest {
  std::string program;  // absolute DOS path of the program ("C:\TARNIX\SETUP.EXE")
  std::vector<std::string> arguments;
  std::string directory;  // absolute DOS directory it runs in ("C:\TARNIX")
  // DOS variables, "NAME=value". A host program gets the host environment with these laid over
  // it (all but PATH, which stays the host's so that the program finds its tools); the emulator
  // gets them with "set" (all but COMSPEC and PATH, which are the emulator's own).
  std::vector<std::string> environment;
  // Called about every 20 ms while the program runs, so that a window stays responsive.
  std::function<void()> idle;
};

// Runs the request and waits: the program's exit code (128 + the signal when a signal ended it),
// or -1 when it cannot be started; then `why` (when given) says why in a sentence.
int startProgram(const MachineConfig& config, const DriveTable& drives,
                 const ProgramRequest& request, std::string* why = nullptr);

// --- The pieces, for the virtual PC and for tests.

// The emulator's argument vector for a DOS program (the configured command split into words,
// then the options above). An error when there is no emulator or when a host directory or an
// argument cannot be passed to it safely (a quote or a control character, or one of < > | in an
// argument, which the emulator's shell would take as a redirection).
base::Expected<std::vector<std::string>> dosEmulatorCommand(const MachineConfig& config,
                                                            const DriveTable& drives,
                                                            const ProgramRequest& request);

// Splits a configured command line into words: blanks separate, double quotes group.
std::vector<std::string> splitCommandLine(std::string_view command);

// The full path of `program` (a name is looked up on `searchPath`, a colon-separated list);
// empty when it is not an executable file.
std::string findExecutable(std::string_view program, std::string_view searchPath);

// The host program that installs a CD in place of the CD's own DOS installer: `tarnix-install`,
// then `install`, in `ownDirectory` (the directory of the program asking, for a set-up where
// the two programs sit side by side), else `tarnix-install` on `searchPath`. An `install` in a
// directory of the search path is passed over: there it is the system's own install(1).
// Empty when there is none.
std::string findHostInstaller(const std::string& ownDirectory, std::string_view searchPath);

// The host environment (`base`, "NAME=value" entries) with the DOS variables laid over it, PATH
// excepted. Names compare ignoring case, as DOS compares them.
std::vector<std::string> overlayEnvironment(const std::vector<std::string>& base,
                                            const std::vector<std::string>& dosVariables);

// Runs argv[0] (a full path) with `argv` in `workingDirectory` with exactly `environment`, and
// waits; the exit code, or -1 when it could not be started (`why` then says why).
int runHostProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                   const std::vector<std::string>& environment, const std::function<void()>& idle,
                   std::string* why = nullptr);

// The environment of this process as "NAME=value" entries.
std::vector<std::string> hostEnvironment();

}  // namespace machine
