#pragma once

// Turning the bytes of a script into the lines the installer's loader would store, without
// stopping where the loader stops: every fault of the text itself becomes a finding and the
// reading goes on, so that one run reports all of them.

#include <cstdint>
#include <string>
#include <vector>

#include "base/expected.h"
#include "scriptcheck/findings.h"

namespace scriptcheck {

// A stored line keeps its line end, so a line holds at most this many characters of its own.
inline constexpr int kLineChars = 158;
inline constexpr int kScriptRows = 2000;

enum class Form { kPlain, kScrambled };
enum class FormChoice { kDetect, kPlain, kScrambled };

// How lines end in the bytes: CR LF as the installer reads them, or LF alone for a source that
// the CD build converts (a CR before the LF is then dropped too).
enum class LineEnds { kCrLf, kLf };

// What the lines are for: the script stops the installer at its 2,001st line; the text viewer
// shows the first 2,000 lines of a longer file.
enum class TextKind { kScript, kViewerFile };

// The share of bytes that plain text is made of (printable ASCII, tab, CR and LF); 1 for an
// empty buffer.
double textShare(const std::vector<uint8_t>& bytes);

// Adds or removes the scrambling with the key built from `phrase`.
base::Status scramble(std::vector<uint8_t>& bytes, const std::string& phrase);
base::Status unscramble(std::vector<uint8_t>& bytes, const std::string& phrase);

struct Decoded {
  std::vector<uint8_t> bytes;
  Form form = Form::kPlain;
};

// The plain bytes of a script. Detection: scrambled bytes look like noise, so the form whose
// bytes are more plausibly text wins; when neither reads as text the key is probably wrong, and
// that is an error, not a finding.
base::Expected<Decoded> decodeScript(std::vector<uint8_t> raw, FormChoice choice,
                                     const std::string& keyPhrase);

// The lines as the loader stores them, without their line ends: tabs are blanks, NUL bytes
// add nothing, a line is cut at 158 characters. Faults of the text are added to `findings`
// under the name `file`.
std::vector<std::string> splitLines(const std::vector<uint8_t>& bytes, LineEnds ends, TextKind kind,
                                    const std::string& file, Findings& findings);

}  // namespace scriptcheck
