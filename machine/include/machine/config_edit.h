#pragma once

// Writing one drive mapping into a machine configuration that a person may have written by
// hand: the line for the letter is changed or added under [drives], and every other byte of
// the file (comments, other sections, their order, the line ends) stays as it was.

#include <string>
#include <string_view>

#include "base/expected.h"

namespace machine {

// `text` with `letter = hostDirectory` under [drives]. The last line that maps the letter in a
// [drives] section (the one that counts when the file is read) gets the new value and keeps its
// spelling, spacing and trailing comment; without one, the line goes after the last setting of
// the last [drives] section; without such a section, a new one is added at the end.
// `fileName` only names the file in messages. An error when `text` itself does not read as a
// machine configuration, or when the directory cannot be written as a value the file format
// reads back unchanged (it must be absolute, without control characters, without blanks at
// either end and without a blank followed by '#' or ';', which would start a comment).
base::Expected<std::string> withDriveMapping(std::string_view text, char letter,
                                             std::string_view hostDirectory,
                                             const std::string& fileName);

// Does the same to the file `file` (created with its directories when it is not there yet). The
// new contents go to a temporary file beside it, which then replaces the file in one rename,
// so that a failure at any point leaves the old file whole. A symbolic link is written through,
// to the file it names; the file's permission bits are kept.
base::Status writeDriveMapping(const std::string& file, char letter,
                               const std::string& hostDirectory);

}  // namespace machine
