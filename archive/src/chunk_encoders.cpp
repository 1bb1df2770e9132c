/*
 * Turns filled chunks into DCL streams, on worker threads and on the thread that hands them in.
 * submit() queues a pointer; serve() on a worker or waitFor() on the caller takes the oldest one
 * through encodeNext(), which encodes with the lock released and marks the chunk with it held
 * again. One mutex guards the queue, the idle count, the stop flag and these marks, while a
 * chunk's bytes and results belong to the thread encoding it.
 */
#include "chunk_encoders.h"

#include <span>
#include <system_error>

#include "archive/format.h"

namespace archive::detail {

// One thread's encoder, kept for all the chunks that thread encodes: its tables are made once.
class ChunkEncoders::Encoder {
 public:
  Encoder(dcl::LiteralMode mode, dcl::DictionarySize dictionary, int level)
      : imploder_(
            mode, dictionary,
            [this](const uint8_t* bytes, std::size_t n) {
              // The imploder outlives each chunk, so its output goes through packed_, which
              // encode() points at the current one.
              packed_->insert(packed_->end(), bytes, bytes + n);
            },
            level, 1) {}

  void encode(Chunk& chunk) {
    chunk.packed.clear();
    packed_ = &chunk.packed;
    imploder_.write(chunk.bytes.data(), chunk.filled);
    imploder_.finish();
    imploder_.reset();
    chunk.crc32 = chunkCrc32(std::span<const uint8_t>(chunk.bytes.data(), chunk.filled));
  }

 private:
  std::vector<uint8_t>* packed_ = nullptr;
  dcl::Imploder imploder_;
};

ChunkEncoders::ChunkEncoders(dcl::LiteralMode mode, dcl::DictionarySize dictionary, int level,
                             int threads)
    : mode_(mode),
      dictionary_(dictionary),
      level_(level),
      mostWorkers_(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0) {
  workers_.reserve(mostWorkers_);
}

ChunkEncoders::~ChunkEncoders() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ChunkEncoders::submit(Chunk& chunk) {
  std::lock_guard<std::mutex> lock(mutex_);
  chunk.encoded = false;
  chunk.failure = nullptr;
  waiting_.push_back(&chunk);
  // The 1 stands for the caller: a first waiting chunk starts no thread (1 > 0 + 1 is false), a
  // second with no idle worker does.
  if (waiting_.size() > idle_ + 1 && workers_.size() < mostWorkers_) {
    try {
      workers_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // The machine gives no more threads: those running and the caller share the chunks.
      mostWorkers_ = workers_.size();
    }
  }
  work_.notify_one();
}

bool ChunkEncoders::isEncoded(const Chunk& chunk) {
  std::lock_guard<std::mutex> lock(mutex_);
  return chunk.encoded;
}

void ChunkEncoders::waitFor(Chunk& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!chunk.encoded) {
    if (!waiting_.empty()) {
      encodeNext(lock, callerEncoder_);
    } else {
      // An empty queue means another thread has already taken this chunk, so its notice is still
      // to come.
      encoded_.wait(lock);
    }
  }
}

void ChunkEncoders::serve() {
  std::unique_ptr<Encoder> encoder;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (stopping_) return;
    encodeNext(lock, encoder);
  }
}

void ChunkEncoders::encodeNext(std::unique_lock<std::mutex>& lock,
                               std::unique_ptr<Encoder>& encoder) {
  Chunk& chunk = *waiting_.front();
  waiting_.pop_front();
  lock.unlock();
  try {
    if (!encoder) encoder = std::make_unique<Encoder>(mode_, dictionary_, level_);
    encoder->encode(chunk);
  } catch (...) {
    chunk.failure = std::current_exception();
    encoder.reset();  // it may be mid-stream: the next chunk gets a new one
  }
  lock.lock();
  // Set under the lock, so that the results written without it are visible to whoever then reads
  // the mark.
  chunk.encoded = true;
  encoded_.notify_all();
}

}  // namespace archive::detail
