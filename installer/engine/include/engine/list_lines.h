#pragma once

// Reading the engine's text files (file lists, the settings file) the way the run-time
// library's line read gives them to a DOS program: CR LF comes back as LF, a line is at most
// 158 characters (a longer one is split and its rest comes back as the next line), and tabs
// count as spaces.

#include <cstdint>
#include <string_view>

inline constexpr int kListLineChars = 158;
inline constexpr int kListLineBytes = kListLineChars + 2;

class TextLineReader {
 public:
  TextLineReader() = default;
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // False when the file cannot be opened for reading.
  bool open(const char* path);
  void close();
  // The next line with its line end, NUL-terminated in `line` (kListLineBytes bytes), tabs
  // turned into spaces. False at the end of the file.
  bool next(char* line);

 private:
  int rawByte();
  int handle_ = 0;
  uint8_t buffer_[4096];
  int32_t length_ = 0;
  int32_t position_ = 0;
  int pending_ = -1;
};

// A line as read, without its line end; a line that has none (the last one of a file, the
// first part of a split line) comes back whole.
std::string_view lineBody(const char* line);

// The text up to the first space of `rest` (all of it when there is none); `rest` moves past
// the token and the spaces after it.
std::string_view takeToken(std::string_view& rest);
