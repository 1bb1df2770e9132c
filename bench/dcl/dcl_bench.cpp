// The DCL codec beside the references the project already uses, on real text and machine code
// read at run time (corpus.h): implode beside zlib's deflate at level 6 and beside the encoder
// as it was before compression levels; explode beside libdeflate's and zlib's inflate, in both
// literal modes, with all three dictionary sizes, on whole streams and on the 262144-byte chunks
// of a data archive. After the runs a table sets each figure against its goal.
//
// Run with --benchmark_repetitions=N (and --benchmark_enable_random_interleaving=true on a
// busy machine): the goals are then judged by the medians.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corpus.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "goal_reporter.h"
#include "previous_implode.h"

namespace {

using Bytes = std::vector<uint8_t>;
using dcl::DictionarySize;
using dcl::LiteralMode;

// The chunk variants cut a corpus into pieces of this size, each compressed as a stream of its
// own.
constexpr std::size_t kChunkBytes = 262144;
constexpr std::size_t kSmallBytes = std::size_t{1} << 20;
constexpr std::size_t kLargeBytes = std::size_t{32} << 20;

struct CorpusSpec {
  dclbench::CorpusKind kind;
  std::size_t size_bytes;
  // Becomes part of the benchmark names, by which printGoals finds the figures again.
  const char* name;
};
constexpr std::array<CorpusSpec, 4> kCorpora = {{
    {dclbench::CorpusKind::kText, kSmallBytes, "text-1M"},
    {dclbench::CorpusKind::kText, kLargeBytes, "text-32M"},
    {dclbench::CorpusKind::kMachineCode, kSmallBytes, "code-1M"},
    {dclbench::CorpusKind::kMachineCode, kLargeBytes, "code-32M"},
}};

// Asks the codec itself, with the same constant that BM_ImplodeThreads passes, so the count shown
// in the goals is the one threadsFor gives.
int hardwareThreads() {
  return dcl::threadsFor(dcl::kAllHardwareThreads);
}

constexpr std::array<LiteralMode, 2> kModes = {LiteralMode::kBinary, LiteralMode::kAscii};
constexpr std::array<DictionarySize, 3> kDictionaries = {
    DictionarySize::k1024, DictionarySize::k2048, DictionarySize::k4096};

const char* modeName(LiteralMode mode) {
  return mode == LiteralMode::kBinary ? "binary" : "ascii";
}
const char* framingName(bool chunks) {
  return chunks ? "chunks" : "whole";
}

// Corpora are read when a benchmark first needs them, so a filtered run reads only its own.
const Bytes& corpus(int which) {
  // Static, so the references handed out, and the pointers that pieces makes into the bytes, stay
  // valid until the program ends.
  static std::array<std::optional<Bytes>, kCorpora.size()> loaded;
  if (!loaded[which]) {
    loaded[which] = dclbench::loadCorpus(kCorpora[which].kind, kCorpora[which].size_bytes).bytes;
  }
  return *loaded[which];
}

// The input as one piece, or as an archive's chunks.
std::vector<std::pair<const uint8_t*, std::size_t>> pieces(const Bytes& data, bool chunks) {
  // The pairs point into data and own nothing, so data must outlive them. A corpus of 1 MiB gives
  // 4 chunks and one of 32 MiB gives 128; a size that is no multiple of the step would end with a
  // shorter piece. Empty data gives no piece, as the loop is never entered.
  std::vector<std::pair<const uint8_t*, std::size_t>> out;
  const std::size_t step = chunks ? kChunkBytes : data.size();
  for (std::size_t at = 0; at < data.size(); at += step) {
    out.emplace_back(data.data() + at, std::min(step, data.size() - at));
  }
  return out;
}

std::size_t totalSize(const std::vector<Bytes>& streams) {
  std::size_t n = 0;
  for (const Bytes& s : streams) n += s.size();
  return n;
}

// Default-level streams, made once for every benchmark that explodes them.
const std::vector<Bytes>& imploded(int which, LiteralMode mode, DictionarySize dictionary,
                                   bool chunks) {
  // The key holds everything that changes the streams. A std::map does not move its elements when
  // others are added, so references returned earlier stay valid.
  static std::map<std::tuple<int, LiteralMode, DictionarySize, bool>, std::vector<Bytes>> made;
  auto& streams = made[{which, mode, dictionary, chunks}];
  // A key seen for the first time comes with an empty vector, which is the sign that its streams
  // are still to be made.
  if (streams.empty()) {
    for (const auto& [data, size] : pieces(corpus(which), chunks)) {
      streams.push_back(dcl::implode(data, size, mode, dictionary));
    }
  }
  return streams;
}

const std::vector<Bytes>& deflated(int which, bool chunks) {
  static std::map<std::pair<int, bool>, std::vector<Bytes>> made;
  auto& streams = made[{which, chunks}];
  if (streams.empty()) {
    for (const auto& [data, size] : pieces(corpus(which), chunks)) {
      // compress2 reads the room available from out and leaves the length written in it. The
      // buffer therefore starts at the worst case and is cut to the real length afterwards.
      uLongf out = compressBound(size);
      Bytes z(out);
      if (compress2(z.data(), &out, data, size, 6) != Z_OK) std::abort();
      z.resize(out);
      streams.push_back(std::move(z));
    }
  }
  return streams;
}

// The installer's way of feeding explode: the compressed bytes in memory, pulled as asked, and
// the expanded bytes pushed into a buffer the size of the expected output.
struct StreamIo {
  // Moves forward with each read while inLeft shrinks by the same amount.
  const uint8_t* in;
  std::size_t inLeft;
  uint8_t* out;
  std::size_t outPos;
  // The room for this stream alone, not for the whole output buffer.
  std::size_t outCapacity;
};

unsigned readStream(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<StreamIo*>(param);
  // Asks for more than is left are cut to what is left, so at the end of the input the count
  // becomes 0. The count goes back both through size and as the return value.
  const unsigned n = static_cast<unsigned>(std::min<std::size_t>(*size, io->inLeft));
  std::memcpy(buffer, io->in, n);
  io->in += n;
  io->inLeft -= n;
  *size = n;
  return n;
}

void writeStream(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<StreamIo*>(param);
  // Bytes past the capacity are dropped, so outPos never exceeds outCapacity and the copy stays
  // within this stream's part of the output.
  const std::size_t n = std::min<std::size_t>(*size, io->outCapacity - io->outPos);
  std::memcpy(io->out + io->outPos, buffer, n);
  io->outPos += n;
}

// Explodes every stream into out, one after the other; false on any error or short output.
bool explodeAll(const std::vector<Bytes>& streams, Bytes& out, std::size_t pieceBytes) {
  // Static, so that it takes no stack and no allocation falls into the timed loop. All calls share
  // it, so only one may run at a time.
  alignas(8) static char work[dcl::kExplodeWorkAreaBytes];
  std::size_t at = 0;
  for (const Bytes& s : streams) {
    // The last chunk may be shorter than pieceBytes, so the expected size is capped by what
    // remains of out. For a whole stream pieceBytes is the full size and a single pass covers
    // everything.
    const std::size_t expect = std::min(pieceBytes, out.size() - at);
    StreamIo io{s.data(), s.size(), out.data() + at, 0, expect};
    if (dcl::explode(readStream, writeStream, work, &io) != dcl::kExplodeOk) return false;
    // A stream can end without an error and still be too short, which would put every later stream
    // in the wrong place.
    if (io.outPos != expect) return false;
    at += expect;
  }
  // Too few streams would leave the tail of out unwritten even though each one expanded well.
  return at == out.size();
}

void BM_Explode(benchmark::State& state, int which, LiteralMode mode, DictionarySize dictionary,
                bool chunks) {
  const Bytes& data = corpus(which);
  // The corpus and the streams are made here, before the loop, so that the timing covers decoding
  // alone.
  const std::vector<Bytes>& streams = imploded(which, mode, dictionary, chunks);
  const std::size_t piece = chunks ? kChunkBytes : data.size();
  Bytes out(data.size());
  // The result is compared with the input once, outside the timing. The loop below repeats the
  // same call on the same streams and does not look at its result.
  if (!explodeAll(streams, out, piece) || out != data) {
    state.SkipWithError("explode did not give the input back");
    return;
  }
  for (auto _ : state) {
    explodeAll(streams, out, piece);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts expanded bytes, as the other decoders here do, so speeds can be compared although the
  // compressed sizes differ.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // Compressed size over expanded size: 0.25 means that the streams take a quarter of the room.
  state.counters["ratio"] = static_cast<double>(totalSize(streams)) / data.size();
}

void BM_Libdeflate(benchmark::State& state, int which, bool chunks) {
  const Bytes& data = corpus(which);
  const std::vector<Bytes>& streams = deflated(which, chunks);
  const std::size_t piece = chunks ? kChunkBytes : data.size();
  // Made once, outside the timing. The deleter frees it on the early return as well.
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  Bytes out(data.size());
  for (auto _ : state) {
    std::size_t at = 0;
    for (const Bytes& s : streams) {
      // This is the exact size of the piece, not just a limit: with a null last argument
      // libdeflate reports an error unless the output fills the room completely.
      const std::size_t n = std::min(piece, data.size() - at);
      if (libdeflate_zlib_decompress(d.get(), s.data(), s.size(), out.data() + at, n, nullptr) !=
          LIBDEFLATE_SUCCESS) {
        state.SkipWithError("libdeflate failed");
        return;
      }
      at += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(totalSize(streams)) / data.size();
}

void BM_Inflate(benchmark::State& state, int which, bool chunks) {
  const Bytes& data = corpus(which);
  const std::vector<Bytes>& streams = deflated(which, chunks);
  const std::size_t piece = chunks ? kChunkBytes : data.size();
  Bytes out(data.size());
  for (auto _ : state) {
    std::size_t at = 0;
    for (const Bytes& s : streams) {
      // Goes in as the room for this piece and comes back as the number of bytes written, which
      // then moves at forward.
      uLongf n = std::min(piece, data.size() - at);
      if (uncompress(out.data() + at, &n, s.data(), s.size()) != Z_OK) {
        state.SkipWithError("inflate failed");
        return;
      }
      at += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Sizes of whole streams and of chunks, taken once outside the timing.
template <class Encode>
void sizeCounters(benchmark::State& state, const Bytes& data, Encode encode) {
  std::size_t chunks = 0;
  // Only the chunks are encoded here. The size of the whole stream is already known from the timed
  // loop, whose last result gives the compressed counter.
  for (const auto& [p, n] : pieces(data, true)) chunks += encode(p, n).size();
  state.counters["chunks"] = static_cast<double>(chunks);
}

void BM_Implode(benchmark::State& state, int which, LiteralMode mode, int level) {
  const Bytes& data = corpus(which);
  // The level varies but the dictionary stays at 4096, as in BM_Previous, so that the two encoders
  // are compared on equal terms.
  auto encode = [&](const uint8_t* p, std::size_t n) {
    return dcl::implode(p, n, mode, DictionarySize::k4096, level);
  };
  Bytes packed;
  for (auto _ : state) {
    // The last result is kept, because the size and the check after the loop are taken from it.
    packed = encode(data.data(), data.size());
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["compressed"] = static_cast<double>(packed.size());
  // Every level's output must expand to the input, byte for byte.
  Bytes out(data.size());
  // explodeAll takes a list of streams, so the whole stream is passed as a list of one. The
  // counter is 1 or 0, which printGoals sets against a goal of 1.0.
  state.counters["expands"] = explodeAll({packed}, out, data.size()) && out == data ? 1 : 0;
  // printGoals compares chunk sizes at the default level only, so the other levels are spared a
  // second encoding of the corpus.
  if (level == dcl::kDefaultLevel) sizeCounters(state, data, encode);
}

// The default level on every hardware thread, timed by the clock on the wall: the threads' CPU
// time together is no shorter than one thread's.
void BM_ImplodeThreads(benchmark::State& state, int which, LiteralMode mode) {
  const Bytes& data = corpus(which);
  Bytes packed;
  for (auto _ : state) {
    packed = dcl::implode(data.data(), data.size(), mode, DictionarySize::k4096, dcl::kDefaultLevel,
                          dcl::kAllHardwareThreads);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["compressed"] = static_cast<double>(packed.size());
  state.counters["threads"] = static_cast<double>(hardwareThreads());
  // The same stream as one thread's, byte for byte.
  state.counters["same"] =
      packed == dcl::implode(data.data(), data.size(), mode, DictionarySize::k4096) ? 1 : 0;
}

// Gives its counters the same names as BM_Implode, since printGoals divides the one's figures by
// the other's.
void BM_Previous(benchmark::State& state, int which, LiteralMode mode) {
  const Bytes& data = corpus(which);
  auto encode = [&](const uint8_t* p, std::size_t n) {
    return dclbench::previous::implode(p, n, mode, DictionarySize::k4096);
  };
  Bytes packed;
  for (auto _ : state) {
    packed = encode(data.data(), data.size());
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["compressed"] = static_cast<double>(packed.size());
  sizeCounters(state, data, encode);
}

void BM_Deflate(benchmark::State& state, int which) {
  const Bytes& data = corpus(which);
  // Sized for the worst case and allocated before the timing, so the loop measures compression and
  // not the allocation of this buffer.
  Bytes z(compressBound(data.size()));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 overwrites size with the compressed length. Without this line the second iteration
    // would be offered only as much room as the first result took.
    size = z.size();
    if (compress2(z.data(), &size, data.data(), data.size(), 6) != Z_OK) {
      state.SkipWithError("deflate failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["compressed"] = static_cast<double>(size);
}

// The functions from here to inflateName build the names for both registerAll and printGoals, so a
// change of pattern reaches both. An example is Implode/text-1M/binary/level3.
std::string implodeName(int which, LiteralMode mode, int level) {
  return std::string("Implode/") + kCorpora[which].name + "/" + modeName(mode) + "/level" +
         std::to_string(level);
}
std::string implodeThreadsName(int which, LiteralMode mode) {
  return implodeName(which, mode, dcl::kDefaultLevel) + "/threads";
}
std::string previousName(int which, LiteralMode mode) {
  return std::string("Previous/") + kCorpora[which].name + "/" + modeName(mode);
}
std::string deflateName(int which) {
  return std::string("Deflate/") + kCorpora[which].name;
}
std::string explodeName(int which, LiteralMode mode, DictionarySize dictionary, bool chunks) {
  return std::string("Explode/") + kCorpora[which].name + "/" + modeName(mode) + "/" +
         std::to_string(static_cast<unsigned>(dictionary)) + "/" + framingName(chunks);
}
std::string libdeflateName(int which, bool chunks) {
  return std::string("Libdeflate/") + kCorpora[which].name + "/" + framingName(chunks);
}
std::string inflateName(int which, bool chunks) {
  return std::string("Inflate/") + kCorpora[which].name + "/" + framingName(chunks);
}

// Used both to choose the levels to register and to choose the corpora whose levels are judged.
// The two must agree, or printGoals would ask for runs that were never registered.
bool isSmall(int which) {
  return kCorpora[which].size_bytes == kSmallBytes;
}

void registerAll() {
  for (int which = 0; which < static_cast<int>(kCorpora.size()); ++which) {
    for (LiteralMode mode : kModes) {
      // All levels on the small corpora; the default on the large ones as well.
      for (int level = dcl::kFastestLevel; level <= dcl::kBestLevel; ++level) {
        if (!isSmall(which) && level != dcl::kDefaultLevel) continue;
        benchmark::RegisterBenchmark(implodeName(which, mode, level).c_str(), BM_Implode, which,
                                     mode, level)
            ->Unit(benchmark::kMillisecond);
      }
      // UseRealTime bases the rate on elapsed time. It also lengthens the benchmark's name, which
      // printGoals has to allow for when it looks up the figure.
      benchmark::RegisterBenchmark(implodeThreadsName(which, mode).c_str(), BM_ImplodeThreads,
                                   which, mode)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(previousName(which, mode).c_str(), BM_Previous, which, mode)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(deflateName(which).c_str(), BM_Deflate, which)
        ->Unit(benchmark::kMillisecond);
    for (bool chunks : {false, true}) {
      for (LiteralMode mode : kModes) {
        for (DictionarySize dictionary : kDictionaries) {
          benchmark::RegisterBenchmark(explodeName(which, mode, dictionary, chunks).c_str(),
                                       BM_Explode, which, mode, dictionary, chunks);
        }
      }
      benchmark::RegisterBenchmark(libdeflateName(which, chunks).c_str(), BM_Libdeflate, which,
                                   chunks);
      benchmark::RegisterBenchmark(inflateName(which, chunks).c_str(), BM_Inflate, which, chunks);
    }
  }
}

void printGoals(const dclbench::GoalReporter& r) {
  // The rate of a over the rate of b, so 1.5 means that a is half as fast again. Both must have
  // run on the same corpus.
  auto speed = [&](const std::string& a, const std::string& b) {
    return r.figure(a, "bytes_per_second") / r.figure(b, "bytes_per_second");
  };
  // Here a smaller ratio is better: 900000 bytes against 1000000 give 0.9. The size goals
  // therefore pass false as the last argument of printGoal, where the speed goals pass true.
  auto size = [&](const std::string& a, const std::string& ca, const std::string& b,
                  const std::string& cb) { return r.figure(a, ca) / r.figure(b, cb); };
  const int level = dcl::kDefaultLevel;

  dclbench::GoalReporter::printHeading("implode, default level " + std::to_string(level) +
                                       ", dictionary 4096");
  for (int which = 0; which < static_cast<int>(kCorpora.size()); ++which) {
    for (LiteralMode mode : kModes) {
      const std::string name = implodeName(which, mode, level);
      const std::string what = std::string(kCorpora[which].name) + " " + modeName(mode);
      dclbench::GoalReporter::printGoal(what + ": speed vs zlib -6",
                                        speed(name, deflateName(which)), 1.0, true);
      // Google Benchmark names a run timed by the wall clock so.
      const std::string threaded = implodeThreadsName(which, mode) + "/real_time";
      dclbench::GoalReporter::printGoal(
          what + ": speed vs zlib -6, " + std::to_string(hardwareThreads()) + " threads",
          speed(threaded, deflateName(which)), 1.0, true);
      dclbench::GoalReporter::printGoal(
          what + ": " + std::to_string(hardwareThreads()) + " threads, same stream as one",
          r.figure(threaded, "same"), 1.0, true);
      dclbench::GoalReporter::printGoal(
          what + ": size vs previous encoder, whole",
          size(name, "compressed", previousName(which, mode), "compressed"), 1.0, false);
      dclbench::GoalReporter::printGoal(what + ": size vs previous encoder, chunks",
                                        size(name, "chunks", previousName(which, mode), "chunks"),
                                        1.0, false);
    }
  }

  dclbench::GoalReporter::printHeading("implode levels 1 to 9 (1 = expands byte for byte)");
  for (int which = 0; which < static_cast<int>(kCorpora.size()); ++which) {
    // The large corpora were run at the default level only, so there is nothing to compare between
    // levels.
    if (!isSmall(which)) continue;
    for (LiteralMode mode : kModes) {
      const std::string what = std::string(kCorpora[which].name) + " " + modeName(mode);
      // Infinity lets the first real figure replace it, whatever its size.
      double smallestOther = std::numeric_limits<double>::infinity();
      for (int l = dcl::kFastestLevel; l <= dcl::kBestLevel; ++l) {
        const std::string name = implodeName(which, mode, l);
        dclbench::GoalReporter::printGoal(what + " level " + std::to_string(l) + ": expands",
                                          r.figure(name, "expands"), 1.0, true);
        if (l != dcl::kBestLevel) {
          const double s = r.figure(name, "compressed");
          // A level whose figure is NaN takes no part in the minimum.
          if (!std::isnan(s)) smallestOther = std::min(smallestOther, s);
        }
      }
      // At most 1.0 when the best level's stream is no larger than the smallest of the others:
      // 300000 bytes against 310000 give about 0.97.
      dclbench::GoalReporter::printGoal(
          what + " level 9: size vs smallest other level",
          r.figure(implodeName(which, mode, dcl::kBestLevel), "compressed") / smallestOther, 1.0,
          false);
    }
  }

  dclbench::GoalReporter::printHeading("explode speed vs libdeflate");
  for (int which = 0; which < static_cast<int>(kCorpora.size()); ++which) {
    for (bool chunks : {false, true}) {
      for (LiteralMode mode : kModes) {
        for (DictionarySize dictionary : kDictionaries) {
          const std::string what = std::string(kCorpora[which].name) + " " + modeName(mode) + " " +
                                   std::to_string(static_cast<unsigned>(dictionary)) + " " +
                                   framingName(chunks);
          // Libdeflate's streams have neither literal modes nor these dictionary sizes, so one of
          // its figures serves six explode figures of the same corpus and framing. A ratio of 0.7
          // means that explode reaches 70 percent of its speed.
          dclbench::GoalReporter::printGoal(
              what,
              speed(explodeName(which, mode, dictionary, chunks), libdeflateName(which, chunks)),
              0.7, true);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registering only builds names and stores arguments; no corpus is read until a benchmark runs.
  registerAll();
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it knows out of argv, so whatever is left is a mistake, and the
  // program stops before the long work begins.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dclbench::GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Works from the figures held by the reporter, so it has to come after the run.
  printGoals(reporter);
  benchmark::Shutdown();
  return 0;
}
