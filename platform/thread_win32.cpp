// Threads on Win32: CreateThread, the priority raised with SetThreadPriority, Sleep, and a
// bounded WaitForSingleObject. No exceptions on any path: every failure is a return value.
#include "platform/thread.h"

#include <windows.h>

#include <new>

struct PlatformThread {
  HANDLE handle;
};

namespace {
// What the new thread runs; it frees the record itself, so that a join that gives up
// early never frees what the thread is still to read.
struct ThreadStart {
  void (*entry)(void* argument);
  void* argument;
};

DWORD WINAPI RunThread(LPVOID record) {
  auto* start = static_cast<ThreadStart*>(record);
  void (*entry)(void*) = start->entry;
  void* argument = start->argument;
  delete start;
  entry(argument);
  return 0;
}
}  // namespace

PlatformThread* StartThread(void (*entry)(void* argument), void* argument) {
  auto* thread = new (std::nothrow) PlatformThread;
  auto* start = new (std::nothrow) ThreadStart{entry, argument};
  // Created suspended, so that the priority is raised before the entry runs.
  HANDLE handle = thread && start ? CreateThread(nullptr, 0, RunThread, start, CREATE_SUSPENDED, nullptr)
                                  : nullptr;
  if (!handle) {
    delete thread;
    delete start;
    return nullptr;
  }
  thread->handle = handle;
  SetThreadPriority(thread->handle, THREAD_PRIORITY_HIGHEST);  // normal when refused
  ResumeThread(thread->handle);
  return thread;
}

bool JoinThread(PlatformThread* thread, uint32_t timeoutMs) {
  if (!thread) return true;
  const bool ended = WaitForSingleObject(thread->handle, timeoutMs) == WAIT_OBJECT_0;
  // A thread still running keeps going by itself; closing the handle does not stop it.
  CloseHandle(thread->handle);
  delete thread;
  return ended;
}

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }
