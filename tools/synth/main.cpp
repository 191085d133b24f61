// demo-synth STREAM OUT: synthesises a parameter stream and writes the sample bytes the show
// would place in its module image, as an 8-bit WAV (OUT ending in .wav) or raw signed bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "synth/synth.h"

namespace {

constexpr unsigned kRate = 8355;  // values per second at the reference note

int Fail(const std::string& message) {
  std::fprintf(stderr, "demo-synth: %s\n", message.c_str());
  return 2;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

void PutU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

// A mono 8-bit WAV file: the samples stored unsigned, biased by 128.
std::vector<uint8_t> WavFile(const uint8_t* samples, size_t count) {
  std::vector<uint8_t> v;
  const char* riff = "RIFF";
  v.insert(v.end(), riff, riff + 4);
  PutU32(v, uint32_t(36 + count));
  const char* fmt = "WAVEfmt ";
  v.insert(v.end(), fmt, fmt + 8);
  PutU32(v, 16);
  PutU16(v, 1);  // integer PCM
  PutU16(v, 1);  // mono
  PutU32(v, kRate);
  PutU32(v, kRate);  // bytes per second
  PutU16(v, 1);      // bytes per frame
  PutU16(v, 8);
  const char* data = "data";
  v.insert(v.end(), data, data + 4);
  PutU32(v, uint32_t(count));
  for (size_t i = 0; i < count; ++i) v.push_back(uint8_t(samples[i] ^ 0x80));
  return v;
}

// Writes through a temporary name and renames, so a failed run leaves no partial file.
bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: demo-synth STREAM OUT\n  Synthesises the samples of a parameter stream into OUT (a WAV file when OUT ends in .wav).\n", stdout);
    return 0;
  }
  if (argc != 3) return Fail("usage: demo-synth STREAM OUT (OUT ending in .wav gives a WAV file)");
  std::vector<uint8_t> stream;
  if (!ReadFile(argv[1], stream)) return Fail(std::string("cannot read ") + argv[1]);
  uint32_t blocks = 0;
  const std::string tooShort = std::string(argv[1]) + " is too short for its block count";
  if (!synthBlockCount(stream.data(), stream.size(), blocks)) return Fail(tooShort);
  const size_t outSize = synthOutputSize(blocks);
  std::vector<uint8_t> image(kSynthImageOffset + outSize, 0);
  size_t consumed = 0;
  switch (synthGenerate(stream.data(), stream.size(), image.data(), image.size(), &consumed)) {
    case SynthResult::ok: break;
    case SynthResult::streamTooShort: return Fail(tooShort);
    case SynthResult::imageTooSmall: return Fail("output does not fit");
    case SynthResult::noMemory: return Fail("out of memory");
  }
  const uint8_t* samples = image.data() + kSynthImageOffset;
  const std::string out = argv[2];
  const bool wav = out.size() >= 4 && out.compare(out.size() - 4, 4, ".wav") == 0;
  const std::vector<uint8_t> bytes = wav ? WavFile(samples, outSize)
                                         : std::vector<uint8_t>(samples, samples + outSize);
  if (!WriteFileWhole(out, bytes)) return Fail("cannot write " + out);
  if (consumed != stream.size())
    std::fprintf(stderr, "demo-synth: note: %zu trailing bytes of %s not used\n",
                 stream.size() - consumed, argv[1]);
  return 0;
}
