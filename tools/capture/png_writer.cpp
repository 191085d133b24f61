// PNG output through libpng, via a temporary file and a rename.
#include "tools/capture/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// libpng reports errors by longjmp; everything that needs cleaning up lives outside.
bool Encode(std::FILE* file, const uint8_t* rgb, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 when first called; a later libpng error jumps back here with a non-zero
  // value, so this one branch handles both a failed info allocation and every encoding error. The
  // file stays open either way, since closing it is left to the caller.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The width is multiplied in size_t, so row offsets of large pictures don't overflow 32 bits.
  for (int32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height,
              std::string* error) {
  // "out/a.png" is written as "out/.a.png.partial". Staying in the same folder keeps the rename
  // within one file system.
  size_t slash = path.find_last_of('/');
  std::string partial = slash == std::string::npos
                            ? "." + path + ".partial"
                            : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = Encode(file, rgb, width, height);
  // The flush runs even after a failed encode, because it stands on the left of &&. It brings out
  // write errors while errno can still be saved, before fclose and remove can change it.
  ok = std::fflush(file) == 0 && ok;
  int savedErrno = errno;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(partial.c_str(), path.c_str()) == 0) return true;
  // Everything before the rename succeeded, so the reason to report is the rename's own errno.
  if (ok) savedErrno = errno;
  std::remove(partial.c_str());
  *error = "cannot write " + path + ": " + (savedErrno ? std::strerror(savedErrno) : "encoding failed");
  return false;
}
