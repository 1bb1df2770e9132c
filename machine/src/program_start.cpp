/*
 * Starts a program given by its DOS path, as a host process or through a DOS emulator, and waits
 * until it ends. startProgram() resolves the program and its directory through the drive table and
 * tells the program's kind from its content and name. A host program gets the request's arguments
 * directly; for a DOS program, dosEmulatorCommand() turns drives, variables and the program line
 * into emulator commands. Both ways end in runHostProcess(), where -1 with a text means failure
 * and other results describe how the process ended.
 */
#include "machine/program_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "cdimage/image.h"
#include "machine/config.h"
#include "machine/dos_path.h"
#include "machine/drive_space.h"
#include "machine/image_drive.h"

extern char** environ;

namespace machine {

namespace {

constexpr int kMaxEmulatorCdroms = 5;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string upperExtension(std::string_view name) {
  // The directories go first, so that the dot in C:\A.B\FOO is not taken for the start of an
  // extension. Both separators count because host paths and DOS paths come through here.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = upper(c);
  return ext;
}

std::string_view variableName(std::string_view assignment) {
  // Without a '=' the whole text is returned, so callers recognise a malformed assignment by a
  // name as long as the assignment itself.
  return assignment.substr(0, assignment.find('='));
}

// What the emulator's command line cannot carry: a line break would start a new command, a
// quote would end the argument early.
bool safeForEmulatorLine(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '"') return false;
  }
  return true;
}

bool safeEmulatorWord(std::string_view text) {
  // The emulator's shell would take these three characters as redirection or a pipe instead of
  // passing them on.
  return safeForEmulatorLine(text) && text.find_first_of("<>|") == std::string_view::npos;
}

void sleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // When a signal interrupts it, nanosleep() stores the time left in ts, so the next round sleeps
  // only the remainder.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// The result points into the strings of `texts`, which must outlive it and stay unchanged. The
// null pointer at the end is what execve() needs to find the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// DOSBox's `-size` option: bytes a sector, sectors a cluster, total and free clusters. It only
// reports the room, as a DOS of the time would; its writes do not stop at the limit.
std::string sizeOption(uint64_t limitBytes, const std::string& hostRoot) {
  const uint64_t cluster = clusterBytesFor(limitBytes);
  const uint64_t used = usedBytesBelow(hostRoot, cluster);
  // Files can outgrow the limit, and the unsigned subtraction would then wrap to a huge number.
  // For a 200 MB limit the cluster is 4096 bytes, which makes 51200 clusters before the cap; with
  // 10 MB used, 48640 of them are free.
  const uint64_t free = used >= limitBytes ? 0 : limitBytes - used;
  const uint64_t total = std::min(limitBytes / cluster, kMaxClusters);
  return " -size " + std::to_string(kSectorBytes) + "," + std::to_string(cluster / kSectorBytes) +
         "," + std::to_string(total) + "," + std::to_string(std::min(free / cluster, total));
}

// How the user gets an emulator: the sentence goes on after the reason.
std::string emulatorAdvice(const MachineConfig& config) {
  std::string file = config.loadedFrom;
  if (file.empty()) file = configFilePath(hostContext());
  if (file.empty()) file = "the machine configuration";
  return ". Install DOSBox (the dosbox package), or name an emulator with \"emulator = COMMAND\" "
         "under [dos] in " +
         file;
}

}  // namespace

namespace {

bool isDosProgramFile(std::string_view name, const unsigned char* head, std::size_t n) {
  const std::string ext = upperExtension(name);
  // COM and BAT files have no signature to check, so the name decides for them; an EXE must also
  // begin with MZ. Only the first n bytes of head are valid.
  const bool mz = n >= 2 && head[0] == 'M' && head[1] == 'Z';
  return ext == "COM" || ext == "BAT" || (ext == "EXE" && mz);
}

}  // namespace

ProgramKind programKind(const std::string& hostFile) {
  struct stat st;
  if (::stat(hostFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ProgramKind::kNotProgram;
  unsigned char head[4] = {0, 0, 0, 0};
  const int fd = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ProgramKind::kNotProgram;
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  const bool executable = (st.st_mode & 0111) != 0 && ::access(hostFile.c_str(), X_OK) == 0;
  const bool elf = n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  // The host test comes first, so an executable script with a name such as RUN.BAT runs on the
  // host. Without execute permission, the same file falls through to the DOS test.
  if ((elf || script) && executable) return ProgramKind::kHost;
  if (isDosProgramFile(hostFile, head, n < 0 ? 0 : static_cast<std::size_t>(n))) {
    return ProgramKind::kDos;
  }
  return ProgramKind::kNotProgram;
}

// Inside an image there is no host kind, since the kernel cannot execute a file that has no host
// path. A failed read counts as no program.
ProgramKind imageProgramKind(const cdimage::Image& image, const cdimage::Entry& file) {
  if (file.directory) return ProgramKind::kNotProgram;
  unsigned char head[2] = {0, 0};
  auto n = image.read(file, 0, head, sizeof head);
  if (!n) return ProgramKind::kNotProgram;
  return isDosProgramFile(file.name, head, *n) ? ProgramKind::kDos : ProgramKind::kNotProgram;
}

// Quotes group text and are dropped, with no escape for a quote itself: emu "a b"c "" gives emu, a
// bc and an empty word. An unclosed quote runs to the end of the command.
std::vector<std::string> splitCommandLine(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      // Marks a word as begun even if nothing stands between the quotes, which is how "" becomes
      // an empty word.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string findExecutable(std::string_view program, std::string_view searchPath) {
  auto usable = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (program.empty()) return {};
  // A name with a slash is tried as it stands, without a search, as a shell does.
  if (program.find('/') != std::string_view::npos) {
    const std::string path(program);
    return usable(path) ? path : std::string();
  }
  while (true) {
    const std::size_t colon = searchPath.find(':');
    std::string dir(searchPath.substr(0, colon));
    // An empty element of the search path means the current directory, so an empty search path
    // looks there once.
    if (dir.empty()) dir = '.';
    const std::string candidate = dir + "/" + std::string(program);
    if (usable(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    searchPath.remove_prefix(colon + 1);
  }
  return {};
}

std::string findHostInstaller(const std::string& ownDirectory, std::string_view searchPath) {
  if (!ownDirectory.empty()) {
    // The path contains a slash, so findExecutable() does not use the search path and an empty one
    // will do.
    if (std::string found = findExecutable(ownDirectory + "/tarnix-install", ""); !found.empty()) {
      return found;
    }
    bool onSearchPath = false;
    std::error_code ec;
    const auto own = std::filesystem::weakly_canonical(ownDirectory, ec);
    // Both sides are compared in canonical form, so a search path entry that reaches the same
    // directory through a link still matches. This decides whether the plain name `install` may be
    // used: in a directory on the search path, that name is commonly the system's own file-copying
    // tool.
    for (std::string_view rest = searchPath; !ec;) {
      const std::size_t colon = rest.find(':');
      const std::string dir(rest.substr(0, colon));
      std::error_code dirError;
      if (!dir.empty() && std::filesystem::weakly_canonical(dir, dirError) == own && !dirError) {
        onSearchPath = true;
        break;
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    if (!onSearchPath) {
      if (std::string found = findExecutable(ownDirectory + "/install", ""); !found.empty()) {
        return found;
      }
    }
  }
  return findExecutable("tarnix-install", searchPath);
}

std::vector<std::string> overlayEnvironment(const std::vector<std::string>& base,
                                            const std::vector<std::string>& dosVariables) {
  std::vector<std::string> out = base;
  for (const std::string& assignment : dosVariables) {
    const std::string_view name = variableName(assignment);
    // PATH is skipped because a DOS search path would be useless to a host program, which keeps
    // the host's. Texts without a name or without a '=' are skipped too.
    if (name.empty() || name.size() == assignment.size() || equalsIgnoringCase(name, "PATH")) {
      continue;
    }
    // DOS names ignore case while host names do not, so each spelling of the name is removed:
    // TEMP=C:\T replaces both TEMP and Temp. If dosVariables repeats a name, the last one stays.
    std::erase_if(out,
                  [&](const std::string& e) { return equalsIgnoringCase(variableName(e), name); });
    out.push_back(assignment);
  }
  return out;
}

std::vector<std::string> hostEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

base::Expected<std::vector<std::string>> dosEmulatorCommand(const MachineConfig& config,
                                                            const DriveTable& drives,
                                                            const ProgramRequest& request) {
  // The configured command comes first, then -noautoexec, then one -c pair for each line the
  // emulator is to run. The order of the lines matters: drives are mounted before the change to
  // the working directory, and variables are set before the program starts.
  std::vector<std::string> argv = splitCommandLine(config.dosEmulator);
  if (argv.empty()) return base::Error{"no DOS emulator is configured"};
  const ParsedPath program = parseAbsoluteDosPath(request.program);
  if (program.error != PathError::kNone || program.path.isRoot()) {
    return base::Error{"'" + request.program + "' is not a DOS program path"};
  }
  const ParsedPath directory = parseAbsoluteDosPath(request.directory);
  if (directory.error != PathError::kNone) {
    return base::Error{"'" + request.directory + "' is not a DOS directory"};
  }
  auto command = [&argv](std::string line) {
    argv.emplace_back("-c");
    argv.push_back(std::move(line));
  };
  argv.emplace_back("-noautoexec");
  // DOSBox mounts a directory read-only only as a CD-ROM drive, and MSCDEX takes CD-ROM drives
  // only as one run of letters, at most five.
  int firstCdrom = 0;
  int lastCdrom = 0;
  int cdromCount = 0;
  for (int number = 1; number <= 26; ++number) {
    const Drive* drive = drives.drive(number);
    if (drive == nullptr) continue;
    const char letter = static_cast<char>('A' + number - 1);
    if (!safeForEmulatorLine(drive->hostRoot)) {
      return base::Error{std::string(drive->isImage() ? "the image" : "the directory") +
                         " of drive " + std::string(1, letter) + ": (" + drive->hostRoot +
                         ") cannot be passed to the DOS emulator"};
    }
    struct stat st;
    // A drive whose directory or image file is gone is left out instead of stopping the start. It
    // does not count in the CD-ROM run either: with read-only drives E, F and G, a missing F
    // leaves a gap, and G is refused.
    if (::stat(drive->hostRoot.c_str(), &st) != 0 ||
        !(drive->isImage() ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))) {
      continue;
    }
    std::string line = drive->isImage() ? "imgmount " : "mount ";
    line += letter;
    line += " \"" + drive->hostRoot + "\"";
    // An image drive is a CD-ROM drive of MSCDEX as much as a mounted directory is, so it
    // takes its place in the same run of letters.
    if (drive->isImage() || drive->cd || drive->readOnly) {
      // Drives D and F cannot be mounted together as CD-ROMs, and neither can a sixth in a row.
      // The check comes before the count is raised, so cdromCount still holds the drives accepted
      // so far.
      if ((cdromCount > 0 && number != lastCdrom + 1) || cdromCount == kMaxEmulatorCdroms) {
        return base::Error{"drives " + std::string(1, static_cast<char>('A' + firstCdrom - 1)) +
                           ": and " + std::string(1, letter) +
                           ": are read-only, and the DOS emulator mounts read-only drives only "
                           "as CD-ROM drives, whose letters must follow one another (five at "
                           "most)"};
      }
      if (cdromCount++ == 0) firstCdrom = number;
      lastCdrom = number;
      // DOSBox reads a CUE sheet through its CD-ROM image type; an ISO it mounts as itself.
      if (!drive->isImage()) {
        line += " -t cdrom";
      } else if (drive->imageView->image().format() == cdimage::Format::kIso) {
        line += " -t iso";
      } else {
        line += " -t cdrom";
      }
    } else if (drive->sizeLimitBytes) {
      line += sizeOption(*drive->sizeLimitBytes, drive->hostRoot);
    }
    command(std::move(line));
  }
  for (const std::string& assignment : request.environment) {
    const std::string_view name = variableName(assignment);
    if (name.empty() || name.size() == assignment.size()) continue;
    // These two stay as the emulator sets them, since its shell finds programs and itself through
    // them.
    if (equalsIgnoringCase(name, "PATH") || equalsIgnoringCase(name, "COMSPEC")) continue;
    if (!safeEmulatorWord(assignment)) {
      return base::Error{"the DOS variable " + std::string(name) +
                         " cannot be passed to the DOS emulator"};
    }
    command("set " + assignment);
  }
  // The change of drive must come before cd, because cd with a path that has no drive letter acts
  // on the current drive.
  command(std::string(1, static_cast<char>('A' + directory.path.drive - 1)) + ":");
  command("cd \\" + directory.path.directoryText());
  std::string line = program.path.text();
  // In DOS, a batch file started from another without call does not return to it, and the exit
  // that follows would not be reached.
  if (upperExtension(line) == "BAT") line = "call " + line;
  for (const std::string& argument : request.arguments) {
    if (!safeEmulatorWord(argument)) {
      return base::Error{"the argument '" + argument + "' cannot be passed to the DOS emulator"};
    }
    // The program gets its arguments as one line of text, in which an empty argument would be
    // nothing but an extra space.
    if (argument.empty()) continue;
    line += ' ';
    line += argument;
  }
  command(std::move(line));
  command("exit");
  return argv;
}

// Returns the exit code, 128 plus the signal number if a signal ended the process (137 for
// SIGKILL, which is 9), or -1 with the reason in *why, which may be null.
int runHostProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                   const std::vector<std::string>& environment, const std::function<void()>& idle,
                   std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return -1;
  };
  if (argv.empty()) return fail("no program to start");
  // The copies give execve() the writable pointers it asks for. They are made before the fork
  // because in a process with several threads the child must not allocate memory: another thread
  // may have held the allocator's lock.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environment;
  std::vector<char*> argp = pointers(args);
  std::vector<char*> envp = pointers(env);
  // The child reports a failed chdir or exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    // Saved at once, because the calls to close() may change errno.
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
  }
  if (pid == 0) {
    ::close(report[0]);
    // Tells the parent which step failed: 0 for entering the directory, 1 for starting the
    // program.
    int stage = 0;
    if (::chdir(workingDirectory.c_str()) == 0) {
      stage = 1;
      ::execve(argp[0], argp.data(), envp.data());
    }
    // errno is read right after the failed call, before write() can change it. The child then
    // leaves by _exit(), which neither runs the parent's exit handlers nor flushes its copied
    // output buffers a second time.
    const int failure[2] = {stage, errno};
    [[maybe_unused]] const ssize_t ignored = ::write(report[1], failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  // The parent closed its own write end just before; otherwise the pipe would stay open after a
  // successful exec and this read would not return. It waits until the child has either started
  // the program, which gives 0 bytes, or sent its report.
  int failure[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(report[0], failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  // Gives 0 only with WNOHANG while the child is still running. Otherwise it gives the child's pid
  // with `status` filled, or a negative number on an error.
  auto reap = [&](int flags) {
    pid_t r;
    do {
      r = ::waitpid(pid, &status, flags);
    } while (r < 0 && errno == EINTR);
    return r;
  };
  if (got == static_cast<ssize_t>(sizeof failure)) {
    // A child that failed to start must still be waited for, or it would remain as a zombie.
    reap(0);
    if (failure[0] == 0) {
      return fail("cannot enter the directory " + workingDirectory + ": " +
                  std::strerror(failure[1]));
    }
    return fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(failure[1]));
  }
  if (idle) {
    // idle() runs on the calling thread between checks about 20 ms apart, so a slow idle() delays
    // the moment when the end of the child is noticed. Without idle() the wait simply blocks.
    while (reap(WNOHANG) == 0) {
      idle();
      sleepMs(20);
    }
  } else {
    reap(0);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return fail(std::string(argv[0]) + " ended in an unknown way");
}

int startProgram(const MachineConfig& config, const DriveTable& drives,
                 const ProgramRequest& request, std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return -1;
  };
  const ParsedPath program = parseAbsoluteDosPath(request.program);
  if (program.error != PathError::kNone || program.path.isRoot()) {
    return fail("'" + request.program + "' is not a DOS program path");
  }
  const Resolution file = drives.resolve(program.path);
  if (file.lookup != Lookup::kFound || file.isDirectory) {
    return fail(request.program + " does not exist");
  }
  const ParsedPath directory = parseAbsoluteDosPath(request.directory);
  const Resolution dir =
      directory.error == PathError::kNone ? drives.resolve(directory.path) : Resolution{};
  if (dir.lookup != Lookup::kFound || !dir.isDirectory) {
    return fail("the directory " + request.directory + " does not exist");
  }
  // A directory inside an image is no host directory: the emulator, which reaches the CD
  // through its own mount, runs beside the image file instead.
  std::string hostDirectory = dir.hostPath;
  if (const Drive* d = drives.drive(directory.path.drive); d != nullptr && d->isImage()) {
    hostDirectory = std::filesystem::path(d->hostRoot).parent_path().string();
  }
  const Drive* programDrive = drives.drive(program.path.drive);
  const bool inImage = programDrive != nullptr && programDrive->isImage();
  // imageEntry belongs to files in an image, where resolveInImage() sets it for a path it found. A
  // file on a host directory is judged through its host path instead.
  const ProgramKind kind =
      inImage ? imageProgramKind(programDrive->imageView->image(), *file.imageEntry)
              : programKind(file.hostPath);
  switch (kind) {
    case ProgramKind::kHost: {
      std::vector<std::string> argv = {file.hostPath};
      // The arguments stay separate words and no shell reads them, so spaces and quotes arrive
      // unchanged.
      argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
      return runHostProcess(argv, dir.hostPath,
                            overlayEnvironment(hostEnvironment(), request.environment),
                            request.idle, why);
    }
    case ProgramKind::kDos: {
      auto argv = dosEmulatorCommand(config, drives, request);
      if (!argv) {
        std::string text = request.program + " is a DOS program and " + argv.error().message;
        // Advice on getting an emulator helps only when none is configured; the other errors
        // concern a drive, a variable or an argument and carry their own reason.
        if (config.dosEmulator.empty()) text += emulatorAdvice(config);
        return fail(std::move(text));
      }
      const char* path = std::getenv("PATH");
      // execve() does not search PATH, so the command's first word is turned into a file path
      // here. This also tells a missing emulator apart from one that fails to start.
      const std::string emulator = findExecutable((*argv)[0], path == nullptr ? "" : path);
      if (emulator.empty()) {
        return fail(request.program + " is a DOS program and the DOS emulator '" + (*argv)[0] +
                    "' is not installed" + emulatorAdvice(config));
      }
      (*argv)[0] = emulator;
      // The emulator gets the plain host environment, because the request's DOS variables already
      // travel as set commands in its arguments.
      return runHostProcess(*argv, hostDirectory, hostEnvironment(), request.idle, why);
    }
    case ProgramKind::kNotProgram:
      break;
  }
  if (inImage) {
    return fail(request.program + " is not a DOS program, and a program inside the CD image " +
                programDrive->hostRoot + " can run only in the DOS emulator");
  }
  return fail(request.program + " is neither a host program nor a DOS program");
}

}  // namespace machine
