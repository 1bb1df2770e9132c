/*
 * Reads text files line by line through a small buffer and cuts lines into words for the list and
 * settings code. next delivers a line with its line end, lineBody removes that end, and takeToken
 * then takes the words off the front one at a time.
 */
#include "engine/list_lines.h"

#include <cstring>

#include "pc/dos.h"

TextLineReader::~TextLineReader() {
  close();
}

bool TextLineReader::open(const char* path) {
  // Lets one reader be used for several files in turn without leaking a handle.
  close();
  const int handle = pc::dos::open(path, pc::dos::OpenMode::kRead);
  if (handle <= 0) return false;
  handle_ = handle;
  length_ = position_ = 0;
  pending_ = -1;
  return true;
}

void TextLineReader::close() {
  if (handle_ > 0) pc::dos::close(handle_);
  handle_ = 0;
}

int TextLineReader::rawByte() {
  if (pending_ >= 0) {
    const int byte = pending_;
    pending_ = -1;
    return byte;
  }
  if (position_ == length_) {
    if (handle_ <= 0) return -1;
    const int32_t n = pc::dos::read(handle_, buffer_, sizeof buffer_);
    if (n <= 0) return -1;
    length_ = n;
    position_ = 0;
  }
  return buffer_[position_++];
}

bool TextLineReader::next(char* line) {
  int n = 0;
  while (n < kListLineChars) {
    int c = rawByte();
    if (c < 0) break;
    if (c == '\r') {
      const int after = rawByte();
      if (after == '\n') {
        c = '\n';
      } else {
        // A carriage return without a line feed stays in the line, and the byte read after it is
        // kept for the next call. At the end of the file this stores -1, which means nothing is
        // pending.
        pending_ = after;
      }
    }
    if (c == '\t') c = ' ';
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
  // A line longer than kListLineChars comes back in pieces over several calls.
  return n > 0;
}

std::string_view lineBody(const char* line) {
  const std::string_view text(line);
  // The last line of a file need not end in a line end, and a split line has none; their last
  // character is part of the line.
  return text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
}

// "a.arc   *.*" yields "a.arc" and leaves "*.*" in rest. The token points into the caller's text,
// and an empty rest gives an empty token.
std::string_view takeToken(std::string_view& rest) {
  std::size_t end = rest.find(' ');
  if (end == std::string_view::npos) end = rest.size();
  const std::string_view token = rest.substr(0, end);
  std::size_t next = end;
  while (next < rest.size() && rest[next] == ' ') ++next;
  rest.remove_prefix(next);
  return token;
}
