// A console program for the Windows loader's tests: a static constructor, a table of
// pointers (base relocations when it cannot sit at its base), a thread, a large zeroed
// block, the C library and the command line; it prints what it saw and exits with the
// code given as its first argument.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int Constructed = 0;
struct Constructor {
  Constructor() { Constructed = 42; }
} constructor;

const char* const Words[] = {"tide", "hollow", "ebb"};
int (*const Print)(const char*, ...) = std::printf;
char Zeroed[1 << 22];

DWORD WINAPI Worker(void* result) {
  *static_cast<int*>(result) = static_cast<int>(std::strlen(Words[1]));
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int fromThread = 0;
  HANDLE thread = CreateThread(nullptr, 0, Worker, &fromThread, 0, nullptr);
  if (!thread || WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0) return 3;
  CloseHandle(thread);
  int zeros = 0;
  for (char c : Zeroed) zeros += c == 0;
  Print("%s%s %d %d %d %s\n", Words[1], Words[0], Constructed, fromThread, zeros == sizeof Zeroed,
        argc > 2 ? argv[2] : "-");
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
