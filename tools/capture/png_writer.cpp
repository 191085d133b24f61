// PNG output through libpng, written by the tools' one output path.
#include "tools/capture/png_writer.h"

#include <png.h>

#include "tools/files/output_file.h"

namespace {

// Feeds an RGB picture row by row through libpng into an OutputFile, whose commit comes only after
// the whole picture is encoded. WritePng opens the output, Encode drives libpng, and the callback
// here passes on each piece of compressed data. A failed write is turned into a libpng error,
// which jumps back into Encode and makes it return false, so WritePng can report the output's own
// reason.
void WriteToOutput(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<OutputFile*>(png_get_io_ptr(png));
  if (!out->write(data, length)) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// libpng reports errors by longjmp; everything that needs cleaning up lives outside.
bool Encode(OutputFile& out, const uint8_t* rgb, int32_t width, int32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Errors raised by the libpng calls below land here a second time, with setjmp returning
  // nonzero, so this one branch frees both structs.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, WriteToOutput, FlushNothing);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height,
              std::string* error) {
  OutputFile out;
  // The order matters: commit is reached only after a complete encoding.
  if (out.open(path) && Encode(out, rgb, width, height) && out.commit()) return true;
  *error = stopRequested()        ? std::string("interrupted")
           : out.error().empty() ? "cannot write " + path + ": encoding failed"
                                 : "cannot write " + out.error();
  return false;
}
