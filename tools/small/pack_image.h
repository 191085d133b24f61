// Packing and unpacking of an executable image with the context coder: the header, the
// call filter over the code, the coded bits. Freestanding, shared by the packing tool,
// the loader and the tests.
#pragma once
#include <cstdint>

#include "tools/small/context_coder.h"

namespace small_pack {

// Little-endian fields of an ELF64 x86-64 image.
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

// The byte range of the code in an ELF64 image: the file range of its executable
// loadable segment. An empty range when the image is not one the filter knows.
inline void FindCodeRange(const uint8_t* image, uint32_t size, uint32_t* begin, uint32_t* end) {
  *begin = *end = 0;
  uint32_t table, entrySize, count;
  if (!FindSegments(image, size, &table, &entrySize, &count)) return;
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

// Packed layout: the image size, the begin and end of the filtered code range (three
// little-endian 32-bit words), then the arithmetic-coded bits of the filtered image.
constexpr uint32_t kHeaderBytes = 12;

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
  FilterCalls(image, begin, end, true);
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

// Unpacks into image[0..UnpackedSize) (which the model also uses as its history).
// `model` is zero-filled storage for one model.
inline void UnpackImage(const uint8_t* packed, uint32_t packedBytes, ContextModel* model,
                        uint8_t* image) {
  const uint32_t size = UnpackedSize(packed, packedBytes);
  model->Init(image);
  BitDecoder decoder(packed + kHeaderBytes, packedBytes - kHeaderBytes);
  for (uint32_t i = 0; i < size; ++i) {
    for (int b = 0; b < 8; ++b) model->Update(decoder.Decode(model->Predict()));
  }
  const uint32_t begin = GetWord(packed + 4), end = GetWord(packed + 8);
  if (begin <= end && end <= size) FilterCalls(image, begin, end, false);
}

}  // namespace small_pack
