// demo-bench's run: steps the whole show headless at 60 fps and reports the CPU time of each
// frame (script, text overlay, expansion, 24-bit conversion) per segment, also as a
// multiple of the frame's memory floor measured in the same run, the dissolve's cost at a
// small and a huge blur radius, the start-up time and the player's mixing speed.
// --profile-segment N only steps the show, every frame of segment N through
// ProfiledFrame, for an instruction-count profiler to collect in that function alone;
// --profile-at MS does the same for the one frame at DemoTime MS.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "fx/scene_state.h"
#include "timeline/timeline.h"
#include "hosts/show_bench.h"
#include "hosts/frame_stats.h"
#include "hosts/memory_floor.h"
#include "hosts/player_speed.h"
#include "hosts/show_startup.h"
#include "hosts/show_runner.h"

namespace {

constexpr int32_t kFps = 60;
constexpr int32_t kEndTime = 301000;  // a second of the tail past the script's end
constexpr int32_t kDissolveEarly = 190500;
constexpr int32_t kDissolveLate = 299000;
constexpr int kDissolveRepeats = 31;
constexpr int32_t kSongSeconds = 300;  // music mixed for the speed figure
constexpr int kFloorEvery = 600;       // frames between two batches of floor passes
constexpr int kFloorRepeats = 40;      // passes per batch: about 1,200 over the show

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

// One frame of the segment being profiled; kept out of line so that a profiler can collect
// in it alone.
[[gnu::noinline]] void ProfiledFrame(int32_t t) {
  RunShowFrame(t);
  PresentShowFrame();
}

// Steps the whole show (the state of a frame depends on every frame before it), the
// frames that `profiled` picks through ProfiledFrame.
template <class Pick>
void ProfileFrames(Pick profiled) {
  for (int64_t k = 0;; ++k) {
    const int32_t t = FrameDemoTime(k, kFps);
    if (t >= kEndTime) break;
    if (profiled(t)) {
      ProfiledFrame(t);
    } else {
      RunShowFrame(t);
      PresentShowFrame();
    }
  }
}

struct Figures {
  FrameStats segments[9];  // index 0: after the script's end
  int32_t worstAt[10];     // DemoTime of each segment's costliest frame; 9: the show's
  FrameStats show;
  double floorUs;
  double early, late;      // dissolve frames, microseconds
  double startupMs;
  double playerRealtime;
};

// x / of, or 0 where the clock gave no time at all (a browser's virtual clock), so that the
// JSON never holds a NaN or an infinity.
double Ratio(double x, double of) { return of > 0 ? x / of : 0; }

void PrintJson(const Figures& f) {
  auto stats = [&f](const FrameStats& s, int32_t worstAt) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"frames\": %lld, \"median_us\": %.1f, \"p99_us\": %.1f, \"max_us\": %.1f, "
                  "\"median_floors\": %.2f, \"max_floors\": %.2f, \"max_at_ms\": %d}",
                  static_cast<long long>(s.frames), s.medianUs, s.p99Us, s.maxUs,
                  Ratio(s.medianUs, f.floorUs), Ratio(s.maxUs, f.floorUs), worstAt);
    return std::string(text);
  };
  std::printf("{\"floor_us\": %.1f, \"segments\": {", f.floorUs);
  for (int s = 1; s <= 9; ++s)
    std::printf("%s\"%s\": %s", s > 1 ? ", " : "", SegmentName(s % 9),
                stats(f.segments[s % 9], f.worstAt[s % 9]).c_str());
  std::printf("}, \"show\": %s, \"dissolve\": {\"t%d_us\": %.1f, \"t%d_us\": %.1f, \"ratio\": %.3f}, "
              "\"player_x_realtime\": %.1f, \"startup_ms\": %.1f}\n",
              stats(f.show, f.worstAt[9]).c_str(), kDissolveEarly, f.early, kDissolveLate, f.late, Ratio(f.late, f.early),
              f.playerRealtime, f.startupMs);
}

void PrintTable(const Figures& f) {
  std::printf("floor: %.1f us\n", f.floorUs);
  std::printf("%-8s %7s %10s %10s %10s %8s %8s %9s\n", "segment", "frames", "median_us", "p99_us",
              "max_us", "median_x", "max_x", "max_at_ms");
  auto row = [&f](const char* name, const FrameStats& s, int32_t worstAt) {
    std::printf("%-8s %7lld %10.1f %10.1f %10.1f %8.2f %8.2f %9d\n", name,
                static_cast<long long>(s.frames), s.medianUs, s.p99Us, s.maxUs,
                Ratio(s.medianUs, f.floorUs), Ratio(s.maxUs, f.floorUs), worstAt);
  };
  for (int s = 1; s <= 9; ++s) row(SegmentName(s % 9), f.segments[s % 9], f.worstAt[s % 9]);
  row("show", f.show, f.worstAt[9]);
  std::printf("dissolve: %d ms %.1f us, %d ms %.1f us, ratio %.3f\n", kDissolveEarly, f.early,
              kDissolveLate, f.late, Ratio(f.late, f.early));
  std::printf("player: %.1f x real time over %d s of the song\n", f.playerRealtime, kSongSeconds);
  std::printf("start-up: %.1f ms\n", f.startupMs);
}

}  // namespace

constexpr const char* kBenchUsage =
    "usage: demo-bench [--json] [--profile-segment 0..8] [--profile-at MS]\n"
    "  Steps the whole show headless at 60 fps and prints the CPU time of each frame per\n"
    "  scene segment (frames, median, 99th percentile, maximum), the player's mixing speed\n"
    "  and the start-up time.\n"
    "  --json                 the same figures as one JSON object\n"
    "  --profile-segment N    steps the show once, the frames of segment N (0: after the\n"
    "                         script) in a function of their own for a profiler; no figures\n"
    "  --profile-at MS        the same for the one frame at DemoTime MS\n";

int DemoBenchMain(int argc, char** argv) {
  const double processStart = MonotonicMs();
  bool json = false;
  long segment = -1, at = kEndTime;  // none: no segment -1, no frame at kEndTime
  auto number = [](const char* text, long low, long high, long* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *value = v;
    return true;
  };
  // Error lines in the tools' one form: "demo-bench: what is wrong (see demo-bench --help)".
  auto badUse = [](const std::string& what) {
    std::fprintf(stderr, "demo-bench: %s (see demo-bench --help)\n", what.c_str());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kBenchUsage, stdout);
      return 0;
    }
    if (name == "--json") {
      json = true;
      continue;
    }
    const bool segmentOption = name == "--profile-segment";
    if (!segmentOption && name != "--profile-at") return badUse("unknown option " + name);
    if (i + 1 >= argc) return badUse(name + " needs a value");
    const char* value = argv[++i];
    const bool ok = segmentOption ? number(value, 0, 8, &segment) : number(value, kFirstDemoTime, kEndTime - 1, &at);
    if (!ok)
      return badUse("bad value for " + name + ": '" + value + "': give " +
                    (segmentOption ? std::string("a segment 0..8")
                                   : "a DemoTime " + std::to_string(kFirstDemoTime) + ".." + std::to_string(kEndTime - 1)));
  }
  Figures f{};
  const char* error = nullptr;
  if (!StartTimedShow(&error)) {
    std::fprintf(stderr, "demo-bench: %s\n", error);
    return 2;
  }
  if (segment >= 0 || at < kEndTime) {
    ProfileFrames([segment, at](int32_t t) { return SegmentAt(t) == segment || t == at; });
    StopTimedShow();
    return 0;
  }

  // The floor over the show's own Canvas and FrameImage in batches spread over the run,
  // between frames (the buffers put back each time), so that a change of load during the
  // run shifts the floor as it shifts the frames.
  FloorMeter floor(Scene.canvas, Display.frameImage);
  std::vector<double> perSegment[9], all;
  double worst[10] = {};
  for (int64_t k = 0;; ++k) {
    int32_t t = FrameDemoTime(k, kFps);
    if (t >= kEndTime) break;
    double cost = FrameCost(t);
    if (k == 0) f.startupMs = MonotonicMs() - processStart;  // the first frame is presented
    const int32_t segment = SegmentAt(t);
    perSegment[segment].push_back(cost);
    all.push_back(cost);
    for (int s : {segment, 9}) {
      if (cost > worst[s]) worst[s] = cost, f.worstAt[s] = t;
    }
    if (k % kFloorEvery == kFloorEvery - 1) floor.Measure(kFloorRepeats);
  }
  for (int s = 0; s < 9; ++s) f.segments[s] = Summarise(perSegment[s]);
  f.show = Summarise(all);
  f.early = RepeatedCost(kDissolveEarly);
  f.late = RepeatedCost(kDissolveLate);
  f.floorUs = floor.MedianUs();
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
