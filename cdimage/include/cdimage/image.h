#pragma once

// A CD image as a read-only file tree: an ISO 9660 image (`.iso`) or a CUE sheet with its BIN
// (MODE1/2048 or raw MODE1/2352 sectors). The kind is told by the bytes, not by the name.
//
// Image::open checks the whole image and indexes its directory tree once, so that a fault is
// found before anyone reads from it and look-ups later cost no reads. The image is never
// unpacked: a file's bytes are read from the image file when asked for. An Image is immutable
// once opened and may be shared between threads.
//
// Names are the ISO level-1 names of the directory records without their version suffix
// (";1") and without the dot of a name with no extension ("README" for "README.;1").

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace cdimage {

enum class Format {
  kIso,     // ISO 9660 sectors of 2048 bytes from the file's first byte
  kCueBin,  // a CUE sheet naming the BIN that holds the sectors
};

// What a file holds, judged by its content: nothing when it is no CD image at all (an ISO
// needs "CD001" at sector 16, a CUE sheet is a short text of cue commands with FILE and TRACK).
std::optional<Format> probe(const std::string& path);

struct Entry {
  std::string name;  // "README.TXT", "DATA"; empty for the root
  bool directory = false;
  bool hidden = false;  // the record's existence bit
  uint64_t sizeBytes = 0;
  uint32_t firstSector = 0;
  std::time_t time = 0;  // the record's recording time as a host time (UTC seconds)
  // Directories: their entries are children(*this), sorted by name in byte order.
  uint32_t firstChild = 0;
  uint32_t childCount = 0;
  uint32_t parent = 0;  // the root is its own parent
};

class Image {
 public:
  // Opens and checks an image; the error names the file and says what is wrong.
  static base::Expected<std::shared_ptr<const Image>> open(const std::string& path);

  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  const std::string& path() const { return path_; }  // the image file (the .iso or the .cue)
  Format format() const { return format_; }
  const std::string& volumeId() const { return volumeId_; }

  const Entry& root() const { return entries_.front(); }
  std::span<const Entry> children(const Entry& directory) const;
  const Entry& parent(const Entry& entry) const { return entries_[entry.parent]; }
  // The entry that `name` names among `directory`'s children, ignoring ASCII case.
  const Entry* child(const Entry& directory, std::string_view name) const;
  // The entry a path of components names from the root, ignoring case; {} is the root.
  const Entry* find(std::span<const std::string_view> components) const;
  // The same for a path written with `/` or `\` between its components ("DEMOS/TARNIX.AVI").
  const Entry* find(std::string_view path) const;
  // Directories of the tree, the root included.
  std::size_t directoryCount() const { return directoryCount_; }

  // Reads up to `count` bytes of `file` from `offset`; fewer at the file's end, 0 past it.
  base::Expected<std::size_t> read(const Entry& file, uint64_t offset, void* buffer,
                                   std::size_t count) const;
  // The whole file.
  base::Expected<std::string> readAll(const Entry& file) const;
  // Writes `file` to `hostPath` (replaced when there) with the entry's time as its
  // modification time; on failure nothing is left at `hostPath`.
  base::Status copyOut(const Entry& file, const std::string& hostPath) const;

 private:
  struct Source;
  Image();
  base::Status readSectors(uint32_t first, uint32_t count, uint8_t* out) const;

  std::string path_;
  Format format_ = Format::kIso;
  std::string volumeId_;
  std::vector<Entry> entries_;  // [0] is the root
  std::size_t directoryCount_ = 0;
  std::unique_ptr<Source> source_;
};

}  // namespace cdimage
