#pragma once

// A few threads that take tasks in the order they are handed in. A task learns which of the
// threads runs it, so that it can use what that thread owns. A task must not throw: the caller
// hands its failure back itself.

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

  explicit WorkerPool(int threads);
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
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dcl::detail
