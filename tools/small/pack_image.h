// Packing and unpacking of an executable image with the context coder: the header, the
// call filter over the code, the coded bits. Freestanding, shared by the packing tool,
// the loader and the tests.
#pragma once
#include <cstdint>

#include "tools/small/context_coder.h"

namespace small_pack {

// Little-endian fields of an image.
inline uint64_t ReadField(const uint8_t* image, uint32_t at, int bytes) {
  uint64_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | image[at + static_cast<uint32_t>(k)];
  return v;
}

// The program header table of an ELF64 x86-64 image, when it is one and the table lies
// inside it.
inline bool FindSegments(const uint8_t* image, uint32_t size, uint32_t* table, uint32_t* entrySize,
                         uint32_t* count) {
  if (size < 64 || image[0] != 0x7F || image[1] != 'E' || image[2] != 'L' || image[3] != 'F' ||
      image[4] != 2 || image[5] != 1 || ReadField(image, 18, 2) != 62 /* x86-64 */) {
    return false;
  }
  const uint64_t at = ReadField(image, 32, 8);
  const uint64_t bytes = ReadField(image, 54, 2), n = ReadField(image, 56, 2);
  if (bytes < 56 || at > size || n > (size - at) / bytes) return false;
  *table = static_cast<uint32_t>(at);
  *entrySize = static_cast<uint32_t>(bytes);
  *count = static_cast<uint32_t>(n);
  return true;
}

// The section table of a PE32+ x86-64 image, when it is one and the table lies inside it.
inline bool FindSections(const uint8_t* image, uint32_t size, uint32_t* table, uint32_t* count) {
  if (size < 64 || image[0] != 'M' || image[1] != 'Z') return false;
  const uint64_t pe = ReadField(image, 60, 4);
  if (pe > size - 24 || ReadField(image, static_cast<uint32_t>(pe), 4) != 0x4550 /* PE\0\0 */ ||
      ReadField(image, static_cast<uint32_t>(pe) + 4, 2) != 0x8664 /* x86-64 */) {
    return false;
  }
  const uint64_t n = ReadField(image, static_cast<uint32_t>(pe) + 6, 2);
  const uint64_t at = pe + 24 + ReadField(image, static_cast<uint32_t>(pe) + 20, 2);
  if (at > size || n > (size - at) / 40) return false;
  *table = static_cast<uint32_t>(at);
  *count = static_cast<uint32_t>(n);
  return true;
}

// The byte range of the code in an ELF64 or PE32+ image: the file range of its first
// executable segment or section. An empty range when the image is not one the filter knows.
inline void FindCodeRange(const uint8_t* image, uint32_t size, uint32_t* begin, uint32_t* end) {
  *begin = *end = 0;
  uint32_t table, entrySize, count;
  if (FindSegments(image, size, &table, &entrySize, &count)) {
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t at = table + k * entrySize;
      const uint64_t type = ReadField(image, at, 4), flags = ReadField(image, at + 4, 4);
      const uint64_t offset = ReadField(image, at + 8, 8), fileBytes = ReadField(image, at + 32, 8);
      if (type == 1 /* loadable */ && (flags & 1) /* executable */ && offset <= size &&
          fileBytes <= size - offset) {
        *begin = static_cast<uint32_t>(offset);
        *end = static_cast<uint32_t>(offset + fileBytes);
        return;
      }
    }
  } else if (FindSections(image, size, &table, &count)) {
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t at = table + k * 40;
      const uint64_t fileBytes = ReadField(image, at + 16, 4), offset = ReadField(image, at + 20, 4);
      if ((ReadField(image, at + 36, 4) & 0x20000000) /* executable */ && offset <= size &&
          fileBytes <= size - offset) {
        *begin = static_cast<uint32_t>(offset);
        *end = static_cast<uint32_t>(offset + fileBytes);
        return;
      }
    }
  }
}

// The file offset of the image's relative address `address`; 0 when no section's file
// bytes hold it.
inline uint64_t FileOffset(const uint8_t* image, uint32_t size, uint64_t address) {
  uint32_t table, count;
  if (!FindSections(image, size, &table, &count)) return 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = table + 40 * k;
    const uint64_t begin = ReadField(image, at + 12, 4), fileBytes = ReadField(image, at + 16, 4);
    if (address >= begin && address < begin + fileBytes) return ReadField(image, at + 20, 4) + (address - begin);
  }
  return 0;
}

// Where the last section of a PE image ends in its file; 0 when it is not one.
inline uint32_t SectionsEnd(const uint8_t* image, uint32_t size) {
  uint32_t table, count;
  if (!FindSections(image, size, &table, &count)) return 0;
  uint64_t end = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint64_t e = ReadField(image, table + 40 * k + 20, 4) + ReadField(image, table + 40 * k + 16, 4);
    if (e > end) end = e;
  }
  return end <= size ? static_cast<uint32_t>(end) : 0;
}

// What keeps the Windows loader from mapping a PE image, or null when nothing does: it
// must be a PE32+ x86-64 program whose headers, sections and directories lie where the
// loader will look, and that declares no thread-local data (threads the program starts
// would get no copy of it: the system does not know the image).
inline const char* WindowsImageProblem(const uint8_t* image, uint32_t size) {
  uint32_t table, count;
  if (!FindSections(image, size, &table, &count)) return "not a PE x86-64 image";
  const uint32_t optional = static_cast<uint32_t>(ReadField(image, 60, 4)) + 24;
  if (ReadField(image, optional, 2) != 0x20B) return "not a PE32+ image";
  if (ReadField(image, optional - 2, 2) & 0x2000) return "a DLL, not a program";
  const uint64_t imageBytes = ReadField(image, optional + 56, 4);
  const uint64_t headerBytes = ReadField(image, optional + 60, 4);
  if (headerBytes > size || headerBytes > imageBytes || table + 40 * count > headerBytes)
    return "its headers lie outside it";
  if (ReadField(image, optional + 16, 4) >= imageBytes) return "its entry lies outside it";
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = table + 40 * k;
    const uint64_t virtualBytes = ReadField(image, at + 8, 4), address = ReadField(image, at + 12, 4);
    const uint64_t fileBytes = ReadField(image, at + 16, 4), offset = ReadField(image, at + 20, 4);
    const uint64_t copied = fileBytes < virtualBytes ? fileBytes : virtualBytes;
    if (address < headerBytes || address + virtualBytes > imageBytes || offset + copied > size)
      return "a section lies outside it";
  }
  const uint64_t directories = ReadField(image, optional + 108, 4);
  for (uint32_t k = 0; k < directories && k < 16; ++k) {
    const uint64_t address = ReadField(image, optional + 112 + 8 * k, 4);
    const uint64_t bytes = ReadField(image, optional + 116 + 8 * k, 4);
    if (address != 0 && address + bytes > imageBytes) return "a directory lies outside it";
  }
  // Thread-local data: only the C runtime's zero markers, which nothing reads.
  if (directories > 9 && ReadField(image, optional + 112 + 8 * 9, 4) != 0) {
    const uint64_t base = ReadField(image, optional + 24, 8);
    const uint64_t tls = FileOffset(image, size, ReadField(image, optional + 112 + 8 * 9, 4));
    if (tls == 0 || tls + 40 > size) return "its thread-local directory lies outside it";
    const uint64_t start = ReadField(image, static_cast<uint32_t>(tls), 8);
    const uint64_t end = ReadField(image, static_cast<uint32_t>(tls) + 8, 8);
    const uint64_t at = FileOffset(image, size, start - base);
    if (end < start || end - start > 64 || ReadField(image, static_cast<uint32_t>(tls) + 32, 4) != 0 ||
        at == 0 || at + (end - start) > size) {
      return "it declares thread-local data";
    }
    for (uint64_t i = at; i < at + (end - start); ++i)
      if (image[i] != 0) return "it declares thread-local data";
  }
  return nullptr;
}

// Drops what only linkers and debuggers read from an ELF64 executable: the section
// header table and every byte behind the last segment (the section names, the compiler's
// note). The kernel and the dynamic loader read only the segments. Returns the new size:
// `size` unchanged when the image is not an executable the function knows, or when a
// segment's bytes reach past the file.
inline uint32_t DropSectionHeaders(uint8_t* image, uint32_t size) {
  uint32_t table, entrySize, count;
  if (!FindSegments(image, size, &table, &entrySize, &count)) return size;
  uint64_t end = static_cast<uint64_t>(table) + uint64_t{entrySize} * count;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = table + k * entrySize;
    const uint64_t offset = ReadField(image, at + 8, 8), fileBytes = ReadField(image, at + 32, 8);
    if (offset > size || fileBytes > size - offset) return size;
    if (offset + fileBytes > end) end = offset + fileBytes;
  }
  // The section table's offset, entry size, entry count and names index: none any more.
  static constexpr uint32_t kFields[4][2] = {{40, 8}, {58, 2}, {60, 2}, {62, 2}};
  for (const auto& field : kFields)
    for (uint32_t k = 0; k < field[1]; ++k) image[field[0] + k] = 0;
  return static_cast<uint32_t>(end);
}

inline void PutWord(uint8_t* at, uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
}
inline uint32_t GetWord(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// FNV-1a over the image: what the loaders check the unpacked bytes against.
inline uint32_t Checksum(const uint8_t* bytes, uint32_t size) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x01000193u;
  return h;
}

// Packed layout: the image size, the begin and end of the filtered code range, the
// image's checksum (four little-endian 32-bit words), then the arithmetic-coded bits of
// the filtered image.
constexpr uint32_t kHeaderBytes = 16;

// Packs image[0..size) (at most kMaxImageBytes; filtered in place, then restored) into
// out[0..capacity). `model` is zero-filled storage for one model, `history` a scratch
// block of size bytes. Returns the packed size, or 0 when it does not fit `capacity`.
inline uint32_t PackImage(uint8_t* image, uint32_t size, ContextModel* model, uint8_t* history,
                          uint8_t* out, uint32_t capacity) {
  if (size > kMaxImageBytes || capacity < kHeaderBytes) return 0;
  uint32_t begin, end;
  FindCodeRange(image, size, &begin, &end);
  PutWord(out, size);
  PutWord(out + 4, begin);
  PutWord(out + 8, end);
  PutWord(out + 12, Checksum(image, size));
  uint32_t table, count;
  const bool windows = FindSections(image, size, &table, &count);
  FilterCalls(image, begin, end, true);
  if (windows) FilterRipRelative(image, begin, end, true);
  model->Init(history);
  BitEncoder encoder(out + kHeaderBytes, capacity - kHeaderBytes);
  for (uint32_t i = 0; i < size; ++i) {
    for (int b = 7; b >= 0; --b) {
      const int32_t bit = image[i] >> b & 1;
      encoder.Encode(bit, model->Predict());
      model->Update(bit);
    }
  }
  encoder.Finish();
  if (windows) FilterRipRelative(image, begin, end, false);
  FilterCalls(image, begin, end, false);
  return encoder.Overflowed() ? 0 : kHeaderBytes + encoder.Size();
}

// The size the packed bytes unpack to; 0 when they are too short to be packed bytes or
// claim more than kMaxImageBytes.
inline uint32_t UnpackedSize(const uint8_t* packed, uint32_t packedBytes) {
  if (packedBytes < kHeaderBytes) return 0;
  const uint32_t size = GetWord(packed);
  return size <= kMaxImageBytes ? size : 0;
}

// What images an unpacker takes: a loader knows the one kind it runs and leaves out the
// code that tells them apart.
enum class CodeKind { kLinux, kWindows, kEither };

// Unpacks into image[0..UnpackedSize) (which the model also uses as its history).
// `model` is zero-filled storage for one model. False when the bytes unpacked do not
// match the checksum packed with them (among them an image not of `kind`).
template <CodeKind kind = CodeKind::kEither>
bool UnpackImage(const uint8_t* packed, uint32_t packedBytes, ContextModel* model,
                        uint8_t* image) {
  const uint32_t size = UnpackedSize(packed, packedBytes);
  model->Init(image);
  BitDecoder decoder(packed + kHeaderBytes, packedBytes - kHeaderBytes);
  for (uint32_t i = 0; i < size; ++i) {
    for (int b = 0; b < 8; ++b) model->Update(decoder.Decode(model->Predict()));
  }
  const uint32_t begin = GetWord(packed + 4), end = GetWord(packed + 8);
  // The headers lie outside the code and are not filtered: what kind of image it is can
  // be read before the filters are undone.
  uint32_t table, count;
  if (begin <= end && end <= size) {
    if (kind == CodeKind::kWindows || (kind == CodeKind::kEither && FindSections(image, size, &table, &count)))
      FilterRipRelative(image, begin, end, false);
    FilterCalls(image, begin, end, false);
  }
  return Checksum(image, size) == GetWord(packed + 12);
}

}  // namespace small_pack
