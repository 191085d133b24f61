// Files for the tools: whole input files and the modules in them.
#include "tools/files/file_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

// Reads a whole file into memory in 64 KiB pieces under a byte limit, and passes module files read
// this way on to the module loader. Errors come back as one line of text.
std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return std::string(path) + ": " + std::strerror(errno);
  struct stat info;
  if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(f);
    return std::string(path) + " is a directory";
  }
  out.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the append, so `out` never exceeds the limit; a file of exactly `limit` bytes
    // is accepted.
    if (out.size() + n > limit) {
      std::fclose(f);
      return std::string(path) + ": larger than " + std::to_string(limit >> 20) + " MiB";
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  // errno is taken before fclose, which may change it.
  const int failed = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (failed) return std::string(path) + ": read error: " + std::strerror(failed);
  return {};
}

std::string loadModuleFile(const char* path, ModuleImage& out) {
  std::vector<uint8_t> file;
  const std::string e = readWholeFile(path, kMaxInputFileBytes, file);
  if (!e.empty()) {
    out = ModuleImage{};
    return e;
  }
  return loadModuleBytes(std::move(file), path, out);
}
