// demo-capture: renders the show headless, deterministically, into PNG frames.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/capture/capture_options.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/screen_rgb.h"
#include "tools/show_runner/show_runner.h"

namespace {

constexpr int kBadUse = 2;

int Fail(const std::string& message) {
  std::fprintf(stderr, "demo-capture: %s\n", message.c_str());
  return kBadUse;
}

// Makes sure `dir` exists and takes files, before any frame is rendered.
bool PrepareFolder(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = dir + " is not a folder";
    return false;
  }
  std::string probe = dir + "/.demo-capture-probe";
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (!file) {
    *error = "cannot write into " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  std::remove(probe.c_str());
  return true;
}

// Where the frames go: the picture of each written frame, enlarged and encoded.
struct FrameWriter {
  const CaptureOptions& options;
  std::vector<uint8_t> rgb;
  explicit FrameWriter(const CaptureOptions& o)
      : options(o), rgb(static_cast<size_t>(kScreenRgbWidth) * kScreenRgbHeight * o.scale * o.scale * 3) {}

  bool Write(const std::string& name, std::string* error) {
    PresentShowFrame();
    ScreenToRgb(ScreenPixels(), options.depth, options.scale, rgb.data());
    return WritePng(options.framesDir + "/" + name, rgb.data(), kScreenRgbWidth * options.scale,
                    kScreenRgbHeight * options.scale, error);
  }
};

// A progress bar on standard error, only when it is a terminal.
struct Progress {
  bool shown;
  int64_t total;
  int lastPercent = -1;
  Progress(bool quiet, int64_t frames) : shown(!quiet && isatty(2)), total(frames > 0 ? frames : 1) {}
  void Update(int64_t done) {
    if (!shown) return;
    int percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent) return;
    lastPercent = percent;
    char bar[41];
    for (int i = 0; i < 40; ++i) bar[i] = i < percent * 40 / 100 ? '#' : '.';
    bar[40] = 0;
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  }
  ~Progress() {
    if (shown && lastPercent >= 0) std::fprintf(stderr, "\n");
  }
};

std::string FrameName(int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
  return name;
}

// Single frames at the --at times, the show stepped at the frame rate in between.
bool CaptureAt(const CaptureOptions& o, FrameWriter& writer, std::string* error) {
  Progress progress(o.quiet, o.at.back() - kFirstDemoTime);
  int64_t k = 0;
  for (int32_t target : o.at) {
    for (int32_t t = FrameDemoTime(k, o.fps); t < target; t = FrameDemoTime(++k, o.fps)) {
      RunShowFrame(t);
      progress.Update(t - kFirstDemoTime);
    }
    if (FrameDemoTime(k, o.fps) == target) ++k;  // the frame at the rate is this one
    RunShowFrame(target);
    if (!writer.Write("at_" + std::to_string(target) + ".png", error)) return false;
  }
  progress.Update(o.at.back() - kFirstDemoTime);
  return true;
}

// Every frame from 0 on, those with DemoTime in [from, to) written.
bool CaptureRange(const CaptureOptions& o, FrameWriter& writer, std::string* error) {
  Progress progress(o.quiet, int64_t{o.to} - kFirstDemoTime);
  for (int64_t k = 0;; ++k) {
    int32_t t = FrameDemoTime(k, o.fps);
    if (t >= o.to) break;
    RunShowFrame(t);
    if (t >= o.from && !writer.Write(FrameName(k), error)) return false;
    progress.Update(t - kFirstDemoTime);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(argc, argv, &options, &error)) return Fail(error + " (see --help)");
  if (options.help) {
    std::fputs(CaptureUsage(), stdout);
    return 0;
  }
  if (!PrepareFolder(options.framesDir, &error)) return Fail(error);
  const char* startError = nullptr;
  if (!StartShow(options.depth, &startError)) return Fail(startError);
  FrameWriter writer(options);
  bool ok = options.at.empty() ? CaptureRange(options, writer, &error)
                               : CaptureAt(options, writer, &error);
  StopShow();
  return ok ? 0 : Fail(error);
}
