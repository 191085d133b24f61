// music-check DATA [OUT.wav]: renders the first 200 s of the show's song and reports its
// levels per section and how its onsets meet the show's event times.
#include <cstring>
#include <cstdio>
#include <string>

#include "tools/gen-music/score.h"
#include "tools/gen-music/song_check.h"

// Renders the song once and takes every figure from that one buffer of frame sums: levels for the
// whole and for each section, then the detected onsets matched against the title, tile and pulse
// times. Show times are moved 72 ms earlier before they are compared with the rendering. Exit code
// 2 means bad usage, unusable input or an unwritable WAV; events that miss an onset are printed
// but leave the code at 0.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: music-check DATA [OUT.wav]\n  Renders the first 200 s of the show's song from DATA and reports its levels per section\n  and how its onsets meet the show's event times; OUT.wav receives the rendering.\n", stdout);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: music-check DATA [OUT.wav]\n");
    return 2;
  }
  const std::string data = argv[1];
  std::vector<uint8_t> image = LoadShowImage(data + "/music.mxm", data + "/samples.sub");
  if (image.empty()) {
    std::fprintf(stderr, "music-check: cannot build the module image from %s\n", data.c_str());
    return 2;
  }
  const uint32_t frames = 200 * 44100;
  const std::vector<int32_t> sums = RenderSongSums(image, frames);
  if (argc > 2 && !WriteWav(argv[2], sums)) {
    std::fprintf(stderr, "music-check: cannot write %s\n", argv[2]);
    return 2;
  }
  const LevelFigures all = MeasureLevels(sums, 0, frames);
  std::printf("whole: clipped %.4f%% of frames, RMS %.1f dBFS\n", all.clippedFraction * 100, all.rmsDbfs);
  const int bounds[] = {0, 20000, 40940, 66000, 82000, 113000, 128120, 179200, 186000, 193060, 200000};
  for (int i = 0; i + 1 < int(sizeof bounds / sizeof bounds[0]); ++i) {
    // The clamp matters for the first bound alone, where 0 - 72 is negative and must not become a
    // size_t. For 20000 ms the result is 19928 * 44.1 = 878824.8, cut to frame 878824.
    const size_t a = size_t((bounds[i] - 72 > 0 ? bounds[i] - 72 : 0) * 44.1), b = size_t((bounds[i + 1] - 72) * 44.1);
    const LevelFigures lv = MeasureLevels(sums, a, b);
    std::printf("%6d..%6d ms: clipped %.4f%%, RMS %.1f dBFS\n", bounds[i], bounds[i + 1], lv.clippedFraction * 100, lv.rmsDbfs);
  }
  const std::vector<double> onsets = DetectOnsets(sums);
  auto report = [&](const char* name, const int* times, int n) {
    int within = 0;
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      const double d = NearestOnsetDistance(onsets, times[i] - 72.0);
      if (d <= 20.0) ++within;
      else std::printf("  %s event %d at %d ms: nearest onset %.1f ms away\n", name, i, times[i], d);
      if (d > worst) worst = d;
    }
    std::printf("%s: %d of %d events have an onset within one tick (worst %.1f ms)\n", name, within, n, worst);
  };
  // The counts must match the array lengths in score.cpp, since the lambda receives bare pointers.
  report("title", kTitleEvents, 41);
  report("tile", kTileEvents, 60);
  // The fill loop has no limit of its own, so the pulse constants must give at most 16 times.
  int pulses[16];
  int n = 0;
  for (int t = kPulseFirst; t < kPulseEnd; t += kPulseStep) pulses[n++] = t;
  report("pulse", pulses, n);
  std::printf("%zu onsets in all\n", onsets.size());
  return 0;
}
