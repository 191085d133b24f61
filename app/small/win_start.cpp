// The entry of the show's Windows size build in place of the C runtime's start-up code:
// runs the static constructors and the show, and ends the process with its exit code.
// Also the C++ allocation functions the show uses, on the C library's heap, so that the
// C++ runtime's versions (and the exception support they bring) stay out.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "app/shell.h"

// The linker's table of static constructors: -1, the constructors, 0. They run last to
// first, as the C runtime runs them.
extern "C" void (*__CTOR_LIST__[])();

extern "C" [[noreturn]] void SmallStart() {
  int count = 1;
  while (__CTOR_LIST__[count]) ++count;
  while (--count > 0) __CTOR_LIST__[count]();
  ExitProcess(static_cast<UINT>(RunShow()));
}

void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
