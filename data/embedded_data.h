// The built-in content files of data/, compiled into the program. Read-only.
#pragma once
#include <cstddef>

struct EmbeddedFile {
  const char* name;           // file name inside data/, such as "font.pcx"
  const unsigned char* bytes; // contents; text files have '"' turned into 0xEF
  size_t size;
};

// The file of that name, or null when data/ has no such file.
const EmbeddedFile* FindEmbeddedFile(const char* name);
