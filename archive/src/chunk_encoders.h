#pragma once

// The writer's chunks encoded on several threads. Every chunk is a DCL stream of its own, so any
// thread may encode any of them; the writer writes them out in the order it read them.
//
// The thread that hands the chunks in encodes too, whenever it has to wait for one. A worker
// thread starts only when more chunks wait than the idle workers and that thread take between
// them, so a count of one, or an archive of a single chunk, starts none.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dcl/implode.h"

namespace archive::detail {

struct Chunk {
  std::vector<uint8_t> bytes;  // the expanded bytes, room for a whole chunk
  uint32_t filled = 0;
  // The encoding's results.
  std::vector<uint8_t> packed;
  uint32_t crc32 = 0;
  std::exception_ptr failure;  // thrown while encoding; the writer's thread throws it on
  // Where it belongs, for the writer.
  std::size_t member = 0;
  bool firstOfMember = false;
  std::shared_ptr<const std::function<void(uint32_t)>> onChunk;

 private:
  friend class ChunkEncoders;
  bool encoded = false;  // under the encoders' lock
};

class ChunkEncoders {
 public:
  // `threads` counts the calling thread: at most threads - 1 workers are started.
  ChunkEncoders(dcl::LiteralMode mode, dcl::DictionarySize dictionary, int level, int threads);
  // Waits for the chunks being encoded; those still waiting are left as they are.
  ~ChunkEncoders();
  ChunkEncoders(const ChunkEncoders&) = delete;
  ChunkEncoders& operator=(const ChunkEncoders&) = delete;

  // The chunk stays where it is until waitFor() has returned for it.
  void submit(Chunk& chunk);
  bool isEncoded(const Chunk& chunk);
  // Returns once `chunk` is encoded; meanwhile the calling thread encodes chunks that wait.
  void waitFor(Chunk& chunk);

 private:
  class Encoder;
  void serve();
  // Encodes one chunk taken from the front of the queue, with the lock held on entry and exit.
  void encodeNext(std::unique_lock<std::mutex>& lock, std::unique_ptr<Encoder>& encoder);

  dcl::LiteralMode mode_;
  dcl::DictionarySize dictionary_;
  int level_;
  std::size_t mostWorkers_;

  std::mutex mutex_;
  std::condition_variable work_;     // workers: a chunk waits, or stop
  std::condition_variable encoded_;  // the caller: a chunk is encoded
  std::deque<Chunk*> waiting_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::unique_ptr<Encoder> callerEncoder_;
  std::vector<std::thread> workers_;
};

}  // namespace archive::detail
