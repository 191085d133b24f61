// Threads on POSIX threads, with the priority raised through the scheduler where allowed.
// No exceptions on any path: every failure is a return value.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <initializer_list>
#include <new>

struct PlatformThread {
  pthread_t thread;
  pthread_mutex_t mutex;
  pthread_cond_t ended;  // waits on the monotonic clock
  bool done;             // under mutex: entry has returned
  // The handle and the running thread each hold the record; the last to let go frees it,
  // so that a thread left running after a timed-out join still has its bookkeeping.
  std::atomic<int> holders;
  void (*entry)(void* argument);
  void* argument;
};

namespace {
// Raises the calling thread above normal priority when the system lets it.
void RaisePriority() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  for (int nice : {-10, -5, -1}) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return;
  }
}

void LetGo(PlatformThread* thread) {
  if (thread->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  pthread_cond_destroy(&thread->ended);
  pthread_mutex_destroy(&thread->mutex);
  delete thread;
}

void* RunThread(void* record) {
  auto* thread = static_cast<PlatformThread*>(record);
  RaisePriority();
  thread->entry(thread->argument);
  pthread_mutex_lock(&thread->mutex);
  thread->done = true;
  pthread_cond_broadcast(&thread->ended);
  pthread_mutex_unlock(&thread->mutex);
  LetGo(thread);
  return nullptr;
}
}  // namespace

PlatformThread* StartThread(void (*entry)(void* argument), void* argument) {
  auto* thread = new (std::nothrow) PlatformThread;
  if (!thread) return nullptr;
  thread->done = false;
  thread->holders.store(2, std::memory_order_relaxed);
  thread->entry = entry;
  thread->argument = argument;
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  const bool synchronised = pthread_mutex_init(&thread->mutex, nullptr) == 0 &&
                            pthread_cond_init(&thread->ended, &attributes) == 0;
  pthread_condattr_destroy(&attributes);
  if (!synchronised || pthread_create(&thread->thread, nullptr, RunThread, thread) != 0) {
    thread->holders.store(1, std::memory_order_relaxed);
    LetGo(thread);
    return nullptr;
  }
  return thread;
}

bool JoinThread(PlatformThread* thread, uint32_t timeoutMs) {
  if (!thread) return true;
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&thread->mutex);
  int waited = 0;
  while (!thread->done && waited != ETIMEDOUT) {
    waited = pthread_cond_timedwait(&thread->ended, &thread->mutex, &deadline);
  }
  const bool ended = thread->done;
  pthread_mutex_unlock(&thread->mutex);
  if (ended) {
    pthread_join(thread->thread, nullptr);
  } else {
    pthread_detach(thread->thread);
  }
  LetGo(thread);
  return ended;
}

void SleepMilliseconds(uint32_t ms) {
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // Woken early by a signal: sleep on for what is left.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}
