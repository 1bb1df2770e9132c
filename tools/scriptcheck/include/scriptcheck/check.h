#pragma once

// The checks of a script's lines: what the installer would look up and not find, what would
// stop it, and what it would read other than the author meant. The installer's own look-ups
// stop the program at the first fault, so the rules are applied here once more, without
// stopping, the way the installer applies them: prefix searches where it searches by prefix,
// exact lines where it compares lines, cut fields where it cuts them.

#include <string>
#include <vector>

#include "scriptcheck/cd_files.h"
#include "scriptcheck/findings.h"
#include "scriptcheck/script_text.h"

namespace scriptcheck {

// `rows` are the script's lines as stored (splitLines), `file` the name findings carry. With
// `cd` the files the script names are looked for on that CD, and the text files and file
// lists found there are read and checked too (their findings carry their host paths).
void checkScript(const std::vector<std::string>& rows, const std::string& file, const CdFiles* cd,
                 Findings& findings);

}  // namespace scriptcheck
