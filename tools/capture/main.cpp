// demo-capture: renders the show headless, deterministically, into PNG frames, a video
// and a WAV file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/capture/audio_capture.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/screen_rgb.h"
#include "tools/capture/video_pipe.h"
#include "hosts/show_runner.h"
#include "tools/files/output_file.h"
#include "tools/files/tool_messages.h"
#include "tools/files/wav_output.h"

namespace {

constexpr const char* kTool = "demo-capture";

// Makes sure `dir` exists and takes files, before any frame is rendered.
bool PrepareFolder(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = dir + " is not a directory";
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

// A stop signal (see installStopSignals): the capture stops and removes what it has not
// finished.
bool CheckInterrupt(std::string* error) {
  if (stopRequested()) *error = "interrupted; nothing unfinished is left";
  return !stopRequested();
}

// Where the frames go: the picture of each written frame, enlarged, as PNG files and/or
// as video frames; --at pictures only as PNG files.
struct FrameWriter {
  const CaptureOptions& options;
  VideoPipe* video;  // null without --video
  std::vector<uint8_t> rgb;
  FrameWriter(const CaptureOptions& o, VideoPipe* v)
      : options(o), video(v), rgb(static_cast<size_t>(kScreenRgbWidth) * kScreenRgbHeight * o.scale * o.scale * 3) {}

  // Converts the frame just run as the display does, into rgb.
  void Take() {
    PresentShowFrame();
    ScreenToRgb(ScreenPixels(), options.depth, options.scale, rgb.data());
  }
  bool Png(const std::string& name, std::string* error) const {
    return WritePng(options.framesDir + "/" + name, rgb.data(), kScreenRgbWidth * options.scale,
                    kScreenRgbHeight * options.scale, error);
  }
  // A frame of the span: to the video and to the frames folder, whichever are asked for.
  bool Frame(const std::string& name, std::string* error) const {
    if (video && !WriteVideoFrame(*video, rgb.data(), rgb.size(), error)) return false;
    return options.framesDir.empty() || Png(name, error);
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

std::string StillName(int32_t demoTime) { return "at_" + std::to_string(demoTime) + ".png"; }

// An --at time between two frames of the rate: its picture is rendered and written by a
// child process, a copy of the show as it stands after the frame before it. The picture
// therefore takes no part in the show's history (its title events, spins and counters),
// and the run goes on from the state the child started from.
bool WriteStillApart(int32_t demoTime, FrameWriter& writer, std::string* error) {
  int reason[2];  // the child's error line, if any
  if (pipe2(reason, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = std::string("cannot start a process: ") + std::strerror(errno);
    close(reason[0]);
    close(reason[1]);
    return false;
  }
  if (child == 0) {
    // _exit: nothing of the parent's (buffered files, unfinished outputs) is flushed or
    // cleaned up from here.
    close(reason[0]);
    std::string childError;
    RunShowFrame(demoTime);
    writer.Take();
    if (writer.Png(StillName(demoTime), &childError)) _exit(0);
    // Should the reason not get through, the parent gives a general one.
    [[maybe_unused]] const ssize_t sent = write(reason[1], childError.data(), childError.size());
    _exit(1);
  }
  close(reason[1]);
  std::string message;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(reason[0], buffer, sizeof buffer);
    if (n > 0) message.append(buffer, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(reason[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (!CheckInterrupt(error)) return false;
  *error = message.empty() ? "the picture at " + std::to_string(demoTime) + " was not written"
                           : message;
  return false;
}

// Every frame of the rate from 0 on, as far as the span and the --at times need: frames
// with DemoTime in [from, to) are written when the span is asked for, the --at times as
// single pictures. An --at time on the rate is that frame; one between two frames is
// rendered apart, so that no --at picture changes any other picture.
bool CaptureFrames(const CaptureOptions& o, bool span, FrameWriter& writer, std::string* error) {
  const int32_t spanEnd = span ? o.to : kFirstDemoTime;
  const int32_t last = o.at.empty() ? spanEnd : std::max(spanEnd, o.at.back() + 1);
  Progress progress(o.quiet, FirstFrameAtOrAfter(last, o.fps), "frames");
  size_t next = 0;  // the next --at time
  for (int64_t k = 0;; ++k) {
    const int32_t t = FrameDemoTime(k, o.fps);
    for (; next < o.at.size() && o.at[next] < t; ++next)
      if (!WriteStillApart(o.at[next], writer, error)) return false;
    if (t >= spanEnd && next == o.at.size()) break;
    if (!CheckInterrupt(error)) return false;
    RunShowFrame(t);
    const bool inSpan = span && t >= o.from && t < o.to;
    const bool still = next < o.at.size() && o.at[next] == t;
    if (inSpan || still) writer.Take();
    if (inSpan && !writer.Frame(FrameName(k), error)) return false;
    if (still && !writer.Png(StillName(o.at[next++]), error)) return false;
    progress.Update(k + 1);
  }
  return true;
}

// Set when the show holds no stored module: the sound written is silence.
bool SoundIsSilence = false;

// The sound of the written frames k0 .. k1 - 1 (`frames` stream frames from the first),
// rendered from the start of the music on, into each open output.
bool CaptureSound(const CaptureOptions& o, int64_t frames, std::vector<OutputFile*> outputs, std::string* error) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are written as they lie");
  const int64_t first = AudioFrameOfVideoFrame(FirstFrameAtOrAfter(o.from, o.fps), o.fps);
  auto audio = std::make_unique<ShowAudio>();
  OpenShowAudio(*audio);
  SoundIsSilence = !audio->moduleStored;
  SkipAudioTo(*audio, first);
  for (int64_t left = frames; left > 0;) {
    if (!CheckInterrupt(error)) return false;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(left, kAudioChunkFrames));
    const int16_t* pcm = NextAudio(*audio, n);
    for (OutputFile* out : outputs) {
      if (!out->write(pcm, size_t{n} * 4)) {
        *error = stopRequested() ? "interrupted; nothing unfinished is left" : "cannot write " + out->error();
        return false;
      }
    }
    left -= n;
  }
  return true;
}

// A temporary file for the sound ffmpeg reads beside the frames, in the system's
// temporary folder (the video may go to a device or a pipe with no folder of its own).
struct TemporarySound {
  std::string path;
  ~TemporarySound() {
    if (!path.empty()) std::remove(path.c_str());
  }
  bool Make(std::string* error) {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/demo-capture-XXXXXX.wav";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
      *error = "cannot make a temporary file for the video's sound in " + name.substr(0, name.rfind('/')) + ": " +
               std::strerror(errno);
      return false;
    }
    close(fd);
    path = name;
    return true;
  }
};

// Everything a capture writes, so that a failure anywhere removes every unfinished file.
struct Outputs {
  OutputFile wav;            // --audio
  OutputFile soundForVideo;  // the sound that ffmpeg reads for --video
  TemporarySound soundFile;
  VideoPipe video;

  ~Outputs() {
    wav.discard();
    soundForVideo.discard();
    AbandonVideo(video);
  }
};

bool Capture(const CaptureOptions& o, std::string* error) {
  // With --at alone only the single pictures are written; --from or --to adds the span.
  const bool span = o.at.empty() || o.rangeGiven;
  const int64_t k0 = span ? FirstFrameAtOrAfter(o.from, o.fps) : 0;
  const int64_t k1 = span ? FirstFrameAtOrAfter(o.to, o.fps) : 0;
  const bool wantVideo = !o.videoPath.empty();
  if ((wantVideo || !o.audioPath.empty()) && k1 <= k0) {
    *error = "no frame lies in [--from, --to) at this frame rate";
    return false;
  }
  if (!o.framesDir.empty() && !PrepareFolder(o.framesDir, error)) return false;
  Outputs out;
  OutputTarget videoTarget;
  if (wantVideo) {
    if (!FfmpegFound(error)) return false;
    const std::string e = PlanVideo(o.videoPath, videoTarget);
    if (!e.empty()) {
      *error = "cannot write " + e;
      return false;
    }
    // Makes sure the hidden name can be written before anything is rendered.
    if (!videoTarget.direct) {
      const int fd = open(videoTarget.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        *error = "cannot write " + o.videoPath + ": " + std::strerror(errno);
        return false;
      }
      close(fd);
      unlink(videoTarget.temp.c_str());
    }
  }
  const int64_t soundFrames = AudioFrameOfVideoFrame(k1, o.fps) - AudioFrameOfVideoFrame(k0, o.fps);
  std::vector<OutputFile*> sound;
  if (!o.audioPath.empty()) {
    const std::string e = openWavOutput(out.wav, o.audioPath, static_cast<uint64_t>(soundFrames));
    if (!e.empty()) {
      *error = "cannot write " + e;
      return false;
    }
    sound.push_back(&out.wav);
  }
  if (wantVideo) {
    if (!out.soundFile.Make(error)) return false;
    const std::string e = openWavOutput(out.soundForVideo, out.soundFile.path, static_cast<uint64_t>(soundFrames));
    if (!e.empty()) {
      *error = "cannot write " + e;
      return false;
    }
    sound.push_back(&out.soundForVideo);
  }
  if (!sound.empty()) {
    if (!CaptureSound(o, soundFrames, sound, error)) return false;
    if (wantVideo && !out.soundForVideo.commit()) {
      *error = "cannot write " + out.soundForVideo.error();
      return false;
    }
  }
  auto finishSound = [&] {
    if (o.audioPath.empty() || out.wav.commit()) return true;
    *error = stopRequested() ? "interrupted; nothing unfinished is left" : "cannot write " + out.wav.error();
    return false;
  };
  if (o.framesDir.empty() && !wantVideo) return finishSound();

  const char* startError = nullptr;
  if (!StartShow(o.depth, &startError)) {
    *error = startError;
    return false;
  }
  if (wantVideo && !StartVideo(out.video, o.videoPath, videoTarget, o.preset, kScreenRgbWidth * o.scale,
                               kScreenRgbHeight * o.scale, o.fps, out.soundFile.path, error)) {
    StopShow();
    return false;
  }
  FrameWriter writer(o, wantVideo ? &out.video : nullptr);
  bool ok = CaptureFrames(o, span, writer, error);
  StopShow();
  if (ok && wantVideo) ok = FinishVideo(out.video, error);
  return ok && finishSound();
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions options;
  std::string error;
  if (!ParseCaptureOptions(argc, argv, &options, &error)) return toolBadUse(kTool, error);
  if (options.help) {
    std::fputs(CaptureUsage(), stdout);
    return 0;
  }
  installStopSignals();
  if (!Capture(options, &error)) return toolFailure(kTool, error);
  if (SoundIsSilence && !options.quiet)
    std::fprintf(stderr, "demo-capture: the show holds no stored module; the sound is silence\n");
  return 0;
}
