#pragma once

// What a fuzz target of the installer stands on: the virtual DOS over a temporary tree with a
// CD (D:, the current drive) and a hard disk (C:), and a PC with nobody at it. The tree is made
// once per process and removed when the process ends; the PC keeps what the program prints so
// that a target can look at it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzz_support {

// Sets up the tree and the PC on the first call; every call starts the virtual DOS afresh
// (handles closed, current drive D:, its root current), so one input cannot leave anything
// open for the next.
void startMachine();

// Writes a file of a drive, replacing what was there; `relative` uses "/" and may name
// directories that do not exist yet.
void writeFile(char drive, std::string_view relative, std::span<const uint8_t> bytes);
void writeFile(char drive, std::string_view relative, std::string_view bytes);
// Removes a file of a drive if it is there.
void removeFile(char drive, std::string_view relative);
// The host directory of a drive.
std::string hostRoot(char drive);

// What the program has written on the text console since the last startMachine(), cut at
// a megabyte, and how many bytes it wrote in all.
const std::string& consoleText();
uint64_t consoleBytes();

// The installer script's text as the loader reads it: every "\n" written as CR LF.
std::string withCrLf(std::string_view text);

}  // namespace fuzz_support
