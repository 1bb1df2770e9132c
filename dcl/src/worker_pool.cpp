#include "worker_pool.h"

namespace dcl::detail {

WorkerPool::WorkerPool(int mostThreads) : mostThreads_(mostThreads) {
  threads_.reserve(static_cast<std::size_t>(mostThreads));
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  waiting_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::submit(Task task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
  const int thread = static_cast<int>(threads_.size());
  if (static_cast<int>(tasks_.size()) > idle_ && thread < mostThreads_) {
    try {
      threads_.emplace_back([this, thread] { serve(thread); });
      return;
    } catch (...) {
      // With no thread at all the task would wait for ever: the caller hears instead. One that
      // is running takes it in its turn.
      if (threads_.empty()) {
        tasks_.pop_back();
        throw;
      }
    }
  }
  waiting_.notify_one();
}

void WorkerPool::serve(int thread) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    waiting_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task(thread);
    lock.lock();
  }
}

}  // namespace dcl::detail
