// Line access for the built-in text files (poem, credits, greetings).
#pragma once
#include <cstdint>

struct EmbeddedFile;

// Copies line `index` (counted from 0, lines ending in LF, a CR before it dropped) of
// `file` into `out` as a zero-terminated string of at most capacity - 1 bytes. A missing
// file or line gives the empty string.
void CopyTextLine(const EmbeddedFile* file, int32_t index, char* out, int32_t capacity);
