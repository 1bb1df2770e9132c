#pragma once

// The settings file written into the install directory and read back at the next start, and
// the search of the local disks for the predecessor game, Cold Meridian.
//
// The file (CR LF line ends): an empty line, "[tarnix]", "cmpath=DIR" when the predecessor was
// found, then one line a variable of the table: name, separator character, value.

#include <cstdint>
#include <string_view>

#include "base/fixed_text.h"

// At start-up: reloads the variables of an earlier installation and makes sure the
// installation source is reachable, asking for the disc in text mode until it is.
void ReadSettingsFile();
// At the start of an installation run, after the destination exists: one file for every
// variable whose value is a drive path, in the directory it names.
void WriteSettingsFile();
// The bytes that WriteSettingsFile will write on `drive` (1 = A:), each file's size OR-ed with
// the allocation mask, as the space check counts them; the predecessor's line is counted at
// its longest.
uint32_t settingsFilesBytes(int drive);

// Searches the local disks C: to Y: for a directory holding "merid.exe" with
// "gamedata\mtmtmaps.arc" below it.
void FindPredecessor(const char* programName);
// The walk of the tree below the current directory. Only plain directories are entered: none
// with the read-only, hidden, system or archive attribute, none whose name begins with ".".
void SearchTree(const char* programName);

struct PredecessorSearch {
  int found = 0;
  base::FixedText<159> directory;
};
// Set by the first successful search and kept for the whole program run.
extern PredecessorSearch predecessor;

// The "outp_file=" value, read at start-up and kept for the writer.
extern base::FixedText<127> settingsFileName;

// One line of a settings file as read, with its line end if it has one: false when it is not a
// variable line; otherwise the name and the value (without the line end).
bool parseSettingsLine(const char* line, char separator, std::string_view& name,
                       std::string_view& value);

void resetSettingsForTest();
