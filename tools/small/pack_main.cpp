// demo-pack: compresses an executable image for the small loaders.
//   demo-pack IMAGE PACKED                 packs IMAGE, its section headers dropped, into PACKED
//   demo-pack --trim EXECUTABLE            drops the section headers of EXECUTABLE in place
//   demo-pack --windows LOADER IMAGE OUT   writes OUT: the Windows loader LOADER, then
//                                          the PE program IMAGE packed (with its size
//                                          and checksum in front)
// The packed bytes (header and coded bits) are written only once unpacking them again
// gives back the image byte for byte. Bad arguments or files: one line on standard error,
// exit code 2.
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

// Packs `image` into `packed`, checked by unpacking it again; an error message otherwise.
std::string PackChecked(const std::vector<uint8_t>& image, std::vector<uint8_t>* packed) {
  const auto size = static_cast<uint32_t>(image.size());
  std::vector<uint8_t> work = image, history(size), unpacked(size);
  packed->resize(size + size / 4 + 64);
  auto model = NewModel();
  if (!model) return "out of memory";
  const uint32_t packedBytes = small_pack::PackImage(work.data(), size, model.get(), history.data(),
                                                     packed->data(), static_cast<uint32_t>(packed->size()));
  if (packedBytes == 0) return "the image does not compress";
  packed->resize(packedBytes);
  model = NewModel();
  if (!model) return "out of memory";
  if (!small_pack::UnpackImage(packed->data(), packedBytes, model.get(), unpacked.data()) ||
      unpacked != image) {
    return "unpacking did not give the image back";
  }
  return "";
}

int Pack(const char* imagePath, const char* packedPath) {
  std::vector<uint8_t> image;
  std::string error = ReadImage(imagePath, &image);
  if (!error.empty()) return Fail(error);
  const uint32_t read = static_cast<uint32_t>(image.size());
  image.resize(small_pack::DropSectionHeaders(image.data(), read));
  std::vector<uint8_t> packed;
  error = PackChecked(image, &packed);
  if (!error.empty()) return Fail(error);
  if (!WriteFile(packedPath, packed.data(), packed.size(), false))
    return Fail(std::string("cannot write ") + packedPath);
  std::printf("demo-pack: %u bytes (%zu without section headers) packed to %zu\n", read,
              image.size(), packed.size());
  return 0;
}

// The loader's file up to the end of its last section, then the packed bytes' count and
// checksum and the packed bytes of the program.
int PackWindows(const char* loaderPath, const char* imagePath, const char* outPath) {
  std::vector<uint8_t> loader, image;
  std::string error = ReadImage(loaderPath, &loader);
  if (error.empty()) error = ReadImage(imagePath, &image);
  if (!error.empty()) return Fail(error);
  const auto loaderSize = static_cast<uint32_t>(loader.size());
  const auto loaderEnd = small_pack::SectionsEnd(loader.data(), loaderSize);
  if (small_pack::WindowsImageProblem(loader.data(), loaderSize) || loaderEnd == 0)
    return Fail(std::string(loaderPath) + " is not a Windows loader");
  if (const char* problem = small_pack::WindowsImageProblem(image.data(), static_cast<uint32_t>(image.size())))
    return Fail(std::string(imagePath) + ": " + problem);
  std::vector<uint8_t> packed;
  error = PackChecked(image, &packed);
  if (!error.empty()) return Fail(error);
  std::vector<uint8_t> out(loader.begin(), loader.begin() + loaderEnd);
  out.resize(loaderEnd + 8);
  small_pack::PutWord(&out[loaderEnd], static_cast<uint32_t>(packed.size()));
  small_pack::PutWord(&out[loaderEnd + 4], small_pack::Checksum(packed.data(), static_cast<uint32_t>(packed.size())));
  out.insert(out.end(), packed.begin(), packed.end());
  if (!WriteFile(outPath, out.data(), out.size(), true)) return Fail(std::string("cannot write ") + outPath);
  std::printf("demo-pack: %zu bytes packed to %zu behind a loader of %u: %zu bytes\n", image.size(),
              packed.size(), loaderEnd, out.size());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: demo-pack IMAGE PACKED | demo-pack --trim EXECUTABLE | demo-pack --windows LOADER IMAGE OUT\n  Packs the size-built show behind the loader of demo-small (the build runs it).\n", stdout);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--trim") == 0) return Trim(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "--windows") == 0) return PackWindows(argv[2], argv[3], argv[4]);
  if (argc == 3 && argv[1][0] != '-') return Pack(argv[1], argv[2]);
  return Fail("usage: demo-pack IMAGE PACKED | demo-pack --trim EXECUTABLE | "
              "demo-pack --windows LOADER IMAGE OUT");
}
