// Throughput of explode beside zlib's inflate, and size and throughput of implode beside
// deflate (level 6), on text, machine code and incompressible bytes, each cut into the
// 262,144-byte chunks of a data archive and compressed chunk by chunk.
//
// After the runs a table sets each figure against its goal. The machine code is read at run
// time from a system binary (nothing of it is kept in the tree); the other inputs are made here
// from fixed seeds, so every run sees the same bytes.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dcl/explode.h"
#include "dcl/implode.h"

namespace {

constexpr std::size_t kChunkBytes = 262144;
constexpr std::size_t kInputBytes = 4 * kChunkBytes;

using Bytes = std::vector<uint8_t>;

uint64_t splitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// English-like prose: sentences of words drawn from a fixed list of common words, with
// capitals, commas, full stops and paragraphs.
Bytes makeText() {
  static const char* const kWords[] = {
      "the",      "of",        "and",      "to",      "in",      "is",     "you",       "that",
      "it",       "he",        "was",      "for",     "on",      "are",    "as",        "with",
      "his",      "they",      "at",       "be",      "this",    "have",   "from",      "or",
      "one",      "had",       "by",       "word",    "but",     "not",    "what",      "all",
      "were",     "we",        "when",     "your",    "can",     "said",   "there",     "use",
      "an",       "each",      "which",    "she",     "do",      "how",    "their",     "if",
      "will",     "up",        "other",    "about",   "out",     "many",   "then",      "them",
      "these",    "so",        "some",     "her",     "would",   "make",   "like",      "him",
      "into",     "time",      "has",      "look",    "two",     "more",   "write",     "go",
      "see",      "number",    "no",       "way",     "could",   "people", "my",        "than",
      "first",    "water",     "been",     "call",    "who",     "oil",    "its",       "now",
      "find",     "long",      "down",     "day",     "did",     "get",    "come",      "made",
      "may",      "part",      "over",     "new",     "sound",   "take",   "only",      "little",
      "work",     "know",      "place",    "year",    "live",    "me",     "back",      "give",
      "most",     "very",      "after",    "thing",   "our",     "just",   "name",      "good",
      "sentence", "man",       "think",    "say",     "great",   "where",  "help",      "through",
      "much",     "before",    "line",     "right",   "too",     "mean",   "old",       "any",
      "same",     "tell",      "boy",      "follow",  "came",    "want",   "show",      "also",
      "around",   "form",      "three",    "small",   "set",     "put",    "end",       "does",
      "another",  "well",      "large",    "must",    "big",     "even",   "such",      "because",
      "turn",     "here",      "why",      "ask",     "went",    "men",    "read",      "need",
      "land",     "different", "home",     "us",      "move",    "try",    "kind",      "hand",
      "picture",  "again",     "change",   "off",     "play",    "spell",  "air",       "away",
      "animal",   "house",     "point",    "page",    "letter",  "mother", "answer",    "found",
      "study",    "still",     "learn",    "should",  "America", "world",  "high",      "every",
      "near",     "add",       "food",     "between", "own",     "below",  "country",   "plant",
      "last",     "school",    "father",   "keep",    "tree",    "never",  "start",     "city",
      "earth",    "eye",       "light",    "thought", "head",    "under",  "story",     "saw",
      "left",     "few",       "while",    "along",   "might",   "close",  "something", "seem",
      "next",     "hard",      "open",     "example", "begin",   "life",   "always",    "those",
      "both",     "paper",     "together", "got",     "group",   "often",  "run",       "important",
      "until",    "children",  "side",     "feet",    "car",     "mile",   "night",     "walk"};
  constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
  uint64_t seed = 1996;
  std::string text;
  while (text.size() < kInputBytes) {
    const int words = 4 + static_cast<int>(splitMix(seed) % 14);
    for (int w = 0; w < words; ++w) {
      std::string word = kWords[splitMix(seed) % kWordCount];
      if (w == 0) word[0] = static_cast<char>(std::toupper(word[0]));
      text += word;
      if (w + 1 < words) text += splitMix(seed) % 9 == 0 ? ", " : " ";
    }
    text += splitMix(seed) % 6 == 0 ? ".\r\n\r\n" : ". ";
  }
  text.resize(kInputBytes);
  return Bytes(text.begin(), text.end());
}

// A program's bytes: the first readable of a few binaries every build machine has.
Bytes makeMachineCode() {
  for (const char* path : {"/usr/bin/cmake", "/usr/bin/ctest", "/proc/self/exe"}) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= kInputBytes) {
      // Past the headers and symbol tables, into the code.
      const std::size_t start = std::min(bytes.size() - kInputBytes, bytes.size() / 4);
      return Bytes(bytes.begin() + start, bytes.begin() + start + kInputBytes);
    }
  }
  std::fprintf(stderr, "dcl_bench: no binary of at least %zu bytes found\n", kInputBytes);
  std::exit(1);
}

Bytes makeIncompressible() {
  uint64_t seed = 0x7A21;
  Bytes bytes(kInputBytes);
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const uint64_t v = splitMix(seed);
    std::memcpy(bytes.data() + i, &v, 8);
  }
  return bytes;
}

const Bytes& input(int which) {
  static const Bytes inputs[] = {makeText(), makeMachineCode(), makeIncompressible()};
  return inputs[which];
}
const char* const kInputNames[] = {"text", "code", "random"};

std::vector<Bytes> chunksOf(const Bytes& data) {
  std::vector<Bytes> chunks;
  for (std::size_t at = 0; at < data.size(); at += kChunkBytes) {
    const std::size_t n = std::min(kChunkBytes, data.size() - at);
    chunks.emplace_back(data.begin() + at, data.begin() + at + n);
  }
  return chunks;
}

std::vector<Bytes> implodeChunks(const Bytes& data, dcl::LiteralMode mode) {
  std::vector<Bytes> out;
  for (const Bytes& chunk : chunksOf(data)) {
    out.push_back(dcl::implode(chunk.data(), chunk.size(), mode, dcl::DictionarySize::k4096));
  }
  return out;
}

std::vector<Bytes> deflateChunks(const Bytes& data) {
  std::vector<Bytes> out;
  for (const Bytes& chunk : chunksOf(data)) {
    uLongf size = compressBound(chunk.size());
    Bytes z(size);
    if (compress2(z.data(), &size, chunk.data(), chunk.size(), 6) != Z_OK) std::abort();
    z.resize(size);
    out.push_back(std::move(z));
  }
  return out;
}

std::size_t totalSize(const std::vector<Bytes>& chunks) {
  std::size_t n = 0;
  for (const Bytes& c : chunks) n += c.size();
  return n;
}

// The installer's way of feeding explode: the whole chunk in memory, the output buffer sized
// to the chunk.
struct ChunkIo {
  const uint8_t* in;
  std::size_t inLeft;
  uint8_t* out;
  std::size_t outPos;
  std::size_t outCapacity;
};

unsigned readChunk(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<ChunkIo*>(param);
  const unsigned n = static_cast<unsigned>(std::min<std::size_t>(*size, io->inLeft));
  std::memcpy(buffer, io->in, n);
  io->in += n;
  io->inLeft -= n;
  *size = n;
  return n;
}

void writeChunk(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<ChunkIo*>(param);
  const std::size_t n = std::min<std::size_t>(*size, io->outCapacity - io->outPos);
  std::memcpy(io->out + io->outPos, buffer, n);
  io->outPos += n;
}

void BM_Explode(benchmark::State& state, int which, dcl::LiteralMode mode) {
  const Bytes& data = input(which);
  const std::vector<Bytes> chunks = implodeChunks(data, mode);
  Bytes out(kChunkBytes);
  alignas(8) static char work[dcl::kExplodeWorkAreaBytes];
  for (auto _ : state) {
    for (const Bytes& c : chunks) {
      ChunkIo io{c.data(), c.size(), out.data(), 0, out.size()};
      if (dcl::explode(readChunk, writeChunk, work, &io) != dcl::kExplodeOk) {
        state.SkipWithError("explode failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(totalSize(chunks)) / data.size();
}

void BM_Inflate(benchmark::State& state, int which) {
  const Bytes& data = input(which);
  const std::vector<Bytes> chunks = deflateChunks(data);
  Bytes out(kChunkBytes);
  for (auto _ : state) {
    for (const Bytes& c : chunks) {
      uLongf size = out.size();
      if (uncompress(out.data(), &size, c.data(), c.size()) != Z_OK) {
        state.SkipWithError("inflate failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(totalSize(chunks)) / data.size();
}

void BM_Implode(benchmark::State& state, int which) {
  const Bytes& data = input(which);
  std::size_t compressed = 0;
  for (auto _ : state) {
    compressed = totalSize(implodeChunks(data, dcl::LiteralMode::kBinary));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["compressed"] = static_cast<double>(compressed);
}

void BM_Deflate(benchmark::State& state, int which) {
  const Bytes& data = input(which);
  std::size_t compressed = 0;
  for (auto _ : state) compressed = totalSize(deflateChunks(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["compressed"] = static_cast<double>(compressed);
}

// Keeps every run's figures so that the goals can be checked after the table.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double bytesPerSecond = 0;
    double compressed = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Figures& f = figures_[run.benchmark_name()];
      const auto speed = run.counters.find("bytes_per_second");
      if (speed != run.counters.end()) f.bytesPerSecond = speed->second;
      const auto size = run.counters.find("compressed");
      if (size != run.counters.end()) f.compressed = size->second;
    }
  }

  void printGoals() const {
    std::printf("\n%-44s %10s %8s  %s\n", "goal", "measured", "target", "");
    check("explode/text/binary vs inflate/text", speed("Explode/text/binary", "Inflate/text"), 1.0,
          true);
    check("explode/text/ascii vs inflate/text", speed("Explode/text/ascii", "Inflate/text"), 1.0,
          true);
    check("explode/code/binary vs inflate/code", speed("Explode/code/binary", "Inflate/code"), 1.0,
          true);
    check("explode/code/ascii vs inflate/code", speed("Explode/code/ascii", "Inflate/code"), 1.0,
          true);
    check("explode/random/binary vs explode/text/binary",
          speed("Explode/random/binary", "Explode/text/binary"), 0.9, true);
    check("implode/text size vs deflate/text", size("Implode/text", "Deflate/text"), 1.20, false);
    check("implode/code size vs deflate/code", size("Implode/code", "Deflate/code"), 1.08, false);
    check("implode/text speed vs deflate/text", speed("Implode/text", "Deflate/text"), 0.8, true);
    check("implode/code speed vs deflate/code", speed("Implode/code", "Deflate/code"), 0.8, true);
  }

 private:
  double speed(const std::string& a, const std::string& b) const {
    return at(a).bytesPerSecond / at(b).bytesPerSecond;
  }
  double size(const std::string& a, const std::string& b) const {
    return at(a).compressed / at(b).compressed;
  }
  Figures at(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? Figures{} : it->second;
  }
  static void check(const char* what, double ratio, double target, bool atLeast) {
    const bool met = atLeast ? ratio >= target : ratio <= target;
    std::printf("%-44s %10.3f %s%6.2f  %s\n", what, ratio, atLeast ? ">=" : "<=", target,
                met ? "met" : "MISSED");
  }

  std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int which = 0; which < 3; ++which) {
    const std::string name = kInputNames[which];
    benchmark::RegisterBenchmark(("Explode/" + name + "/binary").c_str(), BM_Explode, which,
                                 dcl::LiteralMode::kBinary);
    benchmark::RegisterBenchmark(("Explode/" + name + "/ascii").c_str(), BM_Explode, which,
                                 dcl::LiteralMode::kAscii);
    benchmark::RegisterBenchmark(("Inflate/" + name).c_str(), BM_Inflate, which);
    benchmark::RegisterBenchmark(("Implode/" + name).c_str(), BM_Implode, which)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Deflate/" + name).c_str(), BM_Deflate, which)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printGoals();
  benchmark::Shutdown();
  return 0;
}
