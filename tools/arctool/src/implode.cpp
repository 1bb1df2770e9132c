// implode: one DCL stream from a file or standard input.

#include "dcl/implode.h"

#include <cstdio>
#include <vector>

#include "codec_options.h"
#include "commands.h"
#include "progress.h"
#include "stream_ends.h"

namespace arctool {

// Pushes the input through the imploder in blocks of up to 65536 bytes; the compressed bytes come
// back through the callback, which writes them out.
int implode(const tools::Args& args) {
  CodecOptions opt;
  if (auto e = readCodecOptions(args, opt)) return tools::usageError(kTool, *e);
  if (args.positional.size() != 2) return tools::usageError(kTool, "implode needs IN and OUT");
  StreamEnds s;
  if (auto e = openStreams(args.positional[0], args.positional[1], s)) return failure(*e);
  // The callback sets this by reference, so it is declared before the imploder and outlives it.
  bool writeFailed = false;
  dcl::Imploder imploder(
      opt.mode, opt.dictionary,
      [&](const uint8_t* data, std::size_t n) {
        if (std::fwrite(data, 1, n, s.out) != n) writeFailed = true;
      },
      opt.level, opt.threads);
  Progress progress("implode", sizeOf(s.in));
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), s.in);
    // Zero means the end or an error; ferror after the loop tells which, before finish() could
    // complete a stream from partial input.
    if (n == 0) break;
    imploder.write(buffer.data(), n);
    progress.advance(n);
    if (writeFailed) return failure(s.outName + ": cannot write: " + systemError());
  }
  if (std::ferror(s.in)) return failure(s.inName + ": cannot read: " + systemError());
  imploder.finish();
  progress.finish();
  // Checked again because finish() may still hand output to the callback.
  if (writeFailed) return failure(s.outName + ": cannot write: " + systemError());
  if (auto e = finishStreams(s)) return failure(*e);
  return tools::kExitOk;
}

}  // namespace arctool
