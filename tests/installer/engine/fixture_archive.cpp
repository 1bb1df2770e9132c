/*
 * Builds an archive in one string from front to back, and makes repeatable bytes to fill its
 * members. BuildArchive holds 8 bytes free for two offsets, appends each member's compressed
 * chunks, then the member entries and the directory names, and fills in the offsets last because
 * only then are they known. Words are stored low byte first throughout, so a test can patch a
 * finished archive through chunkHeaders.
 */
#include "fixture_archive.h"

#include <cstring>
#include <stdexcept>

#include "dcl/implode.h"

namespace fixture {

namespace {

constexpr std::size_t kChunk = 262144;

void PutWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// The cast to uint8_t keeps a byte of 0x80 or more from spreading its sign into the higher bits;
// at() throws if the word reaches past the end.
uint32_t ReadWord(const std::string& bytes, std::size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes.at(offset + i))} << (8 * i);
  return v;
}

void WriteWord(std::string& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

BuiltArchive BuildArchive(const std::vector<Member>& members) {
  BuiltArchive built;
  std::string& out = built.bytes;
  out.assign(8, '\0');

  std::vector<std::string> directories{"."};
  std::vector<uint32_t> indices;
  std::vector<uint32_t> firstChunks;
  for (const Member& m : members) {
    uint32_t index = 0;
    while (index < directories.size() && directories[index] != m.directory) ++index;
    if (index == directories.size()) directories.push_back(m.directory);
    // An index may repeat or grow but not fall: directories ".", "MAPS", "." give 0, 1, 0 and
    // throw.
    if (!indices.empty() && index < indices.back()) {
      throw std::invalid_argument("members must come grouped by directory");
    }
    indices.push_back(index);
    firstChunks.push_back(static_cast<uint32_t>(out.size()));
    built.chunkHeaders.emplace_back();

    std::size_t done = 0;
    // A chunk shorter than kChunk ends the member: 300000 bytes give 262144 and 37856, and an
    // empty member still gets one chunk of 0 bytes.
    for (;;) {
      const std::size_t n = std::min(kChunk, m.bytes.size() - done);
      const auto* data = reinterpret_cast<const uint8_t*>(m.bytes.data() + done);
      const std::vector<uint8_t> packed =
          dcl::implode(data, n, dcl::LiteralMode::kBinary, dcl::DictionarySize::k4096);
      built.chunkHeaders.back().push_back(static_cast<uint32_t>(out.size()));
      for (int w = 0; w < 4; ++w) PutWord(out, 0);
      PutWord(out, static_cast<uint32_t>(packed.size()));
      PutWord(out, static_cast<uint32_t>(n));
      PutWord(out, static_cast<uint32_t>(kChunk));
      // This word sits 28 bytes into the 36-byte header, where the CRC tests write theirs; zero
      // stands for no CRC recorded.
      PutWord(out, 0);
      PutWord(out, 0);
      out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
      done += n;
      if (n < kChunk) break;
    }
  }

  const uint32_t entryOffset = static_cast<uint32_t>(out.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    PutWord(out, static_cast<uint32_t>(members[i].bytes.size()));
    PutWord(out, indices[i]);
    char name[13] = {};
    std::strncpy(name, members[i].name.c_str(), 12);
    out.append(name, 13);
    PutWord(out, firstChunks[i]);
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  for (const std::string& d : directories) {
    char name[60] = {};
    std::strncpy(name, d.c_str(), 59);
    out.append(name, 60);
  }
  WriteWord(out, 0, entryOffset);
  WriteWord(out, 4, directoryOffset);
  return built;
}

std::string MakeBytes(std::size_t size, uint32_t seed, bool text) {
  static const char* const kWords[] = {"the ", "map ", "of ",    "tarnix ", "river ", "stone ",
                                       "and ", "a ",   "north ", "gate ",   "\r\n"};
  std::string out;
  out.reserve(size);
  // Xorshift cannot leave zero, so the added 1 gives seed 0 a usable start.
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (out.size() < size) {
    const uint32_t r = next();
    if (text) {
      out += kWords[r % 11];
    } else if (r % 4 == 0) {
      // r is a multiple of 4 here, so runs are 1, 5, 9 and so on up to 37 bytes long.
      out.append(1 + r % 40, static_cast<char>(r >> 8));
    } else {
      out += static_cast<char>(r >> 16);
    }
  }
  out.resize(size);
  return out;
}

}  // namespace fixture
