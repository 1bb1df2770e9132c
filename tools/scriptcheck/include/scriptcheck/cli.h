#pragma once

// The command line of scriptcheck.

namespace scriptcheck {

inline constexpr int kExitClean = 0;
inline constexpr int kExitFaults = 1;
inline constexpr int kExitUsage = 2;

// Returns the exit code: 0 no error found (warnings may have been shown), 1 errors found,
// 2 bad usage or input that cannot be read.
int run(int argc, char** argv);

}  // namespace scriptcheck
