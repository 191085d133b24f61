// Threads on std::thread, with the priority raised through the scheduler where allowed.
#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {
// Shared between the handle and the running thread, so that a thread left running
// after a timed-out join still has its bookkeeping.
struct ThreadShared {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

// Raises the calling thread above normal priority when the system lets it.
void RaisePriority() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  for (int nice : {-10, -5, -1}) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return;
  }
}
}  // namespace

struct PlatformThread {
  std::thread thread;
  std::shared_ptr<ThreadShared> shared;
};

PlatformThread* StartThread(void (*entry)(void* argument), void* argument) {
  auto* handle = new (std::nothrow) PlatformThread;
  if (!handle) return nullptr;
  try {
    handle->shared = std::make_shared<ThreadShared>();
    handle->thread = std::thread([entry, argument, shared = handle->shared] {
      RaisePriority();
      entry(argument);
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->done = true;
      shared->ended.notify_all();
    });
  } catch (...) {
    delete handle;
    return nullptr;
  }
  return handle;
}

bool JoinThread(PlatformThread* thread, uint32_t timeoutMs) {
  if (!thread) return true;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(thread->shared->mutex);
    ended = thread->shared->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [&] { return thread->shared->done; });
  }
  if (ended) {
    thread->thread.join();
  } else {
    thread->thread.detach();
  }
  delete thread;
  return ended;
}

void SleepMilliseconds(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
