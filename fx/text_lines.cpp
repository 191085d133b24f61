// Splitting the built-in text files into zero-terminated lines at start-up.
#include "fx/text_lines.h"

#include <cstddef>

#include "data/embedded_data.h"

// Finds a line by skipping index newlines from the start, then copies at most capacity - 1
// characters and terminates them; a missing file or line gives an empty string.
void CopyTextLine(const EmbeddedFile* file, int32_t index, char* out, int32_t capacity) {
  out[0] = 0;
  if (!file) return;
  size_t at = 0;
  for (int32_t line = 0; line < index; ++line) {
    while (at < file->size && file->bytes[at] != '\n') ++at;
    if (at >= file->size) return;
    ++at;
  }
  int32_t length = 0;
  while (at < file->size && file->bytes[at] != '\n' && length < capacity - 1)
    out[length++] = static_cast<char>(file->bytes[at++]);
  // Drops the CR of a CR LF ending.
  if (length > 0 && out[length - 1] == '\r') --length;
  out[length] = 0;
}
