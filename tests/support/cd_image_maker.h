#pragma once

// CD images for tests: an ISO made from a directory tree with xorriso, the same sectors as a
// CUE sheet with a plain (MODE1/2048) or a raw (MODE1/2352) BIN, and the patching of directory
// records, by which tests make damaged images.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// xorriso -as mkisofs -iso-level 1 of `tree` into `iso`; empty when it worked, else what
// xorriso said.
std::string makeIso(const std::filesystem::path& tree, const std::filesystem::path& iso,
                    const std::vector<std::string>& extraOptions = {});

enum class BinKind { kMode1Plain, kMode1Raw };
// Writes `cue` and the BIN `binName` beside it with the sectors of `iso`.
void writeCueBin(const std::filesystem::path& iso, const std::filesystem::path& cue,
                 const std::string& binName, BinKind kind);

// The bytes of a whole file, and writing them back.
std::string fileBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// The offset of the directory record whose recorded name is `recordedName` ("A.TXT;1", "SUB"),
// or npos. The first such record in the image.
std::size_t findRecord(const std::string& image, std::string_view recordedName);
// A record's extent, and a both-endian 32-bit field of it (at 2: the extent, at 10: the size).
uint32_t recordExtent(const std::string& image, std::size_t record);
void patchBothEndian(std::string& image, std::size_t at, uint32_t value);

}  // namespace testsupport
