/*
 * Runs another program from the current DOS drive and directory with the current environment, and
 * waits for its exit code. The outcome is left in dosState, where executeProblem and
 * executeLackedEmulator read it until the next execute resets it.
 */
#include <cstdio>

#include "dos_state.h"
#include "machine/program_start.h"
#include "pc/backend.h"

namespace pc::dos {

using namespace detail;

int execute(std::string_view path, const std::vector<std::string>& arguments) {
  dosState.executeProblem.clear();
  dosState.executeLackedEmulator = false;
  const Target t = locate(path);
  if (t.error != 0 || t.found.lookup != Lookup::kFound || t.found.isDirectory) {
    dosState.executeProblem = std::string(path) + " does not exist";
    return -1;
  }
  machine::ProgramRequest request;
  request.program = t.found.dosPath.text();
  request.arguments = arguments;
  request.directory =
      machine::DosPath{dosState.currentDrive, dosState.currentDirs[dosState.currentDrive - 1]}
          .text();
  request.environment = dosState.environment;
  // The backend is looked up at each call, so running without one is allowed.
  request.idle = [] {
    if (hasBackend()) backend().childIdle();
  };
  // Buffered text goes out now, or it could appear after the program's own output.
  std::fflush(stdout);
  if (hasBackend()) backend().childRunning(true);
  const int code =
      machine::startProgram(dosState.config, dosState.drives, request, &dosState.executeProblem);
  if (hasBackend()) backend().childRunning(false);
  // The child may have written anywhere; limited drives count their files again.
  for (DriveUsage& usage : dosState.usage) usage.known = false;
  dosState.drives.forgetListings();
  if (code >= 0) dosState.executeProblem.clear();
  // Set only when the start failed and the file is a DOS program, so callers can tell this case
  // from other failures.
  dosState.executeLackedEmulator =
      code < 0 && machine::programKind(t.found.hostPath) == machine::ProgramKind::kDos;
  return code;
}

std::string executeProblem() {
  return dosState.executeProblem;
}

bool executeLackedEmulator() {
  return dosState.executeLackedEmulator;
}

}  // namespace pc::dos
