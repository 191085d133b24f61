// demo-pack: compresses an executable image for the small loader.
//   demo-pack IMAGE PACKED
// Writes PACKED (header and coded bits) only once unpacking it again gives back IMAGE
// byte for byte. Bad arguments or files: one line on standard error, exit code 2.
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

// The model is large; one zero-filled block per use.
struct ModelBlock {
  void operator()(small_pack::ContextModel* m) const { std::free(m); }
};
std::unique_ptr<small_pack::ContextModel, ModelBlock> NewModel() {
  return std::unique_ptr<small_pack::ContextModel, ModelBlock>(
      static_cast<small_pack::ContextModel*>(std::calloc(1, sizeof(small_pack::ContextModel))));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: demo-pack IMAGE PACKED");
  std::vector<uint8_t> image;
  if (!ReadFile(argv[1], &image)) return Fail(std::string("cannot read ") + argv[1]);
  if (image.empty() || image.size() > small_pack::kMaxImageBytes)
    return Fail(std::string(argv[1]) + " is empty or larger than 1 MiB");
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

  const std::string partial = std::string(argv[2]) + ".partial";
  FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) return Fail(std::string("cannot write ") + argv[2]);
  const bool written = std::fwrite(packed.data(), 1, packedBytes, f) == packedBytes;
  if (std::fclose(f) != 0 || !written || std::rename(partial.c_str(), argv[2]) != 0) {
    std::remove(partial.c_str());
    return Fail(std::string("cannot write ") + argv[2]);
  }
  std::printf("demo-pack: %u bytes packed to %u\n", size, packedBytes);
  return 0;
}
