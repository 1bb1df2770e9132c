#pragma once

// A few threads that take tasks in the order they are handed in. A task learns which of the
// threads runs it, so that it can use what that thread owns. A task must not throw: the caller
// hands its failure back itself.
//
// A thread is started only when a task finds none waiting, up to the most asked for: a short
// stream of a few blocks, such as one chunk of an archive, starts only as many.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dcl::detail {

class WorkerPool {
 public:
  using Task = std::function<void(int thread)>;

  explicit WorkerPool(int mostThreads);
  // Runs the tasks still waiting, then ends the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Task task);

 private:
  void serve(int thread);

  std::mutex mutex_;
  std::condition_variable waiting_;
  std::deque<Task> tasks_;
  int mostThreads_;
  int idle_ = 0;  // threads waiting for a task
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dcl::detail
