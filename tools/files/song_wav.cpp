// Rendering a song into a 16-bit stereo 44,100 Hz WAV file.
#include "tools/files/song_wav.h"

#include <cstring>

#include "tools/files/file_io.h"

namespace {

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

void wavHeader(uint8_t h[44], uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);
  put16(h + 22, 2);
  put32(h + 24, kRenderRate);
  put32(h + 28, kRenderRate * 4);
  put16(h + 32, 4);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

}  // namespace

std::string renderWav(const ModuleImage& module, uint32_t order, uint64_t frames, const std::string& path,
                      const volatile std::sig_atomic_t* stop) {
  if (frames * 4 > 0xFFFFFFFFull - 36) return "a WAV file holds at most 6.7 hours at 44,100 Hz";
  AtomicFile f;
  uint8_t header[44];
  wavHeader(header, static_cast<uint32_t>(frames * 4));
  if (!f.open(path) || !f.write(header, sizeof header)) return f.error();
  bool ok = true;
  renderSong(module, order, frames, [&](const int16_t* pcm, uint32_t n) {
    ok = !(stop && *stop) && f.write(pcm, 4 * size_t{n});
    return ok;
  });
  if (!ok) {
    f.discard();
    return f.error().empty() ? "interrupted; no WAV file written" : f.error();
  }
  if (!f.commit()) return f.error();
  return {};
}
