/*
 * Sets one drive's directory in a configuration file while keeping the other lines as they are,
 * comments and line ends included. The text edit works purely on strings: it splits the text into
 * lines, finds the place to change, joins the lines again and parses the result to confirm it. The
 * file side reads the old bytes, passes them through that edit and puts the result in place by
 * renaming a finished temporary file. Because the edit comes before the temporary file is made, a
 * refused letter, directory or configuration leaves the old file untouched.
 */
#include "machine/config_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "machine/config.h"

namespace fs = std::filesystem;

namespace machine {

namespace {

// Joining text and ending of the lines in order gives back the input byte for byte, which is what
// lets an edit leave its surroundings alone.
struct Line {
  std::string text;    // without its line end
  std::string ending;  // "\n", "\r\n" or "" for a last line without one
};

// Only '\n' ends a line; a '\r' joins the ending only directly before it. "a\r\nb" gives {"a",
// "\r\n"} and {"b", ""}, and empty text gives no lines.
std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) {
      lines.push_back({std::string(text.substr(start)), ""});
      break;
    }
    std::size_t end = eol;
    // The test against start keeps an empty line from looking at a character before its own
    // beginning.
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back({std::string(text.substr(start, end - start)),
                     std::string(text.substr(end, eol + 1 - end))});
    start = eol + 1;
  }
  return lines;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Where a comment starts as the reader sees it: a '#' or ';' after a blank (or first on the
// line, which makes the whole line one).
std::size_t commentStart(std::string_view line) {
  // The blank rule lets values hold these characters: "C = /a#b" has no comment, while "C = /a #b"
  // is cut at index 7.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == '#' || line[i] == ';') && (i == 0 || isBlank(line[i - 1]))) return i;
  }
  return line.size();
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// What a line is to the reader: a section header, a setting, or nothing (blank or comment).
struct Parsed {
  std::optional<std::string> section;  // lower case
  std::optional<std::string> key;      // lower case
  // Meaningful only when key is set.
  std::size_t equals = 0;              // position of '=' in the raw line
};

// The comment is cut off before anything else is judged, and a bracketed line is a header even if
// it holds a '='.
Parsed parseLine(std::string_view raw) {
  Parsed parsed;
  const std::string_view content = trim(raw.substr(0, commentStart(raw)));
  if (content.empty()) return parsed;
  if (content.front() == '[' && content.back() == ']') {
    parsed.section = lower(trim(content.substr(1, content.size() - 2)));
    return parsed;
  }
  // Searched in the raw line rather than the trimmed content, since replaceValue() needs an index
  // that counts leading blanks.
  const std::size_t eq = raw.find('=');
  if (eq == std::string_view::npos) return parsed;
  parsed.key = lower(trim(raw.substr(0, eq)));
  parsed.equals = eq;
  return parsed;
}

// The line with its value replaced; what stands before the value and from the blanks before
// a trailing comment on is kept.
std::string replaceValue(const std::string& raw, std::size_t equals, std::string_view value) {
  // For "C = /old  # disk" with equals at 2, the comment starts at 10, valueEnd backs up to 8 and
  // valueStart moves to 4. The result is "C = ", the new value, then "  # disk"; the kept blanks
  // are what still makes '#' start a comment.
  const std::size_t comment = commentStart(raw);
  std::size_t valueEnd = comment;
  while (valueEnd > equals + 1 && isBlank(raw[valueEnd - 1])) --valueEnd;
  std::size_t valueStart = equals + 1;
  while (valueStart < valueEnd && isBlank(raw[valueStart])) ++valueStart;
  std::string out = raw.substr(0, valueStart);
  // Reached when no blank follows '=' or when the value is empty: "C=/old" becomes "C= /new".
  if (valueStart == equals + 1) out += ' ';
  out += value;
  out += raw.substr(valueEnd);
  return out;
}

std::string normalised(std::string_view directory) {
  // Works on the text alone, without asking the disk: "/a/./b/../c/" becomes "/a/c". The size test
  // in the loop keeps "/" from becoming empty.
  std::string out = fs::path(directory).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Expects the normalised directory and returns the reason it cannot stand as a value, or nothing
// if it can. These are the forms that parsing would cut, trim or split over lines.
std::optional<std::string> unwritableBecause(std::string_view directory) {
  if (directory.empty() || directory.front() != '/') return "it is not an absolute path";
  // Unsigned, so that the bytes of non-ASCII names are not taken as negative and thus below 0x20.
  for (unsigned char c : directory) {
    if (c < 0x20 || c == 0x7F) return "it holds a control character";
  }
  if (isBlank(directory.back())) return "it ends in a blank";
  for (std::size_t i = 1; i < directory.size(); ++i) {
    if ((directory[i] == '#' || directory[i] == ';') && isBlank(directory[i - 1])) {
      return "a blank followed by '" + std::string(1, directory[i]) +
             "' would start a comment in the file";
    }
  }
  return std::nullopt;
}

// Call it before any other library call, which could overwrite errno.
std::string errnoText() {
  return std::strerror(errno);
}

}  // namespace

base::Expected<std::string> withDriveMapping(std::string_view text, char letter,
                                             std::string_view hostDirectory,
                                             const std::string& fileName) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') {
    return base::Error{std::string("'") + letter + "' is not a drive letter"};
  }
  {
    // Text that does not parse before the edit is reported as it is, and not edited.
    MachineConfig check;
    if (auto status = applyConfigText(check, text, fileName); !status) return status.error();
  }
  const std::string directory = normalised(hostDirectory);
  if (const auto why = unwritableBecause(directory)) {
    return base::Error{"the directory '" + std::string(hostDirectory) +
                       "' cannot be written into " + fileName + ": " + *why};
  }

  std::vector<Line> lines = splitLines(text);
  // The first "\r\n" found decides the ending of added lines; without one they get "\n".
  std::string eol = "\n";
  for (const Line& line : lines) {
    if (line.ending == "\r\n") {
      eol = "\r\n";
      break;
    }
  }
  const std::string key = lower(std::string(1, letter));
  std::string section;
  std::optional<std::size_t> mapping;      // the last line that maps the letter
  std::optional<std::size_t> insertAfter;  // the last setting or header of the last [drives]
  // Later matches overwrite earlier ones, so with a letter mapped twice the last line is the one
  // edited. Settings before the first header have an empty section and are passed over.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed parsed = parseLine(lines[i].text);
    if (parsed.section) {
      section = *parsed.section;
      if (section == "drives") insertAfter = i;
      continue;
    }
    if (!parsed.key || section != "drives") continue;
    insertAfter = i;
    if (*parsed.key == key) mapping = i;
  }

  const std::string setting = std::string(1, letter) + " = " + directory;
  if (mapping) {
    Line& line = lines[*mapping];
    line.text = replaceValue(line.text, parseLine(line.text).equals, directory);
  } else if (insertAfter) {
    // Without an ending here, the new setting would run on from the last line of the file.
    if (lines[*insertAfter].ending.empty()) lines[*insertAfter].ending = eol;
    // Goes directly behind the last setting or header, so blank lines and comments that close the
    // section stay below it.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAfter) + 1, {setting, eol});
  } else {
    if (!lines.empty()) {
      // An existing file gets an empty line before the new section; empty text starts directly
      // with "[drives]".
      if (lines.back().ending.empty()) lines.back().ending = eol;
      lines.push_back({"", eol});
    }
    lines.push_back({"[drives]", eol});
    lines.push_back({setting, eol});
  }

  std::string out;
  for (const Line& line : lines) out += line.text + line.ending;

  // Read back as the programs will read it, so that a slip here can never leave a file that
  // says something else than was meant.
  MachineConfig check;
  if (auto status = applyConfigText(check, out, fileName); !status) return status.error();
  if (check.drive(letter).hostRoot != directory) {
    return base::Error{"the directory '" + directory + "' cannot be written into " + fileName +
                       ": it would read back as '" + check.drive(letter).hostRoot + "'"};
  }
  return out;
}

base::Status writeDriveMapping(const std::string& file, char letter,
                               const std::string& hostDirectory) {
  std::string target = file;
  std::error_code ec;
  // The link's target is edited, because a rename onto the link itself would replace the link with
  // a plain file. The target need not exist yet.
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    const fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec) return base::Error{file + ": cannot follow the link: " + ec.message()};
    target = resolved.string();
  }

  std::string text;
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    std::ifstream in(target, std::ios::binary);
    if (!in) return base::Error{target + ": cannot read: " + errnoText()};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return base::Error{target + ": cannot read: " + errnoText()};
    text = bytes.str();
  } else if (errno != ENOENT) {
    return base::Error{target + ": " + errnoText()};
  } else {
    // For a file that does not exist, text stays empty and the edit produces a new file holding
    // just the section and its setting.
    const fs::path parent = fs::path(target).parent_path();
    if (!parent.empty()) {
      fs::create_directories(parent, ec);
      if (ec) {
        return base::Error{"cannot create the directory " + parent.string() + ": " + ec.message()};
      }
    }
  }

  auto updated = withDriveMapping(text, letter, hostDirectory, file);
  if (!updated) return updated.error();

  const fs::path path(target);
  // It must lie in the target's own directory, since rename() cannot cross file systems. mkstemp()
  // writes the chosen name over the X's in this string.
  std::string temporary =
      (path.parent_path() / ("." + path.filename().string() + ".new-XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return base::Error{target + ": cannot write a new version beside it: " + errnoText()};
  auto fail = [&](const std::string& what) {
    // Taken first, because close() and unlink() may change errno.
    const std::string why = errnoText();
    ::close(fd);
    ::unlink(temporary.c_str());
    return base::Error{target + ": " + what + ": " + why};
  };
  const std::string& bytes = updated.value();
  std::size_t done = 0;
  // write() may take fewer bytes than asked, so done moves on by what it took; an interrupted call
  // is repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp() creates the file for its owner only, so the old file's mode, or 0644 for a new one,
  // has to be set explicitly.
  if (::fchmod(fd, mode) != 0) return fail("cannot set the permissions");
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (::fsync(fd) != 0) return fail("cannot write");
  if (::close(fd) != 0) {
    // fail() is not used from here on, as it would close the descriptor a second time.
    const std::string why = errnoText();
    ::unlink(temporary.c_str());
    return base::Error{target + ": cannot write: " + why};
  }
  // The name changes over in one step: a program opening it gets the whole old file or the whole
  // new one.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string why = errnoText();
    ::unlink(temporary.c_str());
    return base::Error{target + ": cannot replace it: " + why};
  }
  return base::okStatus();
}

}  // namespace machine
