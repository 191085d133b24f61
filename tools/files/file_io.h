// Files for the tools: whole input files and modules read from files (outputs: output_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "song/module_load.h"
#include "tools/files/output_file.h"

// Reads a module file (see loadModuleBytes); at most kMaxInputFileBytes.
std::string loadModuleFile(const char* path, ModuleImage& out);

// The whole file, at most `limit` bytes. Empty on success, else one line.
std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out);
