#pragma once

// The stops of an installation run. Each calls ShutDown first, so the message is shown on the
// text screen, and ends the program with exit code 255.

// A write that failed or went out short: the destination disk is full.
[[noreturn]] void stopDiskFull();
// A source file that cannot be opened or read whole.
[[noreturn]] void stopUnreadable(const char* path);
