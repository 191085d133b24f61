// The loader in front of a packed Windows program: reads the packed image appended to its
// own file, unpacks it into memory, maps and links it as the system loader would (sections,
// base relocations, imports by name, TLS callbacks, protections) and jumps to its entry.
// Nothing is written to disk. Built freestanding (no C library), importing KERNEL32 only.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "tools/small/pack_image.h"

#include "tools/small/freestanding_memory.h"

namespace {
[[noreturn]] void Fail(const char* message) {
  OutputDebugStringA(message);
  ExitProcess(1);
}

void* Allocate(size_t bytes) {
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) Fail("unpacker: out of memory\n");
  return p;
}

// Reads this program's own file whole (at most 4 MiB); sets its size.
uint8_t* ReadOwnFile(uint32_t* size) {
  constexpr DWORD kMostBytes = 1u << 22;
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  HANDLE file = length == 0 || length >= MAX_PATH
                    ? INVALID_HANDLE_VALUE
                    : CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  auto* data = static_cast<uint8_t*>(Allocate(kMostBytes));
  DWORD read = 0;
  if (file == INVALID_HANDLE_VALUE || !ReadFile(file, data, kMostBytes, &read, nullptr))
    Fail("unpacker: cannot read own file\n");
  *size = read;  // the handle stays open until the program ends
  return data;
}

const IMAGE_NT_HEADERS64* Headers(const uint8_t* image) {
  return reinterpret_cast<const IMAGE_NT_HEADERS64*>(
      image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
}

// The directory entry `which` of a mapped image, or null when it is empty.
template <typename T>
T* Directory(uint8_t* base, int which, uint32_t* bytes = nullptr) {
  const IMAGE_DATA_DIRECTORY& d = Headers(base)->OptionalHeader.DataDirectory[which];
  if (bytes) *bytes = d.Size;
  return d.VirtualAddress == 0 || d.Size == 0 ? nullptr : reinterpret_cast<T*>(base + d.VirtualAddress);
}

void Relocate(uint8_t* base, uint64_t delta) {
  uint32_t bytes;
  auto* block = Directory<uint8_t>(base, IMAGE_DIRECTORY_ENTRY_BASERELOC, &bytes);
  if (!block) Fail("unpacker: no relocations\n");
  for (const uint8_t* end = block + bytes; block < end;) {
    const auto* header = reinterpret_cast<const IMAGE_BASE_RELOCATION*>(block);
    if (header->SizeOfBlock < sizeof *header) break;
    const auto* entry = reinterpret_cast<const uint16_t*>(header + 1);
    const auto* last = reinterpret_cast<const uint16_t*>(block + header->SizeOfBlock);
    for (; entry < last; ++entry) {
      uint8_t* at = base + header->VirtualAddress + (*entry & 0xFFF);
      switch (*entry >> 12) {
        case IMAGE_REL_BASED_DIR64: *reinterpret_cast<uint64_t*>(at) += delta; break;
        case IMAGE_REL_BASED_HIGHLOW: *reinterpret_cast<uint32_t*>(at) += static_cast<uint32_t>(delta); break;
        default: break;  // padding
      }
    }
    block += header->SizeOfBlock;
  }
}

void LinkImports(uint8_t* base) {
  for (auto* d = Directory<IMAGE_IMPORT_DESCRIPTOR>(base, IMAGE_DIRECTORY_ENTRY_IMPORT); d && d->Name; ++d) {
    HMODULE module = LoadLibraryA(reinterpret_cast<const char*>(base + d->Name));
    if (!module) Fail("unpacker: library missing\n");
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
    const auto* name = reinterpret_cast<const IMAGE_THUNK_DATA64*>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    for (; name->u1.AddressOfData; ++name, ++slot) {
      const uint64_t v = name->u1.AddressOfData;
      const char* which = IMAGE_SNAP_BY_ORDINAL64(v)
                              ? reinterpret_cast<const char*>(IMAGE_ORDINAL64(v))
                              : reinterpret_cast<const char*>(
                                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + v)->Name);
      FARPROC f = GetProcAddress(module, which);
      if (!f) Fail("unpacker: function missing\n");
      slot->u1.Function = reinterpret_cast<uint64_t>(f);
    }
  }
}

// The thread-local data of the main thread and the image's TLS callbacks. The system does
// not know the image, so threads it starts later get no copy of the data: the packer
// refuses images that declare thread-local data of their own.
void StartThreadLocals(uint8_t* base) {
  auto* tls = Directory<IMAGE_TLS_DIRECTORY64>(base, IMAGE_DIRECTORY_ENTRY_TLS);
  if (!tls) return;
  if (tls->AddressOfIndex) *reinterpret_cast<uint32_t*>(tls->AddressOfIndex) = 0;
  for (auto* callback = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
       callback && *callback; ++callback) {
    (*callback)(base, DLL_PROCESS_ATTACH, nullptr);
  }
}

void Protect(uint8_t* base) {
  const IMAGE_NT_HEADERS64* nt = Headers(base);
  DWORD old;
  VirtualProtect(base, nt->OptionalHeader.SizeOfHeaders, PAGE_READONLY, &old);
  const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
  for (int k = 0; k < nt->FileHeader.NumberOfSections; ++k, ++s) {
    const DWORD c = s->Characteristics;
    const bool run = c & IMAGE_SCN_MEM_EXECUTE, write = c & IMAGE_SCN_MEM_WRITE;
    const DWORD protection = run ? (write ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_READ)
                                 : (write ? PAGE_READWRITE : PAGE_READONLY);
    if (s->Misc.VirtualSize > 0) VirtualProtect(base + s->VirtualAddress, s->Misc.VirtualSize, protection, &old);
  }
}
}  // namespace

// The packed file: this loader's own image, then the packed bytes' count and checksum
// (little-endian words) and the packed bytes (pack_image.h). The packer has checked that
// the image is a PE32+ x86-64 program this loader can map; here a file cut short, packed
// bytes changed and an unpacked image that does not match its checksum end the program.
extern "C" [[noreturn]] void LoaderStart() {
  uint32_t fileBytes;
  const uint8_t* file = ReadOwnFile(&fileBytes);
  // Where this loader's own sections end in its file.
  uint32_t end = 0;
  const IMAGE_NT_HEADERS64* own = Headers(file);
  const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(own);
  for (int k = 0; k < own->FileHeader.NumberOfSections; ++k, ++s)
    if (s->PointerToRawData + s->SizeOfRawData > end) end = s->PointerToRawData + s->SizeOfRawData;
  if (fileBytes < end + 8 || small_pack::GetWord(file + end) != fileBytes - end - 8)
    Fail("unpacker: file cut short\n");
  const uint8_t* packed = file + end + 8;
  const uint32_t packedBytes = fileBytes - end - 8;
  const uint32_t size = small_pack::UnpackedSize(packed, packedBytes);
  if (size == 0 || small_pack::Checksum(packed, packedBytes) != small_pack::GetWord(file + end + 4))
    Fail("unpacker: image does not verify\n");

  auto* model = static_cast<small_pack::ContextModel*>(Allocate(sizeof(small_pack::ContextModel)));
  auto* image = static_cast<uint8_t*>(Allocate(size));
  const bool verified = small_pack::UnpackImage<small_pack::CodeKind::kWindows>(packed, packedBytes, model, image);
  VirtualFree(model, 0, MEM_RELEASE);
  if (!verified) Fail("unpacker: image does not verify\n");

  // Mapped at its preferred base where that is free, anywhere else relocated.
  const IMAGE_NT_HEADERS64* nt = Headers(image);
  const uint64_t preferred = nt->OptionalHeader.ImageBase;
  const SIZE_T mapped = nt->OptionalHeader.SizeOfImage;
  auto* base = static_cast<uint8_t*>(VirtualAlloc(reinterpret_cast<void*>(preferred), mapped,
                                                  MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base) base = static_cast<uint8_t*>(Allocate(mapped));
  memcpy(base, image, nt->OptionalHeader.SizeOfHeaders);
  s = IMAGE_FIRST_SECTION(nt);
  for (int k = 0; k < nt->FileHeader.NumberOfSections; ++k, ++s) {
    const uint32_t bytes = s->SizeOfRawData < s->Misc.VirtualSize ? s->SizeOfRawData : s->Misc.VirtualSize;
    memcpy(base + s->VirtualAddress, image + s->PointerToRawData, bytes);
  }
  VirtualFree(image, 0, MEM_RELEASE);
  VirtualFree(const_cast<uint8_t*>(file), 0, MEM_RELEASE);
  auto* mappedHeaders = reinterpret_cast<IMAGE_NT_HEADERS64*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  if (reinterpret_cast<uint64_t>(base) != preferred) {
    Relocate(base, reinterpret_cast<uint64_t>(base) - preferred);
    mappedHeaders->OptionalHeader.ImageBase = reinterpret_cast<uint64_t>(base);
  }
  nt = mappedHeaders;
  LinkImports(base);
  Protect(base);
  StartThreadLocals(base);
  auto* entry = reinterpret_cast<void (*)()>(base + nt->OptionalHeader.AddressOfEntryPoint);
  entry();
  ExitProcess(0);
}
