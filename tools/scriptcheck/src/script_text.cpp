/*
 * Turns the bytes of a script file into rows of text. decodeScript settles whether the bytes are
 * plain or scrambled and returns them readable; splitLines then cuts them at the line ends as the
 * installer's loader does and reports what that loader would drop or refuse. scramble and
 * unscramble share applyKey, which keeps the key inside screenlib between scrInit and scrOff, so
 * two such calls must not overlap.
 */
#include "scriptcheck/script_text.h"

#include <cstdio>
#include <string_view>

#include "screenlib/scr.h"

namespace scriptcheck {

namespace {

// Below this share of text-like bytes a buffer is not taken for a script at all.
constexpr double kTextShareNeeded = 0.9;

bool textLike(uint8_t b) {
  return b == '\t' || b == '\n' || b == '\r' || (b >= 32 && b <= 126);
}

// Changes bytes in place; a refused phrase leaves them as they were. The test for a NUL is needed
// because c_str() would hand over only the part before it. Each way out calls scrOff to match
// scrInit.
base::Status applyKey(std::vector<uint8_t>& bytes, const std::string& phrase, bool encode) {
  scrInit();
  if (phrase.find('\0') != std::string::npos || scrSetKey(phrase.c_str()) != 1) {
    scrOff();
    return base::Error{"the key phrase '" + phrase +
                       "' cannot be used: it must be letters (a-z, A-Z) and digits only, and not "
                       "only the letter a"};
  }
  const auto len = static_cast<uint32_t>(bytes.size());
  if (encode) {
    scrEncode(bytes.data(), len);
  } else {
    scrDecode(bytes.data(), len);
  }
  scrOff();
  return base::okStatus();
}

// LF line ends as the CD build turns them into CR LF: a CR before an LF goes, and a last line
// without a line end gets one.
std::vector<uint8_t> lfToCrLf(const std::vector<uint8_t>& bytes) {
  // "a\r\nb" loses its CR at the first test, gets a new one before the LF, and ends as
  // "a\r\nb\r\n". A CR that is not before an LF stays.
  std::vector<uint8_t> out;
  out.reserve(bytes.size() + bytes.size() / 16 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n') out.push_back('\r');
    out.push_back(bytes[i]);
  }
  if (!bytes.empty() && bytes.back() != '\n') {
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

std::string shown(uint8_t b) {
  if (b >= 32 && b <= 126) return std::string("'") + static_cast<char>(b) + "'";
  char code[16];
  std::snprintf(code, sizeof code, "byte %u", static_cast<unsigned>(b));
  return code;
}

std::string thousands(std::size_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right so that the positions still to come stay valid: 1234567 becomes
  // 1234,567 at 4 and 1,234,567 at 1. With three digits at starts at 0 and no comma is added.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, 1, ',');
  return digits;
}

}  // namespace

double textShare(const std::vector<uint8_t>& bytes) {
  // An empty buffer counts as all text, which avoids a division by zero and lets an empty file
  // pass as plain.
  if (bytes.empty()) return 1.0;
  std::size_t n = 0;
  for (uint8_t b : bytes) n += textLike(b) ? 1 : 0;
  return static_cast<double>(n) / static_cast<double>(bytes.size());
}

base::Status scramble(std::vector<uint8_t>& bytes, const std::string& phrase) {
  return applyKey(bytes, phrase, true);
}

base::Status unscramble(std::vector<uint8_t>& bytes, const std::string& phrase) {
  return applyKey(bytes, phrase, false);
}

base::Expected<Decoded> decodeScript(std::vector<uint8_t> raw, FormChoice choice,
                                     const std::string& keyPhrase) {
  if (choice == FormChoice::kPlain) return Decoded{std::move(raw), Form::kPlain};
  // Unscrambling works in place, so it gets a copy: raw is still needed for the comparison and may
  // be what is returned.
  std::vector<uint8_t> decoded = raw;
  const base::Status keyed = unscramble(decoded, keyPhrase);
  if (choice == FormChoice::kScrambled) {
    if (!keyed) return keyed.error();
    return Decoded{std::move(decoded), Form::kScrambled};
  }
  const double plainShare = textShare(raw);
  const double decodedShare = keyed ? textShare(decoded) : 0.0;
  // Shares of 0.97 plain and 0.40 decoded give plain; 0.40 and 0.99 give scrambled. A tie goes to
  // plain. An unusable key counts as 0.0, so plain text passes all the same and the key error
  // comes out only further down.
  if (plainShare >= decodedShare && plainShare >= kTextShareNeeded) {
    return Decoded{std::move(raw), Form::kPlain};
  }
  if (decodedShare >= kTextShareNeeded) return Decoded{std::move(decoded), Form::kScrambled};
  if (!keyed) return keyed.error();
  return base::Error{
      "neither plain text nor scrambled with the key phrase in use; give the right key with "
      "--key, or say which it is with --plain or --scrambled"};
}

std::vector<std::string> splitLines(const std::vector<uint8_t>& input, LineEnds ends, TextKind kind,
                                    const std::string& file, Findings& findings) {
  bool hasCr = false, hasLf = false;
  for (uint8_t b : input) {
    hasCr = hasCr || b == '\r';
    hasLf = hasLf || b == '\n';
  }
  // A single CR anywhere rules this case out; an LF without a CR before it is then kept as a
  // character of its line.
  if (ends == LineEnds::kCrLf && hasLf && !hasCr) {
    findings.error(file, 0,
                   std::string("the lines end in LF alone: the installer needs CR LF and reads "
                               "this whole file as one line") +
                       (kind == TextKind::kScript
                            ? " (the rest of this check reads a line at each LF, as --lf does)"
                            : ""));
    ends = LineEnds::kLf;
  }
  const std::vector<uint8_t> bytes = ends == LineEnds::kLf ? lfToCrLf(input) : input;

  std::vector<std::string> rows;
  std::string line;
  std::size_t beyond = 0;  // bytes that came after the line was full
  bool pending = false;    // bytes after the last line end
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (b != '\r') {
      pending = true;
      // The loader stops at any byte that comes when the line is full, a NUL too, though a
      // NUL adds nothing to the line.
      if (beyond > 0 || line.size() == static_cast<std::size_t>(kLineChars)) {
        ++beyond;
      } else if (b != '\0') {
        line.push_back(b == '\t' ? ' ' : static_cast<char>(b));
      }
      continue;
    }
    const int number = static_cast<int>(rows.size()) + 1;
    if (beyond > 0) {
      findings.error(file, number,
                     "the line has " + std::to_string(line.size() + beyond) +
                         " characters; the installer stops at a line of more than " +
                         std::to_string(kLineChars));
    }
    rows.push_back(line);
    line.clear();
    beyond = 0;
    pending = false;
    // A CR as the very last byte passes without a finding. Otherwise the byte after it is skipped
    // whatever it is: in "a\r\rb" the second CR is lost and ends no line of its own.
    if (i + 1 < bytes.size() && bytes[i + 1] != '\n') {
      findings.warning(file, number,
                       "the line ends in a carriage return without a line feed: the installer "
                       "drops the character after it (" +
                           shown(bytes[i + 1]) + ")");
    }
    ++i;  // the line feed, or whatever byte stands in its place
  }
  if (pending) {
    findings.warning(file, static_cast<int>(rows.size()) + 1,
                     "the last line has no line end (CR LF): the installer drops it");
  }
  if (rows.size() > static_cast<std::size_t>(kScriptRows)) {
    // Script rows past the limit are kept, so the caller still gets them; viewer text is cut to
    // what is shown.
    if (kind == TextKind::kScript) {
      findings.error(file, kScriptRows + 1,
                     "the script has " + thousands(rows.size()) + " lines; the installer holds " +
                         thousands(kScriptRows) + " and stops here");
    } else {
      findings.warning(file, kScriptRows + 1,
                       "the file has " + thousands(rows.size()) +
                           " lines; the text viewer shows only the first " +
                           thousands(kScriptRows));
      rows.resize(kScriptRows);
    }
  }
  return rows;
}

}  // namespace scriptcheck
