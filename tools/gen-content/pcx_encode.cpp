// ZSoft PCX encoder for the content tools, its strict check through the show's run decoder,
// and the palette ramps.
#include "pcx_encode.h"

#include <cstdint>

#include <cmath>

#include "content_io.h"
#include "fx/pcx.h"

namespace {
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
// Reads the low byte first, mirroring Put16. It does no bounds check, so callers must have
// established that at + 1 lies inside the vector.
int Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
}  // namespace

// Requires height * lineBytes pixels. lineBytes is the row stride and may exceed width, as with
// 349 visible columns in 350-byte lines; the padding column is encoded too.
std::vector<uint8_t> EncodePcx(int width, int height, int lineBytes, const std::vector<uint8_t>& pixels,
                               const Palette& palette) {
  std::vector<uint8_t> out;
  out.push_back(10);  // manufacturer
  out.push_back(5);   // version: 256-colour palette follows the image
  out.push_back(1);   // run-length encoding
  out.push_back(8);   // bits per pixel and plane
  Put16(out, 0);
  Put16(out, 0);
  // The window corners are inclusive, so a width of 640 is stored as 639 and DecodePcxFile adds
  // the 1 back.
  Put16(out, width - 1);
  Put16(out, height - 1);
  Put16(out, 72);
  Put16(out, 72);
  out.resize(out.size() + 48, 0);  // 16-colour palette, unused
  out.push_back(0);                // reserved
  out.push_back(1);                // planes
  Put16(out, lineBytes);
  Put16(out, 1);  // colour palette
  Put16(out, width);
  Put16(out, height);
  // The fields above fill 74 bytes; zeros pad the header to 128, where the image data must start.
  out.resize(128, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = &pixels[static_cast<size_t>(y) * lineBytes];
    // Runs restart on each row, so none crosses a line boundary.
    for (int x = 0; x < lineBytes;) {
      int run = 1;
      while (x + run < lineBytes && run < 63 && line[x + run] == line[x]) ++run;
      // A count byte is 192 plus the run length, hence the limit of 63. A lone value of 192 or
      // more needs a count as well, or it would read as one: 255 becomes 193, 255, while 100
      // pixels of 7 become 255, 7, 229, 7.
      if (run > 1 || line[x] >= 192) out.push_back(static_cast<uint8_t>(192 + run));
      out.push_back(line[x]);
      x += run;
    }
  }
  out.push_back(12);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

// On false, image may already be partly overwritten.
bool DecodePcxFile(const std::vector<uint8_t>& file, PcxImage& image) {
  // The size test must come first: it covers the header reads and keeps the subtraction of 769
  // below from wrapping.
  if (file.size() < 128 + 769 || file[0] != 10 || file[1] != 5 || file[2] != 1 || file[3] != 8 || file[65] != 1)
    return false;
  image.width = Get16(file, 8) - Get16(file, 4) + 1;
  image.height = Get16(file, 10) - Get16(file, 6) + 1;
  image.lineBytes = Get16(file, 66);
  if (image.width < 1 || image.height < 1 || image.lineBytes < image.width) return false;
  const size_t total = static_cast<size_t>(image.height) * image.lineBytes;
  if (total > INT32_MAX) return false;
  image.pixels.assign(total, 0);
  const size_t end = file.size() - 769;
  const PcxRuns runs = DecodePcxRuns(file.data(), kPcxHeaderBytes, end, image.pixels.data(), static_cast<int32_t>(total));
  if (runs.cut || static_cast<size_t>(runs.written) != total) return false;
  const size_t at = runs.next;
  // The runs must end exactly at the palette marker, so stray bytes between them are rejected.
  if (at != end || file[at] != 12) return false;
  for (size_t k = 0; k < 768; ++k) image.palette[k] = file[at + 1 + k];
  return true;
}

std::vector<uint8_t> EncodePcxVerified(int width, int height, int lineBytes, const std::vector<uint8_t>& pixels,
                                       const Palette& palette) {
  std::vector<uint8_t> file = EncodePcx(width, height, lineBytes, pixels, palette);
  PcxImage back;
  if (!DecodePcxFile(file, back) || back.width != width || back.height != height || back.lineBytes != lineBytes ||
      back.pixels != pixels || back.palette != palette)
    FailTool("PCX encoding does not decode to the picture");
  return file;
}

// Interpolates each channel linearly between five knots, with black and white fixed at the ends.
// With 63 at 64 and 127 at 128, entry 96 gets 95. Shared knots are written twice with the same
// value.
Palette MakeRamp(const std::array<uint8_t, 3>& at64, const std::array<uint8_t, 3>& at128,
                 const std::array<uint8_t, 3>& at192) {
  Palette p{};
  for (int c = 0; c < 3; ++c) {
    const int xs[5] = {0, 64, 128, 192, 255};
    const int ys[5] = {0, at64[c], at128[c], at192[c], 255};
    for (int seg = 0; seg < 4; ++seg)
      for (int i = xs[seg]; i <= xs[seg + 1]; ++i) {
        const double t = double(i - xs[seg]) / (xs[seg + 1] - xs[seg]);
        p[i * 3 + c] = static_cast<uint8_t>(std::nearbyint(ys[seg] + t * (ys[seg + 1] - ys[seg])));
      }
  }
  return p;
}

Palette BackdropRamp() { return MakeRamp({63, 63, 79}, {127, 131, 159}, {187, 191, 211}); }
Palette LogoRamp() { return MakeRamp({71, 59, 51}, {143, 119, 107}, {203, 183, 171}); }
Palette FontRamp() { return MakeRamp({55, 63, 55}, {115, 127, 115}, {183, 191, 183}); }
