/*
 * Packs a list of in-memory members into one archive and returns its bytes. A single pass feeds
 * each member to the writer through a pull callback, and any step that fails ends the process, so
 * a caller never gets a partial archive.
 */
#include "archive_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/io.h"
#include "archive/writer.h"

namespace fuzz_support {

std::vector<uint8_t> buildArchive(const std::vector<ArchiveMember>& members) {
  archive::MemoryOutput output;
  archive::ArchiveWriter writer(output, dcl::LiteralMode::kBinary, dcl::DictionarySize::k1024);
  std::string directory = ".";
  for (const ArchiveMember& member : members) {
    bool ok = true;
    // Starts at ".", so root members need no beginDirectory call; for ".", "A", "A" it is called
    // once.
    if (member.directory != directory) {
      directory = member.directory;
      ok = writer.beginDirectory(directory).ok();
    }
    std::size_t given = 0;
    const std::string& bytes = member.bytes;
    // Hands out the next slice on each call, and 0 once the member is used up.
    auto source = [&bytes, &given](uint8_t* buffer, uint32_t capacity) -> base::Expected<uint32_t> {
      const std::size_t n = std::min<std::size_t>(capacity, bytes.size() - given);
      if (n > 0) std::memcpy(buffer, bytes.data() + given, n);
      given += n;
      return static_cast<uint32_t>(n);
    };
    if (!ok || !writer.addMember(member.name, source).ok()) {
      std::fprintf(stderr, "fuzz: cannot build the archive member %s\n", member.name.c_str());
      std::abort();
    }
  }
  if (!writer.finish().ok()) {
    std::fprintf(stderr, "fuzz: cannot finish the archive\n");
    std::abort();
  }
  return output.bytes();
}

}  // namespace fuzz_support
