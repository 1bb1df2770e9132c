// The archive writer on several threads: the same archive, the same progress and the same faults
// as on one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/format.h"
#include "archive/io.h"
#include "archive/member_reader.h"
#include "archive/member_table.h"
#include "archive/writer.h"
#include "archive_test_support.h"
#include "base/little_endian.h"
#include "dcl/implode.h"

namespace {

using namespace archive;
using archive::testing::Bytes;
using archive::testing::Member;
using archive::testing::patternBytes;
using archive::testing::sourceOf;

constexpr int kThreadCounts[] = {1, 2, 3, dcl::kAllHardwareThreads};

// Many members of no, one and several chunks, small ones among them, in three directories.
std::vector<Member> manyMembers() {
  // The sizes sit on and around the chunk boundary. Later tests pick members by position, such as
  // 2 for exactly one chunk, 7 for two whole chunks and 9 for three and a bit, so reordering this
  // list changes what those tests cut.
  const std::size_t sizes[] = {0,
                               1,
                               kChunkBytes,
                               3000,
                               kChunkBytes + 1,
                               700,
                               0,
                               2 * kChunkBytes,
                               kChunkBytes - 1,
                               3 * kChunkBytes + 777,
                               12000,
                               5,
                               4 * kChunkBytes + 3};
  const char* const directories[] = {".", "MAPS", "SOUNDS"};
  std::vector<Member> members;
  for (std::size_t d = 0; d < std::size(directories); ++d) {
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      // Besides the big ones of the first directory, small members only: many, and quick.
      const std::size_t size = d == 0 ? sizes[i] : sizes[i] % 4096;
      // Seeds run 0 to 12, 100 to 112 and 200 to 212, so no two members share a noise sequence and
      // a mix-up between members of over 512 bytes shows in their contents.
      const auto seed = static_cast<uint32_t>(100 * d + i);
      members.push_back(
          {directories[d], "M" + std::to_string(i) + ".DAT", patternBytes(size, seed)});
    }
  }
  return members;
}

// One call of the progress callback. The thread takes part in the comparison, so matching the
// result of chunksOf() also proves that the callback ran on the thread that called chunksOf().
struct Heard {
  std::size_t member;
  uint32_t bytes;
  std::thread::id thread;
  bool operator==(const Heard&) const = default;
};

// The chunks a member is cut into: whole ones, then one short of whole, empty if need be.
std::vector<Heard> chunksOf(const std::vector<Member>& members) {
  std::vector<Heard> chunks;
  for (std::size_t m = 0; m < members.size(); ++m) {
    std::size_t left = members[m].bytes.size();
    // The loop ends only on a chunk short of whole. A member of 2 * kChunkBytes therefore gives
    // whole, whole, 0, and an empty member gives a single 0.
    for (;;) {
      const auto n = static_cast<uint32_t>(std::min<std::size_t>(left, kChunkBytes));
      chunks.push_back({m, n, std::this_thread::get_id()});
      left -= n;
      if (n < kChunkBytes) break;
    }
  }
  return chunks;
}

// An output that refuses every write reaching beyond `limit` bytes.
class LimitedOutput : public MemoryOutput {
 public:
  explicit LimitedOutput(std::size_t limit) : limit_(limit) {}
  bool write(const void* data, std::size_t size) override {
    // A refused write stores nothing, so bytes() keeps only what fitted before it. A write that
    // ends exactly at the limit still passes.
    if (bytes().size() + size > limit_) return false;
    return MemoryOutput::write(data, size);
  }

 private:
  std::size_t limit_;
};

struct Outcome {
  std::optional<std::size_t> failedCall;  // the addMember() that failed; members.size(): finish()
  std::string message;
  // The member the writer itself blames. It can lie before failedCall, because with several
  // threads a fault may surface in a later call, and it stays unset when the fault is in the
  // tables.
  std::optional<std::size_t> failedMember;
  // Meaningful only after a failure: a successful run returns before the extra calls are tried and
  // leaves this at true.
  bool laterCallsFail = true;
  std::vector<Heard> heard;
  uint64_t mostBytesAhead = 0;  // read from the sources and not yet heard of as written
  std::size_t mostThreads = 0;  // of this process, while the chunks were heard of
};

std::size_t threadsOfThisProcess() {
  std::size_t n = 0;
  // Linux keeps one directory entry here per live thread, so the count includes the calling thread
  // and whatever else the process already runs.
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++n;
  }
  return n;
}

// Adds every member, or up to the first failure, and then tries one more member and the finish.
Outcome writeMembers(ArchiveOutput& out, const std::vector<Member>& members, int threads,
                     const std::function<MemberSource(std::size_t)>& sourceFor) {
  ArchiveWriter writer(out, dcl::LiteralMode::kBinary, dcl::DictionarySize::k4096,
                       dcl::kFastestLevel, threads);
  Outcome run;
  uint64_t read = 0;
  uint64_t heard = 0;
  std::string directory = ".";
  for (std::size_t m = 0; m < members.size() && !run.failedCall; ++m) {
    if (members[m].directory != directory) {
      directory = members[m].directory;
      EXPECT_TRUE(writer.beginDirectory(directory));
    }
    const MemberSource inner = sourceFor(m);
    // Wraps the real source to count what it hands out. It refers to `inner`, which dies with this
    // loop pass, so the writer has to be done with the source when addMember() returns. The
    // counters have no lock and rely on sources and callbacks running on the calling thread.
    auto counted = [&](uint8_t* buffer, uint32_t capacity) -> base::Expected<uint32_t> {
      auto got = inner(buffer, capacity);
      if (got) {
        read += *got;
        run.mostBytesAhead = std::max(run.mostBytesAhead, read - heard);
      }
      return got;
    };
    // The member number is captured by value because a chunk may be written, and heard of, during
    // a later addMember() or finish(), when the loop has moved on.
    const auto s = writer.addMember(members[m].name, counted, [&, m](uint32_t bytes) {
      run.heard.push_back({m, bytes, std::this_thread::get_id()});
      heard += bytes;
      run.mostThreads = std::max(run.mostThreads, threadsOfThisProcess());
    });
    if (!s) {
      run.failedCall = m;
      run.message = s.error().message;
    }
  }
  if (!run.failedCall) {
    const auto s = writer.finish();
    if (s) return run;
    // One past the last member stands for finish(), which keeps failedCall comparable with member
    // numbers: a fault found that late still counts as later than each member's own call.
    run.failedCall = members.size();
    run.message = s.error().message;
  }
  // Asked before the extra calls below, so that it reflects the first failure alone.
  run.failedMember = writer.failedMember();
  const Bytes one = {1};
  // A failed writer must stay failed. The finish is tried only if the late member was refused, and
  // either call succeeding makes this false.
  run.laterCallsFail = !writer.addMember("LATE.DAT", sourceOf(one)) && !writer.finish();
  return run;
}

Outcome writeMembers(ArchiveOutput& out, const std::vector<Member>& members, int threads) {
  return writeMembers(out, members, threads,
                      [&members](std::size_t m) { return sourceOf(members[m].bytes); });
}

TEST(ArchiveWriterThreads, EveryCountWritesTheSameArchiveAndHeardTheSameChunks) {
  const std::vector<Member> members = manyMembers();
  MemoryOutput reference;
  // The run on one thread sets the standard; the loop then repeats that count too, which shows
  // that two runs of the same input agree.
  ASSERT_FALSE(writeMembers(reference, members, 1).failedCall);
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    MemoryOutput out;
    const Outcome run = writeMembers(out, members, threads);
    ASSERT_FALSE(run.failedCall) << run.message;
    EXPECT_TRUE(out.bytes() == reference.bytes());
    // Once per chunk, in order, on this thread.
    EXPECT_EQ(run.heard, chunksOf(members));
    // A few chunks a thread are read ahead, not a whole member or archive.
    EXPECT_LE(run.mostBytesAhead, uint64_t{4} * dcl::threadsFor(threads) * kChunkBytes);

    // Equality with the reference would also hold if both were wrong in the same way, so the
    // archive is read back and compared with the members that went in.
    MemoryInput input(out.bytes());
    auto dir = readArchiveDirectory(input, "MANY.ARC");
    ASSERT_TRUE(dir) << dir.error().message;
    ASSERT_EQ(dir->entries.size(), members.size());
    for (std::size_t m = 0; m < members.size(); ++m) {
      const ArchiveEntry& e = dir->entries[m];
      EXPECT_EQ(e.name.view(), members[m].name);
      EXPECT_EQ(dir->directories.at(e.directoryIndex).view(), members[m].directory);
      MemberReader reader(input, "MANY.ARC", e);
      Bytes got;
      MemberReader::Step step;
      // data() and size() describe the chunk just read, so they are copied before the next step.
      // The loop leaves on the end as well as on an error, and the check after it tells the two
      // apart.
      while ((step = reader.next()) == MemberReader::Step::kChunk) {
        got.insert(got.end(), reader.data(), reader.data() + reader.size());
      }
      EXPECT_EQ(step, MemberReader::Step::kEnd) << members[m].name << ": " << reader.error();
      EXPECT_TRUE(got == members[m].bytes) << members[m].name;
    }
  }
}

TEST(ArchiveWriterThreads, WorkForOneThreadStartsNone) {
  const std::vector<Member> many = manyMembers();
  const std::vector<Member> small = {{".", "SMALL.TXT", patternBytes(5000, 1)}};
  const std::vector<Member> empty = {{".", "EMPTY.TXT", {}}};
  struct Case {
    const char* what;
    int threads;
    const std::vector<Member>& members;
    bool startsThreads;
  } const cases[] = {
      {"one thread, many members", 1, many, false},
      {"three threads, one chunk", 3, small, false},
      {"every thread, one empty member", dcl::kAllHardwareThreads, empty, false},
      {"three threads, many members", 3, many, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so threads that the process already has do not count as started by
    // the writer.
    const std::size_t before = threadsOfThisProcess();
    MemoryOutput out;
    const Outcome run = writeMembers(out, c.members, c.threads);
    ASSERT_FALSE(run.failedCall) << run.message;
    // The peak is sampled inside the progress callback, so workers count only if they are alive
    // while a chunk is reported. The comparison is with `before`, not with 1.
    EXPECT_EQ(run.mostThreads > before, c.startsThreads) << run.mostThreads << " " << before;
  }
}

// Where each member's chunks lie in a good archive, to know whose chunk a limit cuts.
struct Layout {
  std::vector<uint32_t> memberStarts;
  std::vector<uint32_t> chunkEnds;  // in the order they were written
  uint32_t tablesStart = 0;
};

Layout layoutOf(const Bytes& archiveBytes) {
  MemoryInput input(archiveBytes);
  auto dir = readArchiveDirectory(input, "GOOD.ARC");
  EXPECT_TRUE(dir);
  Layout layout;
  layout.tablesStart = base::readLe32(archiveBytes.data());
  for (const ArchiveEntry& e : dir->entries) layout.memberStarts.push_back(e.firstChunkOffset);
  // Chunks lie back to back from the file header to the tables. Each step adds one chunk header
  // and the compressed length it states, so `at` is the end of one chunk and the start of the
  // next.
  for (uint32_t at = kHeaderBytes; at < layout.tablesStart;) {
    uint8_t raw[kChunkHeaderBytes];
    std::copy_n(archiveBytes.data() + at, kChunkHeaderBytes, raw);
    at += kChunkHeaderBytes + parseChunkHeader(raw).compressedLength;
    layout.chunkEnds.push_back(at);
  }
  return layout;
}

uint32_t secondChunk(const Layout& layout, std::size_t member) {
  // The search is for the first end strictly after the member's start, which is the end of its
  // first chunk and so the start of its second. The start itself equals the end of the previous
  // member's last chunk, so lower_bound() would stop one chunk early. The member needs at least
  // two chunks.
  return *std::upper_bound(layout.chunkEnds.begin(), layout.chunkEnds.end(),
                           layout.memberStarts[member]);
}

TEST(ArchiveWriterThreads, FailedWriteIsBlamedOnTheSameMemberAtEveryCount) {
  const std::vector<Member> members = manyMembers();
  MemoryOutput good;
  ASSERT_FALSE(writeMembers(good, members, 1).failedCall);
  const Layout layout = layoutOf(good.bytes());
  // Guards the walk in layoutOf(): a wrong step would give another number of chunks, and the
  // limits below would then cut in the wrong places.
  ASSERT_EQ(layout.chunkEnds.size(), chunksOf(members).size());

  // Limits are byte counts of the output. Member 9 ends where member 10 starts, so
  // memberStarts[10] - 1 refuses its final chunk for want of one byte. In the tables no member is
  // to blame, since the chunks are all written by then.
  struct Case {
    const char* what;
    std::size_t limit;
    std::optional<std::size_t> member;
  } const cases[] = {
      {"in the member of exactly one chunk", layout.memberStarts[2] + 100, 2},
      {"in the second chunk of a member", secondChunk(layout, 7) + 100, 7},
      {"at the last byte of a member of four chunks", layout.memberStarts[10] - 1, 9},
      {"in the last member", layout.memberStarts.back() + 1, members.size() - 1},
      {"in the tables", layout.tablesStart + 3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t whole = 0;  // chunks that fit below the limit
    while (whole < layout.chunkEnds.size() && layout.chunkEnds[whole] <= c.limit) ++whole;
    const std::vector<Heard> all = chunksOf(members);
    const std::vector<Heard> fitting(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(whole));
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      LimitedOutput out(c.limit);
      const Outcome run = writeMembers(out, members, threads);
      ASSERT_TRUE(run.failedCall);
      EXPECT_EQ(run.message, "cannot write the archive");
      EXPECT_EQ(run.failedMember, c.member);
      if (c.member) {
        // One thread finds the fault in the member's own call; more may find it later.
        EXPECT_GE(*run.failedCall, *c.member);
        if (threads == 1) {
          EXPECT_EQ(*run.failedCall, *c.member);
        }
      }
      EXPECT_TRUE(run.laterCallsFail);
      // Progress tells of chunks written, not of chunks read or compressed. It must stop at the
      // last one that fitted, even if more threads had already prepared later ones.
      EXPECT_EQ(run.heard, fitting);
    }
  }
}

TEST(ArchiveWriterThreads, FailedSourceIsReportedByItsOwnCallAtEveryCount) {
  const std::vector<Member> members = manyMembers();
  struct Case {
    const char* what;
    std::size_t member;
    int goodReads;
  } const cases[] = {
      {"at once", 3, 0},
      {"after its first chunk", 9, 1},
      {"of the last member", members.size() - 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      MemoryOutput out;
      const Outcome run = writeMembers(out, members, threads, [&](std::size_t m) -> MemberSource {
        if (m != c.member) return sourceOf(members[m].bytes);
        // Shared for the same reason as the position in sourceOf(): a copy of the callable must
        // not start counting afresh.
        auto reads = std::make_shared<int>(0);
        const MemberSource real = sourceOf(members[m].bytes);
        return [real, reads, &c](uint8_t* buffer, uint32_t capacity) -> base::Expected<uint32_t> {
          // The count is compared before it is raised, so goodReads 0 fails the first read and 1
          // lets one read through and fails the second.
          if ((*reads)++ >= c.goodReads) return base::Error{"the disc has a scratch"};
          return real(buffer, capacity);
        };
      });
      ASSERT_TRUE(run.failedCall);
      // Exact at each thread count, unlike a failed write: a source is read during its own
      // member's call, so its fault cannot surface later.
      EXPECT_EQ(*run.failedCall, c.member);
      EXPECT_EQ(run.message, "the disc has a scratch");
      EXPECT_EQ(run.failedMember, c.member);
      EXPECT_TRUE(run.laterCallsFail);
    }
  }
}

}  // namespace
