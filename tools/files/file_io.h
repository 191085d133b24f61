// Files for the tools: whole input files, modules read from files, and output files that
// appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "song/module_load.h"

// Reads a module file (see loadModuleBytes); at most kMaxInputFileBytes.
std::string loadModuleFile(const char* path, ModuleImage& out);

// The whole file, at most `limit` bytes. Empty on success, else one line.
std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out);

// A file written under a temporary name beside its destination and renamed into place on
// commit; dropped without a trace when not committed (or when any write failed).
class AtomicFile {
 public:
  ~AtomicFile();
  bool open(const std::string& path);
  bool write(const void* data, size_t bytes);
  bool commit();
  void discard();
  const std::string& error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_, temp_, error_;
};

// Writes the bytes to `path` atomically. Empty on success, else one line.
std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
