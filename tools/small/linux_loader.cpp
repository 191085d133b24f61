// The loader in front of demo-small: unpacks the show image packed into its own file into
// an anonymous in-memory file and runs that in place of itself, with the same arguments
// and environment. Nothing is written to disk. Linux on x86-64 only; built freestanding
// (no C library), so it talks to the kernel through system calls of its own.
#include <cstddef>
#include <cstdint>

#include "tools/small/freestanding_memory.h"
#include "tools/small/pack_image.h"

// The packed show, placed in the loader's read-only data at build time.
extern "C" const uint8_t kPackedShow[];
extern "C" const uint8_t kPackedShowEnd[];
asm(".section .rodata\n"
    ".globl kPackedShow\n"
    ".globl kPackedShowEnd\n"
    "kPackedShow:\n"
    ".incbin \"" DEMO_PACKED_FILE "\"\n"
    "kPackedShowEnd:\n"
    ".previous\n");

// The process starts here with the argument count, the arguments and the environment on
// the stack; the C++ entry is called with a pointer to them on an aligned stack.
asm(".text\n"
    ".globl _start\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call LoaderMain\n"
    "  hlt\n");

namespace {
constexpr long kWrite = 1, kExecve = 59, kExitGroup = 231, kMemfdCreate = 319, kExecveat = 322;
constexpr long kCloseOnExec = 1;      // MFD_CLOEXEC
constexpr long kEmptyPath = 0x1000;   // AT_EMPTY_PATH

long SystemCall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
}

[[noreturn]] void Fail(const char* message, size_t length) {
  SystemCall(kWrite, 2, reinterpret_cast<long>(message), static_cast<long>(length));
  SystemCall(kExitGroup, 1);
  __builtin_unreachable();
}

// Zero-filled at start: the model's tables and the unpacked image.
small_pack::ContextModel Model;
uint8_t Image[small_pack::kMaxImageBytes];
}  // namespace

extern "C" [[noreturn]] void LoaderMain(long* stack) {
  const long argc = stack[0];
  char** argv = reinterpret_cast<char**>(stack + 1);
  char** envp = argv + argc + 1;

  const auto packedBytes = static_cast<uint32_t>(kPackedShowEnd - kPackedShow);
  const uint32_t size = small_pack::UnpackedSize(kPackedShow, packedBytes);
  if (!small_pack::UnpackImage<small_pack::CodeKind::kLinux>(kPackedShow, packedBytes, &Model, Image)) {
    static const char kBadImage[] = "demo-small: the packed show does not verify\n";
    Fail(kBadImage, sizeof kBadImage - 1);
  }

  static const char kName[] = "demo";
  const long fd = SystemCall(kMemfdCreate, reinterpret_cast<long>(kName), kCloseOnExec);
  if (fd < 0) {
    static const char kNoMemoryFile[] = "demo-small: cannot create an in-memory file\n";
    Fail(kNoMemoryFile, sizeof kNoMemoryFile - 1);
  }
  for (uint32_t done = 0; done < size;) {
    const long n = SystemCall(kWrite, fd, reinterpret_cast<long>(Image + done), size - done);
    if (n <= 0) {
      static const char kNoWrite[] = "demo-small: cannot fill the in-memory file\n";
      Fail(kNoWrite, sizeof kNoWrite - 1);
    }
    done += static_cast<uint32_t>(n);
  }
  static const char kEmpty[] = "";
  SystemCall(kExecveat, fd, reinterpret_cast<long>(kEmpty), reinterpret_cast<long>(argv),
             reinterpret_cast<long>(envp), kEmptyPath);
  // Kernels without execveat: the same file through its /proc name.
  char path[32] = "/proc/self/fd/";
  char digits[12];
  int count = 0;
  for (long v = fd; count == 0 || v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  int at = 14;
  while (count > 0) path[at++] = digits[--count];
  path[at] = 0;
  SystemCall(kExecve, reinterpret_cast<long>(path), reinterpret_cast<long>(argv),
             reinterpret_cast<long>(envp));
  static const char kNoStart[] = "demo-small: cannot start the unpacked show\n";
  Fail(kNoStart, sizeof kNoStart - 1);
}
