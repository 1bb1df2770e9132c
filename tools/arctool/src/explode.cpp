// explode: one DCL stream expanded, through the decoder's pull and push callbacks.

#include "dcl/explode.h"

#include <cstdio>

#include "commands.h"
#include "progress.h"
#include "stream_ends.h"

namespace arctool {

namespace {

// What the two callbacks share with explode() through the decoder's void pointer. They record I/O
// failures as flags, which explode() reads once the decoder has returned.
struct ExplodeIo {
  StreamEnds* ends;
  Progress* progress;
  bool readFailed = false;
  bool writeFailed = false;
};

// size carries the room in the buffer on entry and the count read on return. A read error also
// yields a short count or 0, so readFailed is what tells it from the end of the input.
unsigned readStream(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<ExplodeIo*>(param);
  const std::size_t n = std::fread(buffer, 1, *size, io->ends->in);
  if (n < *size && std::ferror(io->ends->in)) io->readFailed = true;
  io->progress->advance(n);
  *size = static_cast<unsigned>(n);
  return *size;
}

// There is no result to return, so a short write is only noted here and does not stop the decoder.
void writeStream(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<ExplodeIo*>(param);
  if (std::fwrite(buffer, 1, *size, io->ends->out) != *size) io->writeFailed = true;
}

}  // namespace

int explode(const tools::Args& args) {
  if (args.positional.size() != 2) return tools::usageError(kTool, "explode needs IN and OUT");
  StreamEnds s;
  if (auto e = openStreams(args.positional[0], args.positional[1], s)) return failure(*e);
  Progress progress("explode", sizeOf(s.in));
  ExplodeIo io{&s, &progress};
  // Static storage keeps the work area off the stack, but all calls share it, so two must not run
  // at once.
  alignas(8) static char work[dcl::kExplodeWorkAreaBytes];
  const int result = dcl::explode(readStream, writeStream, work, &io);
  progress.finish();
  // Tested before the decoder's result: a failed read looks to the decoder like input that ends
  // early, and its message would hide the real cause.
  if (io.readFailed) return failure(s.inName + ": cannot read: " + systemError());
  if (io.writeFailed) return failure(s.outName + ": cannot write: " + systemError());
  if (result != dcl::kExplodeOk) {
    return failure(s.inName + ": " + dcl::explodeResultText(result));
  }
  if (auto e = finishStreams(s)) return failure(*e);
  return tools::kExitOk;
}

}  // namespace arctool
