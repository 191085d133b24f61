// The RIFF WAVE header of a 16-bit stereo file, ahead of its samples.
#include "tools/files/wav_output.h"

#include <cstring>

namespace {

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::string openWavOutput(OutputFile& out, const std::string& path, uint64_t frames) {
  if (frames > kWavMaxFrames) return path + ": a WAV file holds at most 6.7 hours at 44,100 Hz";
  const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
  uint8_t h[kWavHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);  // format record size
  put16(h + 20, 1);   // PCM
  put16(h + 22, 2);   // channels
  put32(h + 24, kWavRate);
  put32(h + 28, kWavRate * 4);  // bytes per second
  put16(h + 32, 4);             // bytes per frame
  put16(h + 34, 16);            // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
  if (!out.open(path) || !out.write(h, sizeof h)) return out.error();
  return {};
}
