// Damaged data archives on the CD: cut short, with flipped bits in a chunk's compressed bytes,
// and with offsets past the end of the file. The damage is reported with the archive, the
// member and what is wrong; no damaged member is left behind as if it were whole, and nothing
// outside the destination changes.

#include <functional>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

uint32_t Word(const std::string& bytes, std::size_t at) {
  return base::readLe32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}
void SetWord(std::string& bytes, std::size_t at, uint32_t value) {
  base::writeLe32(reinterpret_cast<uint8_t*>(bytes.data() + at), value);
}

// Where things lie in GAME.ARC as arctool writes it: member data from offset 8, then the entry
// table (25 bytes an entry), then the directory names.
struct Layout {
  uint32_t entryTable;
  uint32_t directoryTable;
  // The entry of a member by name, and the offset of its first chunk header.
  std::size_t entryOf(const std::string& bytes, const std::string& name) const {
    for (std::size_t at = entryTable; at < directoryTable; at += 25) {
      if (std::string(bytes.c_str() + at + 8) == name) return at;
    }
    ADD_FAILURE() << "no member " << name;
    return entryTable;
  }
};
Layout LayoutOf(const std::string& bytes) {
  return {Word(bytes, 0), Word(bytes, 4)};
}

constexpr uint32_t kChunkHeader = 36;

// The run of the fault CD with its archive spoilt by `spoil`.
struct Damage {
  const char* what;
  std::function<void(std::string&)> spoil;
  int exitCode;
  const char* message;
  // Members that must not be there afterwards (they were damaged or came after the damage).
  std::vector<const char*> absent;
  // Whether the damage shows before anything is written, while the installation is measured.
  bool beforeAnyWrite;
};

void RunDamaged(const Damage& d) {
  SCOPED_TRACE(d.what);
  FaultMachine m;
  std::string bytes = e2e::readFile(m.archive());
  d.spoil(bytes);
  m.writeFile(m.archive(), bytes);
  m.stampCd();
  std::vector<std::string> outside;
  const auto r = m.runWatched(
      {}, faults::InstallInput(),
      d.beforeAnyWrite ? std::vector<std::string>{} : faults::kDestinationOnly, outside);
  EXPECT_EQ(r.exitCode, d.exitCode) << r.console << r.errors;
  EXPECT_NE(r.console.find(d.message), std::string::npos) << r.console;
  EXPECT_EQ(outside, std::vector<std::string>{});
  for (const char* name : d.absent) EXPECT_FALSE(fs::exists(m.installed(name))) << name;
  // A stopped installation leaves no location file that would tell the launcher it is there.
  EXPECT_FALSE(fs::exists(m.c() / "WINDOWS" / "tarnix.dat"));
}

TEST(ArchiveFaultsE2e, ATruncatedArchiveStopsWhileTheInstallationIsMeasured) {
  // The tables lie at the end: a cut anywhere takes them with it, and the check of the space
  // needed reads them before anything is written.
  const Damage cases[] = {
      {"cut inside the directory names",
       [](std::string& b) { b.resize(b.size() - 10); },
       1,
       "ARCHIVE: GAME.ARC: the directory table runs past the end of the file\r\n",
       {},
       true},
      {"cut inside the member data",
       [](std::string& b) { b.resize(b.size() / 2); },
       1,
       "ARCHIVE: GAME.ARC: the entry table runs past the end of the file\r\n",
       {},
       true},
      {"cut to less than its header",
       [](std::string& b) { b.resize(5); },
       1,
       "ARCHIVE: GAME.ARC: too short to be a data archive\r\n",
       {},
       true},
  };
  for (const Damage& d : cases) RunDamaged(d);
}

TEST(ArchiveFaultsE2e, FlippedBitsInAChunkStopTheMemberAndRemoveIt) {
  // Bits of INTRO.TXT's one chunk and of EXACT.BIN's first chunk, some at the start of the DCL
  // stream (its literal mode and dictionary size), some inside the coded data. arctool stores
  // the members of a directory in name order: EXACT.BIN, INTRO.TXT, then those of MAPS.
  auto flip = [](const char* member, uint32_t chunkByte, uint8_t mask) {
    return [=](std::string& b) {
      const Layout layout = LayoutOf(b);
      const uint32_t chunk = Word(b, layout.entryOf(b, member) + 21);
      b[chunk + kChunkHeader + chunkByte] =
          static_cast<char>(b[chunk + kChunkHeader + chunkByte] ^ mask);
    };
  };
  const Damage cases[] = {
      {"the literal mode",
       flip("INTRO.TXT", 0, 0x02),
       255,
       "\n\aERROR: GAME.ARC: member INTRO.TXT, chunk 1: literal mode is neither binary nor ASCII\n",
       {"INTRO.TXT", "MAPS"},
       false},
      {"the dictionary size",
       flip("INTRO.TXT", 1, 0x10),
       255,
       "\n\aERROR: GAME.ARC: member INTRO.TXT, chunk 1: dictionary size code is not 4, 5 or 6\n",
       {"INTRO.TXT", "MAPS"},
       false},
      // These two decode to the chunk's length, only to other bytes.
      {"a bit inside the coded data",
       flip("INTRO.TXT", 1000, 0x08),
       255,
       "\n\aERROR: GAME.ARC: member INTRO.TXT, chunk 1: the expanded bytes do not match the "
       "CRC-32 of the chunk header\n",
       {"INTRO.TXT", "MAPS"},
       false},
      {"a bit near the end of a full chunk",
       flip("EXACT.BIN", 200000, 0x01),
       255,
       "\n\aERROR: GAME.ARC: member EXACT.BIN, chunk 1: the expanded bytes do not match the "
       "CRC-32 of the chunk header\n",
       {"EXACT.BIN", "INTRO.TXT", "MAPS"},
       false},
  };
  for (const Damage& d : cases) RunDamaged(d);
}

TEST(ArchiveFaultsE2e, OffsetsPastTheEndStopWithTheirPlace) {
  const Damage cases[] = {
      {"a member's first chunk past the end",
       [](std::string& b) {
         const Layout layout = LayoutOf(b);
         SetWord(b, layout.entryOf(b, "LEVEL1.MAP") + 21, static_cast<uint32_t>(b.size() + 100));
       },
       255,
       "\n\aERROR: GAME.ARC: member LEVEL1.MAP, chunk 1: the chunk header runs past the end of "
       "the file\n",
       {"MAPS/LEVEL1.MAP", "MAPS/LEVEL2.MAP"},
       false},
      {"a chunk's compressed length past the end",
       [](std::string& b) {
         const Layout layout = LayoutOf(b);
         const uint32_t chunk = Word(b, layout.entryOf(b, "EXACT.BIN") + 21);
         SetWord(b, chunk + 16, static_cast<uint32_t>(b.size()));
       },
       255,
       "\n\aERROR: GAME.ARC: member EXACT.BIN, chunk 1: the compressed bytes run past the end of "
       "the file\n",
       {"EXACT.BIN", "INTRO.TXT", "MAPS"},
       false},
      {"the entry table past the end",
       [](std::string& b) { SetWord(b, 0, static_cast<uint32_t>(b.size() + 25)); },
       1,
       "ARCHIVE: GAME.ARC: the entry table starts after the directory table\r\n",
       {},
       true},
      {"both tables past the end",
       [](std::string& b) {
         SetWord(b, 0, static_cast<uint32_t>(b.size() + 8));
         SetWord(b, 4, static_cast<uint32_t>(b.size() + 8 + 25));
       },
       1,
       "ARCHIVE: GAME.ARC: the entry table runs past the end of the file\r\n",
       {},
       true},
  };
  for (const Damage& d : cases) RunDamaged(d);
}

}  // namespace
