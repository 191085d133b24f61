// Files for the tools: whole input files, and outputs that appear whole or not at all.
#include "tools/files/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return std::string(path) + ": " + std::strerror(errno);
  out.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (out.size() + n > limit) {
      std::fclose(f);
      return std::string(path) + ": larger than " + std::to_string(limit >> 20) + " MiB";
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) return std::string(path) + ": read error";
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

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path) {
  discard();
  path_ = path;
  temp_ = path + ".part-" + std::to_string(getpid());
  file_ = std::fopen(temp_.c_str(), "wb");
  if (!file_) error_ = path + ": " + std::strerror(errno);
  return file_ != nullptr;
}

bool AtomicFile::write(const void* data, size_t bytes) {
  if (!file_) return false;
  if (std::fwrite(data, 1, bytes, file_) != bytes) {
    error_ = path_ + ": write failed: " + std::strerror(errno);
    discard();
    return false;
  }
  return true;
}

bool AtomicFile::commit() {
  if (!file_) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    std::remove(temp_.c_str());
    return false;
  }
  return true;
}

void AtomicFile::discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temp_.c_str());
}

std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  AtomicFile f;
  if (!f.open(path) || !f.write(bytes.data(), bytes.size()) || !f.commit()) return f.error();
  return {};
}
