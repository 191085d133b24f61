// demo-pack: compresses an executable image for the small loader.
//   demo-pack IMAGE PACKED       packs IMAGE, its section headers dropped, into PACKED
//   demo-pack --trim EXECUTABLE  drops the section headers of EXECUTABLE in place
// PACKED (header and coded bits) is written only once unpacking it again gives back the
// image byte for byte. Bad arguments or files: one line on standard error, exit code 2.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/small/pack_image.h"

namespace {
int Fail(const std::string& message) {
  std::fprintf(stderr, "demo-pack: %s\n", message.c_str());
  return 2;
}

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes->insert(bytes->end(), chunk, chunk + n);
    if (bytes->size() > small_pack::kMaxImageBytes) break;
  }
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Writes through a partial file that replaces `path` only when complete.
bool WriteFile(const std::string& path, const uint8_t* bytes, size_t size, bool executable) {
  const std::string partial = path + ".partial";
  FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written || (executable && chmod(partial.c_str(), 0755) != 0) ||
      std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

// The image as it is read, at most 1 MiB; an error message otherwise.
std::string ReadImage(const char* path, std::vector<uint8_t>* image) {
  if (!ReadFile(path, image)) return std::string("cannot read ") + path;
  if (image->empty() || image->size() > small_pack::kMaxImageBytes)
    return std::string(path) + " is empty or larger than 1 MiB";
  return "";
}

// The model is large; one zero-filled block per use.
struct ModelBlock {
  void operator()(small_pack::ContextModel* m) const { std::free(m); }
};
std::unique_ptr<small_pack::ContextModel, ModelBlock> NewModel() {
  return std::unique_ptr<small_pack::ContextModel, ModelBlock>(
      static_cast<small_pack::ContextModel*>(std::calloc(1, sizeof(small_pack::ContextModel))));
}

int Trim(const char* path) {
  std::vector<uint8_t> image;
  const std::string error = ReadImage(path, &image);
  if (!error.empty()) return Fail(error);
  const uint32_t size = small_pack::DropSectionHeaders(image.data(), static_cast<uint32_t>(image.size()));
  if (!WriteFile(path, image.data(), size, true)) return Fail(std::string("cannot write ") + path);
  return 0;
}

int Pack(const char* imagePath, const char* packedPath) {
  std::vector<uint8_t> image;
  const std::string error = ReadImage(imagePath, &image);
  if (!error.empty()) return Fail(error);
  const uint32_t read = static_cast<uint32_t>(image.size());
  image.resize(small_pack::DropSectionHeaders(image.data(), read));
  const auto size = static_cast<uint32_t>(image.size());

  std::vector<uint8_t> packed(size + size / 4 + 64), history(size), unpacked(size);
  auto model = NewModel();
  if (!model) return Fail("out of memory");
  const uint32_t packedBytes = small_pack::PackImage(image.data(), size, model.get(), history.data(),
                                                     packed.data(), static_cast<uint32_t>(packed.size()));
  if (packedBytes == 0) return Fail("the image does not compress");
  model = NewModel();
  if (!model) return Fail("out of memory");
  small_pack::UnpackImage(packed.data(), packedBytes, model.get(), unpacked.data());
  if (unpacked != image) return Fail("unpacking did not give the image back");
  if (!WriteFile(packedPath, packed.data(), packedBytes, false))
    return Fail(std::string("cannot write ") + packedPath);
  std::printf("demo-pack: %u bytes (%u without section headers) packed to %u\n", read, size,
              packedBytes);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--trim") == 0) return Trim(argv[2]);
  if (argc == 3 && argv[1][0] != '-') return Pack(argv[1], argv[2]);
  return Fail("usage: demo-pack IMAGE PACKED | demo-pack --trim EXECUTABLE");
}
