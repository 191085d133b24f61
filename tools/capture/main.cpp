// demo-capture: renders the show headless, deterministically, into PNG frames, a video
// and a WAV file.
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/capture/audio_capture.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/screen_rgb.h"
#include "tools/capture/video_pipe.h"
#include "tools/capture/wav_file.h"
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

// Set by SIGINT or SIGTERM: the capture stops and removes what it has not finished.
volatile sig_atomic_t Interrupted = 0;
void OnInterrupt(int) { Interrupted = 1; }

bool CheckInterrupt(std::string* error) {
  if (Interrupted) *error = "interrupted";
  return !Interrupted;
}

// Where the frames go: the picture of each written frame, enlarged, as PNG files and/or
// as video frames.
struct FrameWriter {
  const CaptureOptions& options;
  VideoPipe* video;  // null without --video
  std::vector<uint8_t> rgb;
  FrameWriter(const CaptureOptions& o, VideoPipe* v)
      : options(o), video(v), rgb(static_cast<size_t>(kScreenRgbWidth) * kScreenRgbHeight * o.scale * o.scale * 3) {}

  bool Write(const std::string& name, std::string* error) {
    PresentShowFrame();
    ScreenToRgb(ScreenPixels(), options.depth, options.scale, rgb.data());
    if (video && !WriteVideoFrame(*video, rgb.data(), rgb.size(), error)) return false;
    return options.framesDir.empty() ||
           WritePng(options.framesDir + "/" + name, rgb.data(), kScreenRgbWidth * options.scale,
                    kScreenRgbHeight * options.scale, error);
  }
};

double WallSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A progress bar on standard error, only when it is a terminal: done of total and the rate.
struct Progress {
  bool shown;
  int64_t total;
  const char* unit;
  double started = WallSeconds(), lastShown = -1;
  Progress(bool quiet, int64_t count, const char* what)
      : shown(!quiet && isatty(2)), total(count > 0 ? count : 1), unit(what) {}
  void Update(int64_t done) {
    if (!shown) return;
    const double now = WallSeconds();
    if (now - lastShown < 0.1 && done < total) return;
    lastShown = now;
    const int percent = static_cast<int>(done * 100 / total);
    char bar[41];
    for (int i = 0; i < 40; ++i) bar[i] = i < percent * 40 / 100 ? '#' : '.';
    bar[40] = 0;
    const double rate = now > started ? static_cast<double>(done) / (now - started) : 0;
    std::fprintf(stderr, "\r[%s] %3d%% %lld/%lld %s, %.0f/s ", bar, percent, static_cast<long long>(done),
                 static_cast<long long>(total), unit, rate);
  }
  ~Progress() {
    if (shown && lastShown >= 0) std::fprintf(stderr, "\n");
  }
};

// The first frame at `fps` whose DemoTime is at least `t`.
int64_t FirstFrameAtOrAfter(int32_t t, int32_t fps) {
  int64_t k = std::max<int64_t>(0, (int64_t{t} - kFirstDemoTime) * fps / 1000 - 1);  // a frame or two early
  while (k > 0 && FrameDemoTime(k - 1, fps) >= t) --k;
  while (FrameDemoTime(k, fps) < t) ++k;
  return k;
}

std::string FrameName(int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
  return name;
}

// Single frames at the --at times, the show stepped at the frame rate in between.
bool CaptureAt(const CaptureOptions& o, FrameWriter& writer, std::string* error) {
  Progress progress(o.quiet, o.at.back() - kFirstDemoTime, "ms");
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
  Progress progress(o.quiet, FirstFrameAtOrAfter(o.to, o.fps), "frames");
  for (int64_t k = 0;; ++k) {
    int32_t t = FrameDemoTime(k, o.fps);
    if (t >= o.to) break;
    if (!CheckInterrupt(error)) return false;
    RunShowFrame(t);
    if (t >= o.from && !writer.Write(FrameName(k), error)) return false;
    progress.Update(k + 1);
  }
  return true;
}

// Set when the show holds no stored module: the sound written is silence.
bool SoundIsSilence = false;

// The sound of the written frames k0 .. k1 - 1 into a WAV file, rendered from the start of
// the music on.
bool CaptureSound(const CaptureOptions& o, WavFile& wav, std::string* error) {
  const int64_t first = AudioFrameOfVideoFrame(FirstFrameAtOrAfter(o.from, o.fps), o.fps);
  auto audio = std::make_unique<ShowAudio>();
  OpenShowAudio(*audio);
  SoundIsSilence = !audio->moduleStored;
  SkipAudioTo(*audio, first);
  for (int64_t left = wav.framesDeclared; left > 0;) {
    if (!CheckInterrupt(error)) return false;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(left, kAudioChunkFrames));
    if (!WriteWavFrames(wav, NextAudio(*audio, n), n, error)) return false;
    left -= n;
  }
  return FinishWav(wav, error);
}

// Makes sure a file can be created at the partial name before anything is rendered.
bool ProbeWritable(const std::string& path, const std::string& probe, std::string* error) {
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (!file) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  std::remove(probe.c_str());
  return true;
}

// Everything a capture writes, so that a failure anywhere removes every unfinished file.
struct Outputs {
  WavFile wav;             // --audio, or the sound that ffmpeg reads for --video
  std::string soundForVideo;
  bool soundIsTemporary = false;
  VideoPipe video;

  ~Outputs() {
    AbandonWav(wav);
    AbandonVideo(video);
    if (soundIsTemporary) std::remove(soundForVideo.c_str());
  }
};

bool Capture(const CaptureOptions& o, std::string* error) {
  const bool range = o.at.empty();
  const int64_t k0 = range ? FirstFrameAtOrAfter(o.from, o.fps) : 0;
  const int64_t k1 = range ? FirstFrameAtOrAfter(o.to, o.fps) : 0;
  const bool wantVideo = !o.videoPath.empty();
  if ((wantVideo || !o.audioPath.empty()) && k1 <= k0) {
    *error = "no frame lies in [--from, --to) at this frame rate";
    return false;
  }
  if (!o.framesDir.empty() && !PrepareFolder(o.framesDir, error)) return false;
  Outputs out;
  if (wantVideo) {
    if (!FfmpegFound(error)) return false;
    if (!ProbeWritable(o.videoPath, PartialVideoName(o.videoPath), error)) return false;
  }
  const int64_t soundFrames = AudioFrameOfVideoFrame(k1, o.fps) - AudioFrameOfVideoFrame(k0, o.fps);
  if (!o.audioPath.empty() || wantVideo) {
    out.soundIsTemporary = o.audioPath.empty();
    out.soundForVideo = out.soundIsTemporary ? PartialName(o.videoPath) + ".wav" : o.audioPath;
    if (!OpenWav(out.wav, out.soundForVideo, soundFrames, error)) {
      if (out.soundIsTemporary) *error = "cannot write " + o.videoPath + ": " + *error;
      return false;
    }
    if (!CaptureSound(o, out.wav, error)) return false;
  }
  if (o.framesDir.empty() && !wantVideo) return true;

  const char* startError = nullptr;
  if (!StartShow(o.depth, &startError)) {
    *error = startError;
    return false;
  }
  if (wantVideo && !StartVideo(out.video, o.videoPath, kScreenRgbWidth * o.scale, kScreenRgbHeight * o.scale,
                               o.fps, out.soundForVideo, error)) {
    StopShow();
    return false;
  }
  FrameWriter writer(o, wantVideo ? &out.video : nullptr);
  bool ok = range ? CaptureRange(o, writer, error) : CaptureAt(o, writer, error);
  StopShow();
  if (ok && wantVideo) ok = FinishVideo(out.video, error);
  return ok;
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
  signal(SIGINT, OnInterrupt);
  signal(SIGTERM, OnInterrupt);
  if (!Capture(options, &error)) return Fail(error);
  if (SoundIsSilence && !options.quiet)
    std::fprintf(stderr, "demo-capture: the show holds no stored module; the sound is silence\n");
  return 0;
}
