#pragma once

// A few threads that run the tasks of one batch at a time, the calling thread taking the first:
// the encoder's blocks of a batch are independent, and a batch is short enough that starting
// threads for each would cost more than it saves.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dcl::detail {

class WorkerPool {
 public:
  // `helpers` threads besides the caller's.
  explicit WorkerPool(int helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task(0) to task(count - 1), at most helpers + 1 of them, task(0) on the calling thread;
  // returns once every one has, and throws again what the first one that failed threw.
  void run(int count, const std::function<void(int)>& task);

 private:
  void serve(int index);

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  uint64_t batch_ = 0;  // counts the batches handed out, so that a thread runs each once
  int count_ = 0;
  int running_ = 0;
  bool stopping_ = false;
  const std::function<void(int)>* task_ = nullptr;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace dcl::detail
