// demo-bench's run: steps the whole show headless at 60 fps and reports the CPU time of each
// frame (script, text overlay, expansion, 24-bit conversion) per segment, the dissolve's
// cost at a small and a huge blur radius, the start-up time and the player's mixing speed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "timeline/timeline.h"
#include "tools/bench/bench_main.h"
#include "tools/bench/frame_stats.h"
#include "tools/bench/player_speed.h"
#include "tools/bench/show_startup.h"
#include "tools/show_runner/show_runner.h"

namespace {

constexpr int32_t kFps = 60;
constexpr int32_t kEndTime = 301000;  // a second of the tail past the script's end
constexpr int32_t kDissolveEarly = 190500;
constexpr int32_t kDissolveLate = 299000;
constexpr int kDissolveRepeats = 31;
constexpr int32_t kSongSeconds = 300;  // music mixed for the speed figure

double FrameCost(int32_t t) {
  double start = ThreadCpuMicros();
  RunShowFrame(t);
  PresentShowFrame();
  return ThreadCpuMicros() - start;
}

// Segment 8 from 190,000 ms on depends only on the credits page, so a frame there can be
// repeated for a steadier figure.
double RepeatedCost(int32_t t) {
  std::vector<double> costs;
  for (int i = 0; i < kDissolveRepeats; ++i) costs.push_back(FrameCost(t));
  return Summarise(costs).medianUs;
}

const char* SegmentName(int s) {
  static const char* names[] = {"after", "1", "2", "3", "4", "5", "6", "7", "8"};
  return names[s];
}

struct Figures {
  FrameStats segments[9];  // index 0: after the script's end
  FrameStats show;
  double early, late;      // dissolve frames, microseconds
  double startupMs;
  double playerRealtime;
};

void PrintJson(const Figures& f) {
  auto stats = [](const FrameStats& s) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "{\"frames\": %lld, \"median_us\": %.1f, \"p99_us\": %.1f, \"max_us\": %.1f}",
                  static_cast<long long>(s.frames), s.medianUs, s.p99Us, s.maxUs);
    return std::string(text);
  };
  std::printf("{\"segments\": {");
  for (int s = 1; s <= 9; ++s)
    std::printf("%s\"%s\": %s", s > 1 ? ", " : "", SegmentName(s % 9), stats(f.segments[s % 9]).c_str());
  std::printf("}, \"show\": %s, \"dissolve\": {\"t%d_us\": %.1f, \"t%d_us\": %.1f, \"ratio\": %.3f}, "
              "\"player_x_realtime\": %.1f, \"startup_ms\": %.1f}\n",
              stats(f.show).c_str(), kDissolveEarly, f.early, kDissolveLate, f.late, f.late / f.early,
              f.playerRealtime, f.startupMs);
}

void PrintTable(const Figures& f) {
  std::printf("%-8s %7s %10s %10s %10s\n", "segment", "frames", "median_us", "p99_us", "max_us");
  auto row = [](const char* name, const FrameStats& s) {
    std::printf("%-8s %7lld %10.1f %10.1f %10.1f\n", name, static_cast<long long>(s.frames),
                s.medianUs, s.p99Us, s.maxUs);
  };
  for (int s = 1; s <= 9; ++s) row(SegmentName(s % 9), f.segments[s % 9]);
  row("show", f.show);
  std::printf("dissolve: %d ms %.1f us, %d ms %.1f us, ratio %.3f\n", kDissolveEarly, f.early,
              kDissolveLate, f.late, f.late / f.early);
  std::printf("player: %.1f x real time over %d s of the song\n", f.playerRealtime, kSongSeconds);
  std::printf("start-up: %.1f ms\n", f.startupMs);
}

}  // namespace

int DemoBenchMain(int argc, char** argv) {
  const double processStart = MonotonicMs();
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      std::fprintf(stderr, "demo-bench: unknown option %s (usage: demo-bench [--json])\n", argv[i]);
      return 2;
    }
  }
  Figures f{};
  const char* error = nullptr;
  if (!StartTimedShow(&error)) {
    std::fprintf(stderr, "demo-bench: %s\n", error);
    return 2;
  }

  std::vector<double> perSegment[9], all;
  for (int64_t k = 0;; ++k) {
    int32_t t = FrameDemoTime(k, kFps);
    if (t >= kEndTime) break;
    double cost = FrameCost(t);
    if (k == 0) f.startupMs = MonotonicMs() - processStart;  // the first frame is presented
    perSegment[SegmentAt(t)].push_back(cost);
    all.push_back(cost);
  }
  for (int s = 0; s < 9; ++s) f.segments[s] = Summarise(perSegment[s]);
  f.show = Summarise(all);
  f.early = RepeatedCost(kDissolveEarly);
  f.late = RepeatedCost(kDissolveLate);
  StopTimedShow();
  if (!BuildModuleImage()) {
    std::fprintf(stderr, "demo-bench: not enough memory for the module\n");
    return 2;
  }
  f.playerRealtime = PlayerRealtimeFactor(kSongSeconds);

  if (json)
    PrintJson(f);
  else
    PrintTable(f);
  return 0;
}
