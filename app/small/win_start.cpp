// The entry of the show's Windows size build in place of the C runtime's start-up code:
// runs the static constructors and the show, and ends the process with its exit code.
// Also the C++ allocation functions the show uses, on the C library's heap, so that the
// C++ runtime's versions (and the exception support they bring) stay out, and the square
// roots. The frame-test build takes all but the entry.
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
  // The show has released its display, sound and thread by now. The process ends at once,
  // without the libraries' detach notices: under Wine, ExitProcess from the unpacked image
  // (whose libraries the loader brought in) now and then ended with the process killed
  // (exit status 137) instead of its exit code; TerminateProcess on itself keeps the code.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(RunShow()));
  ExitProcess(1);  // not reached
}

void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

// Square roots by the instruction (exactly rounded, as the C library's are): the link-time
// optimiser names the library's functions even where it emits the instruction, and
// MinGW's versions would come along unused.
extern "C" double sqrt(double x) {
  asm("sqrtsd %1, %0" : "=x"(x) : "x"(x));
  return x;
}
extern "C" float sqrtf(float x) {
  asm("sqrtss %1, %0" : "=x"(x) : "x"(x));
  return x;
}
