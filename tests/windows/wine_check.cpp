// wine-check: what a Windows program showed and played under Wine against demo-capture.
//   wine-check frame SCREEN.xwd FRAME.png DEPTH   exit 0 when every pixel matches
//   wine-check png SCREEN.xwd OUT.png             the screen dump as a picture to look at
//   wine-check black SCREEN.xwd                   exit 0 when the screen is all black
//   wine-check same SCREEN.xwd SCREEN.xwd          exit 0 when both show the same
//   wine-check sound RECORDED.raw CAPTURE.wav SECONDS [DROPPABLE]
//       exit 0 when SECONDS of the recording (float32 stereo at 44,100 Hz, as parec
//       writes it) equal the capture's 16-bit samples, both from their first sound on,
//       but for at most DROPPABLE frames (default 0) that the server lost or played as
//       silence, each gap named
// A screen dump is of a 640 x 480 screen (its top-left part when larger).
// At 15 and 16 bits the screen shows each 5- or 6-bit code c as round(c * 255 / max), and
// demo-capture widens it by repeating its top bits: both are compared on the code.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Rgb {
  std::vector<uint8_t> bytes;  // kWidth * kHeight * 3
};

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "wine-check: %s\n", message.c_str());
  return 2;
}

bool ReadFile(const char* path, std::vector<uint8_t>* data) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) data->insert(data->end(), chunk, chunk + n);
  std::fclose(file);
  return true;
}

// The top-left 640 x 480 pixels of a TrueColor ZPixmap dump of 32 bits per pixel.
bool ReadXwd(const char* path, Rgb* out, std::string* error) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data)) {
    *error = std::string("cannot open ") + path;
    return false;
  }
  if (data.size() < 100) {
    *error = std::string(path) + " is not an xwd dump";
    return false;
  }
  auto field = [&](int k) { return BigEndian(&data[4 * k]); };
  const uint32_t headerBytes = field(0), version = field(1), format = field(2);
  const uint32_t width = field(4), height = field(5), byteOrder = field(7);
  const uint32_t bitsPerPixel = field(11), lineBytes = field(12);
  const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
  const uint32_t colours = field(19);
  const size_t pixels = size_t{headerBytes} + size_t{colours} * 12;
  if (version != 7 || format != 2 || bitsPerPixel != 32 || redMask != 0xFF0000 ||
      greenMask != 0xFF00 || blueMask != 0xFF) {
    *error = std::string(path) + ": not a 24-bit TrueColor dump of 32 bits per pixel";
    return false;
  }
  if (width < kWidth || height < kHeight || pixels + size_t{lineBytes} * height > data.size()) {
    *error = std::string(path) + ": smaller than 640 x 480 or cut short";
    return false;
  }
  out->bytes.resize(size_t{kWidth} * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = &data[pixels + size_t{lineBytes} * y];
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = row + 4 * x;
      const uint32_t v = byteOrder == 0 ? uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]
                                        : BigEndian(p);
      uint8_t* o = &out->bytes[(size_t{kWidth} * y + x) * 3];
      o[0] = static_cast<uint8_t>(v >> 16), o[1] = static_cast<uint8_t>(v >> 8), o[2] = static_cast<uint8_t>(v);
    }
  }
  return true;
}

bool ReadPng(const char* path, Rgb* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    *error = std::string("cannot read ") + path;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  if (image.width != kWidth || image.height != kHeight) {
    png_image_free(&image);
    *error = std::string(path) + " is not 640 x 480";
    return false;
  }
  out->bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->bytes.data(), 0, nullptr)) {
    *error = std::string("cannot decode ") + path;
    return false;
  }
  return true;
}

// The code a component of `bits` bits shows on the screen, and the one demo-capture wrote.
int ScreenCode(uint8_t v, int bits) {
  const int max = (1 << bits) - 1;
  return (v * max + 127) / 255;
}
int CaptureCode(uint8_t v, int bits) { return v >> (8 - bits); }

int Compare(const Rgb& screen, const Rgb& frame, int depth) {
  int bits[3] = {8, 8, 8};
  if (depth == 15) bits[0] = bits[1] = bits[2] = 5;
  if (depth == 16) bits[0] = 5, bits[1] = 6, bits[2] = 5;
  long differing = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    bool same = true;
    for (int c = 0; c < 3; ++c) {
      const uint8_t s = screen.bytes[3 * i + c], f = frame.bytes[3 * i + c];
      same &= bits[c] == 8 ? s == f : ScreenCode(s, bits[c]) == CaptureCode(f, bits[c]);
    }
    if (same) continue;
    if (++differing <= 5) {
      const uint8_t* s = &screen.bytes[3 * i];
      const uint8_t* f = &frame.bytes[3 * i];
      std::printf("pixel (%d, %d): screen %02x%02x%02x, capture %02x%02x%02x\n", i % kWidth, i / kWidth,
                  s[0], s[1], s[2], f[0], f[1], f[2]);
    }
  }
  std::printf("%ld of %d pixels differ\n", differing, kWidth * kHeight);
  return differing == 0 ? 0 : 1;
}

// The 16-bit samples of a PCM WAV file of 44,100 Hz stereo.
bool ReadWav(const char* path, std::vector<int16_t>* samples, std::string* error) {
  std::vector<uint8_t> data;
  if (!ReadFile(path, &data) || data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
      std::memcmp(&data[8], "WAVE", 4) != 0) {
    *error = std::string(path) + " is not a WAV file";
    return false;
  }
  auto little32 = [&](size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
  };
  for (size_t at = 12; at + 8 <= data.size();) {
    const uint32_t bytes = little32(at + 4);
    if (std::memcmp(&data[at], "data", 4) == 0) {
      const size_t n = std::min<size_t>(bytes, data.size() - at - 8) / 2;
      samples->resize(n);
      std::memcpy(samples->data(), &data[at + 8], n * 2);
      return true;
    }
    at += 8 + bytes + (bytes & 1);
  }
  *error = std::string(path) + " has no data chunk";
  return false;
}

// Index of the first frame (two samples) with a nonzero sample, or `frames` when none.
template <class Sample>
size_t FirstSound(const Sample* samples, size_t frames) {
  for (size_t i = 0; i < frames; ++i)
    if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) return i;
  return frames;
}

int CompareSound(const char* recordedPath, const char* capturePath, double seconds, long droppable) {
  std::vector<uint8_t> raw;
  std::vector<int16_t> capture;
  std::string error;
  if (!ReadFile(recordedPath, &raw)) return Fail(std::string("cannot read ") + recordedPath);
  if (!ReadWav(capturePath, &capture, &error)) return Fail(error);
  std::vector<float> recorded(raw.size() / 4);
  std::memcpy(recorded.data(), raw.data(), recorded.size() * 4);
  const size_t recordedFrames = recorded.size() / 2, captureFrames = capture.size() / 2;
  const size_t frames = static_cast<size_t>(seconds * 44100);
  const size_t r0 = FirstSound(recorded.data(), recordedFrames), c0 = FirstSound(capture.data(), captureFrames);
  if (r0 == recordedFrames) return Fail("the recording is silent");
  if (c0 + frames > captureFrames) return Fail("the capture is shorter than the span compared");
  if (r0 + frames > recordedFrames) {
    return Fail("the recording holds " + std::to_string((recordedFrames - r0) / 44100.0) +
                " s from its first sound, less than the span compared");
  }
  // Walks both in step. Where they part, the server may have lost frames under load, or
  // played silence where it ran dry: when the recording, after a run of silent frames
  // (maybe none), goes on equal to the capture a few frames further on (maybe none), each
  // is reported by name and the walk goes on from there; anything else is a differing
  // frame.
  auto same = [&](size_t r, size_t c) {
    return recorded[2 * r] * 32768.0f == static_cast<float>(capture[2 * c]) &&
           recorded[2 * r + 1] * 32768.0f == static_cast<float>(capture[2 * c + 1]);
  };
  auto sameRun = [&](size_t r, size_t c, size_t n) {
    if (r + n > recordedFrames || c + n > captureFrames) return false;
    for (size_t k = 0; k < n; ++k)
      if (!same(r + k, c + k)) return false;
    return true;
  };
  auto silent = [&](size_t r) { return recorded[2 * r] == 0.0f && recorded[2 * r + 1] == 0.0f; };
  constexpr size_t kResumeFrames = 441;   // 10 ms equal again: the walk is back in step
  constexpr size_t kLongestGap = 44100;   // a second at most, lost or silent
  long differing = 0, gaps = 0, lostFrames = 0, silentFrames = 0;
  size_t r = r0, c = c0;
  while (c < c0 + frames) {
    if (r >= recordedFrames) return Fail("the recording ends before the span compared does");
    if (same(r, c)) {
      ++r, ++c;
      continue;
    }
    bool resumed = false;
    for (size_t quiet = 0; !resumed && quiet <= kLongestGap && r + quiet < recordedFrames; ++quiet) {
      if (quiet > 0 && !silent(r + quiet - 1)) break;
      for (size_t lost = 0; lost <= kLongestGap; ++lost) {
        if ((quiet == 0 && lost == 0) || !sameRun(r + quiet, c + lost, kResumeFrames)) continue;
        std::printf("at %.4f s after the first sound the server %s%zu frames, %s%zu frames\n",
                    (c - c0) / 44100.0, "played silence for ", quiet, "lost ", lost);
        ++gaps, lostFrames += static_cast<long>(lost), silentFrames += static_cast<long>(quiet);
        r += quiet, c += lost;
        resumed = true;
        break;
      }
    }
    if (resumed) continue;
    if (++differing == 1000) {
      std::printf("a thousand frames differ: the walk stops\n");
      break;
    }
    if (differing <= 5) {
      std::printf("frame %zu (%.4f s after the first sound): recorded %.3f %.3f, capture %d %d\n", c - c0,
                  (c - c0) / 44100.0, recorded[2 * r] * 32768.0f, recorded[2 * r + 1] * 32768.0f,
                  capture[2 * c], capture[2 * c + 1]);
    }
    ++r, ++c;
  }
  const long dropped = lostFrames + silentFrames;
  std::printf("first sound at recorded frame %zu, capture frame %zu; over %.1f s %ld frames differ; "
              "in %ld gaps the server lost %ld frames and played %ld of silence\n", r0, c0, seconds,
              differing, gaps, lostFrames, silentFrames);
  if (dropped > droppable) std::printf("more frames lost or silent than the %ld allowed\n", droppable);
  return differing == 0 && dropped <= droppable ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  std::string error;
  Rgb screen, frame;
  if (verb == "frame" && argc == 5) {
    const int depth = std::atoi(argv[4]);
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return Fail("depth must be 15, 16, 24 or 32");
    if (!ReadXwd(argv[2], &screen, &error) || !ReadPng(argv[3], &frame, &error)) return Fail(error);
    return Compare(screen, frame, depth);
  }
  if (verb == "png" && argc == 4) {
    if (!ReadXwd(argv[2], &screen, &error)) return Fail(error);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, argv[3], 0, screen.bytes.data(), 0, nullptr))
      return Fail(std::string("cannot write ") + argv[3]);
    return 0;
  }
  if (verb == "black" && argc == 3) {
    if (!ReadXwd(argv[2], &screen, &error)) return Fail(error);
    for (uint8_t v : screen.bytes)
      if (v) return 1;
    return 0;
  }
  if (verb == "same" && argc == 4) {
    if (!ReadXwd(argv[2], &screen, &error) || !ReadXwd(argv[3], &frame, &error)) return Fail(error);
    return screen.bytes == frame.bytes ? 0 : 1;
  }
  if (verb == "sound" && (argc == 5 || argc == 6))
    return CompareSound(argv[2], argv[3], std::atof(argv[4]), argc == 6 ? std::atol(argv[5]) : 0);
  return Fail("usage: wine-check frame SCREEN.xwd FRAME.png DEPTH | png SCREEN.xwd OUT.png | "
              "black SCREEN.xwd | same SCREEN.xwd SCREEN.xwd | sound RECORDED.raw CAPTURE.wav SECONDS [DROPPABLE]");
}
