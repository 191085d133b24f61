// demo-bench: steps the whole show headless at 60 fps and reports the CPU time of each
// frame (script, text overlay, expansion, 24-bit conversion) per segment, the dissolve's
// cost at a small and a huge blur radius, and the start-up time.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "timeline/timeline.h"
#include "tools/bench/frame_stats.h"
#include "tools/show_runner/show_runner.h"

namespace {

constexpr int32_t kFps = 60;
constexpr int32_t kEndTime = 301000;  // a second of the tail past the script's end
constexpr int32_t kDissolveEarly = 190500;
constexpr int32_t kDissolveLate = 299000;
constexpr int kDissolveRepeats = 31;

double ThreadMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double WallMillis() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double FrameCost(int32_t t) {
  double start = ThreadMicros();
  RunShowFrame(t);
  PresentShowFrame();
  return ThreadMicros() - start;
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

void PrintJson(const FrameStats* segments, const FrameStats& show, double early, double late,
               double startupMs) {
  auto stats = [](const FrameStats& s) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "{\"frames\": %lld, \"median_us\": %.1f, \"p99_us\": %.1f, \"max_us\": %.1f}",
                  static_cast<long long>(s.frames), s.medianUs, s.p99Us, s.maxUs);
    return std::string(text);
  };
  std::printf("{\"segments\": {");
  for (int s = 1; s <= 9; ++s)
    std::printf("%s\"%s\": %s", s > 1 ? ", " : "", SegmentName(s % 9), stats(segments[s % 9]).c_str());
  std::printf("}, \"show\": %s, \"dissolve\": {\"t%d_us\": %.1f, \"t%d_us\": %.1f, \"ratio\": %.3f}, "
              "\"startup_ms\": %.1f}\n",
              stats(show).c_str(), kDissolveEarly, early, kDissolveLate, late, late / early, startupMs);
}

void PrintTable(const FrameStats* segments, const FrameStats& show, double early, double late,
                double startupMs) {
  std::printf("%-8s %7s %10s %10s %10s\n", "segment", "frames", "median_us", "p99_us", "max_us");
  auto row = [](const char* name, const FrameStats& s) {
    std::printf("%-8s %7lld %10.1f %10.1f %10.1f\n", name, static_cast<long long>(s.frames),
                s.medianUs, s.p99Us, s.maxUs);
  };
  for (int s = 1; s <= 9; ++s) row(SegmentName(s % 9), segments[s % 9]);
  row("show", show);
  std::printf("dissolve: %d ms %.1f us, %d ms %.1f us, ratio %.3f\n", kDissolveEarly, early,
              kDissolveLate, late, late / early);
  std::printf("start-up: %.1f ms\n", startupMs);
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      std::fprintf(stderr, "demo-bench: unknown option %s (usage: demo-bench [--json])\n", argv[i]);
      return 2;
    }
  }
  double startupStart = WallMillis();
  const char* error = nullptr;
  if (!StartShow(24, &error)) {
    std::fprintf(stderr, "demo-bench: %s\n", error);
    return 2;
  }
  double startupMs = WallMillis() - startupStart;

  std::vector<double> perSegment[9], all;
  for (int64_t k = 0;; ++k) {
    int32_t t = FrameDemoTime(k, kFps);
    if (t >= kEndTime) break;
    double cost = FrameCost(t);
    perSegment[SegmentAt(t)].push_back(cost);
    all.push_back(cost);
  }
  FrameStats segments[9];
  for (int s = 0; s < 9; ++s) segments[s] = Summarise(perSegment[s]);
  FrameStats show = Summarise(all);
  double early = RepeatedCost(kDissolveEarly), late = RepeatedCost(kDissolveLate);
  StopShow();

  if (json)
    PrintJson(segments, show, early, late, startupMs);
  else
    PrintTable(segments, show, early, late, startupMs);
  return 0;
}
