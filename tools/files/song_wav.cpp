// Rendering a song into a 16-bit stereo 44,100 Hz WAV file.
#include "tools/files/song_wav.h"

#include "tools/files/wav_output.h"

// Opens the WAV output with its header, then writes the rendered samples from a callback that also
// checks for a stop signal.
std::string renderWav(const ModuleImage& module, uint32_t order, uint64_t frames, const std::string& path) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are written as they lie");
  OutputFile f;
  const std::string e = openWavOutput(f, path, frames);
  if (!e.empty()) return e;
  bool ok = true;
  renderSong(module, order, frames, [&](const int16_t* pcm, uint32_t n) {
    ok = !stopRequested() && f.write(pcm, 4 * size_t{n});
    return ok;
  });
  if (!ok || !f.commit()) {
    f.discard();
    // The error is empty when the callback saw the stop request before any write failed.
    return f.error().empty() ? "interrupted; " + path + " not written" : f.error();
  }
  return {};
}
