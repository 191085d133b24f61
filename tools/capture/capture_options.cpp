// Parsing and checking the demo-capture command line.
#include "tools/capture/capture_options.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A whole-string decimal integer within [low, high].
bool ParseInt(const char* text, int64_t low, int64_t high, int32_t* value) {
  // An empty string has to be refused here: strtoll would return 0 with end at the terminator,
  // which passes the checks below wherever 0 is in range.
  if (!text || !*text) return false;
  // strtoll reports overflow through errno but does not clear it on success, so a stale value
  // would reject good input.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // A leftover character rejects text such as "60fps". The range is checked in 64 bits, before the
  // narrowing, so 4294967297 is refused and not wrapped to 1.
  if (errno != 0 || *end != 0 || v < low || v > high) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

constexpr int64_t kTimeLow = -300;        // frame 0
constexpr int64_t kTimeHigh = 100000000;  // about 28 hours of show

// A name for a WAV file: ending in .wav (any case), with no extension at all, or an existing
// device, FIFO or directory (which the output path names itself).
bool WavName(const std::string& path) {
  struct stat info;
  // A regular file or a path that does not exist yet goes on to be judged by its name.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return true;
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // Three cases count as no extension: no dot at all (also "-"), the last dot in a directory part
  // as in "v1.2/take", and a dot that opens the file name as in ".take".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == (slash == std::string::npos ? 0 : slash + 1))
    return true;
  // A name that ends in a dot gives an empty extension and is refused.
  std::string extension = path.substr(dot + 1);
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "wav";
}

}  // namespace

// The text is a fixed literal: the times, depths and rates in it are not taken from the constants,
// so a change to the parsing or the defaults has to be repeated here.
const char* CaptureUsage() {
  return "usage: demo-capture [--frames DIR] [--video FILE] [--audio FILE.wav] [--fps N]\n"
         "                    [--from MS] [--to MS] [--at MS]... [--depth 15|16|24|32]\n"
         "                    [--scale N] [--quiet]\n"
         "       demo-capture --video-site FILE.mp4 [--from MS] [--to MS] [--quiet]\n"
         "  Renders the show headless. Frame k shows DemoTime round(k * 1000 / fps) - 300;\n"
         "  every frame from k = 0 is computed, those with DemoTime in [from, to) are written\n"
         "  as DIR/frame_NNNNNN.png (N = k). Defaults: 60 fps, from -300, to 194000.\n"
         "  --at MS (repeatable, ascending) writes DIR/at_MS.png: the picture at exactly\n"
         "  DemoTime MS after the show has run at the frame rate up to it. A time between\n"
         "  two frames of the rate is rendered apart and changes no other frame or picture;\n"
         "  each is the one a run with only that --at writes. With --at, frames of\n"
         "  [from, to) are written only when --from or --to is given, and --video and\n"
         "  --audio follow those frames only.\n"
         "  --depth picks the display conversion (default 24), --scale enlarges N times.\n"
         "  --video FILE: the written frames at --fps with their sound, encoded by ffmpeg\n"
         "  (H.264 and FLAC in .mkv, H.264 and AAC in .mp4/.mov, ffmpeg's defaults otherwise).\n"
         "  --video-site FILE.mp4: the video for video sites: 60 fps, each pixel 4 x 4\n"
         "  (2560 x 1920) in a 3840 x 2160 picture with black bars, H.264 (yuv420p, constant\n"
         "  quality 10) and AAC at 320 kbit/s in an MP4 that browsers play as it loads.\n"
         "  --audio FILE.wav: 44,100 Hz 16-bit stereo, the samples the sound thread writes,\n"
         "  as heard: written frame k starts at sample round(k * 44100 / fps), the first\n"
         "  16,384 samples after the music starts are silence, then the song. Only WAV is\n"
         "  written: a name with another extension is refused.\n"
         "  FILE may be \"-\" (standard output), a device or a FIFO; a file appears whole or\n"
         "  not at all, and an interrupted capture (Ctrl-C, SIGTERM, SIGHUP) leaves nothing.\n";
}

// Works in two stages: the loop checks each value by itself, and the tests after it check
// combinations, which must wait because options may come in any order. Everything is gathered in a
// local record, so a failure sets only the error and leaves the caller's options untouched.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error) {
  CaptureOptions o;
  bool fpsGiven = false, scaleGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (std::strcmp(name, "--quiet") == 0) {
      o.quiet = true;
      continue;
    }
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
      // Parsing goes on after this, so a bad option later on the line still fails.
      o.help = true;
      continue;
    }
    // Testing the name before fetching a value lets an unknown last option be reported as unknown,
    // not as lacking a value. A new option needs an entry here and a branch below, where the final
    // else treats whatever remains as --scale.
    const bool takesValue = std::strcmp(name, "--frames") == 0 || std::strcmp(name, "--at") == 0 ||
                            std::strcmp(name, "--video") == 0 || std::strcmp(name, "--audio") == 0 ||
                            std::strcmp(name, "--video-site") == 0 ||
                            std::strcmp(name, "--fps") == 0 || std::strcmp(name, "--from") == 0 ||
                            std::strcmp(name, "--to") == 0 || std::strcmp(name, "--depth") == 0 ||
                            std::strcmp(name, "--scale") == 0;
    if (!takesValue) {
      *error = std::string("unknown option ") + name;
      return false;
    }
    if (i + 1 >= argc) {
      *error = std::string(name) + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, which lets negative times such as "--from
    // -300" through.
    const char* value = argv[++i];
    bool ok = true;
    int32_t v = 0;
    if (std::strcmp(name, "--frames") == 0) {
      ok = *value != 0;
      o.framesDir = value;
    } else if (std::strcmp(name, "--video") == 0 || std::strcmp(name, "--video-site") == 0) {
      ok = *value != 0;
      // Both video options store into videoPath, so a path already there means a repeat or a mix
      // of the two.
      if (!o.videoPath.empty()) {
        *error = "give one of --video and --video-site, once";
        return false;
      }
      o.videoPath = value;
      if (std::strcmp(name, "--video-site") == 0) o.preset = VideoPreset::kVideoSite;
    } else if (std::strcmp(name, "--audio") == 0) {
      ok = *value != 0;
      o.audioPath = value;
    } else if (std::strcmp(name, "--at") == 0) {
      ok = ParseInt(value, kTimeLow, kTimeHigh, &v);
      // Equal times are refused too. Testing ok first keeps a malformed number from being reported
      // as an ordering error, since v is then still 0.
      if (ok && !o.at.empty() && v <= o.at.back()) {
        *error = "--at times must be ascending";
        return false;
      }
      o.at.push_back(v);
    } else if (std::strcmp(name, "--fps") == 0) {
      ok = ParseInt(value, 1, 1000, &o.fps);
      // Records that the option was present, so --video-site can refuse it even when the value
      // equals the preset's rate.
      fpsGiven = true;
    } else if (std::strcmp(name, "--from") == 0) {
      ok = ParseInt(value, kTimeLow, kTimeHigh, &o.from);
      o.rangeGiven = true;
    } else if (std::strcmp(name, "--to") == 0) {
      ok = ParseInt(value, kTimeLow, kTimeHigh, &o.to);
      o.rangeGiven = true;
    } else if (std::strcmp(name, "--depth") == 0) {
      // ParseInt admits every number from 15 to 32; the second half narrows that to the four
      // supported depths.
      ok = ParseInt(value, 15, 32, &o.depth) &&
           (o.depth == 15 || o.depth == 16 || o.depth == 24 || o.depth == 32);
    } else {
      ok = ParseInt(value, 1, 8, &o.scale);
      scaleGiven = true;
    }
    if (!ok) {
      *error = std::string("bad value for ") + name + ": '" + value + "'";
      return false;
    }
  }
  // Returning before the combination checks lets --help succeed without any output option.
  if (o.help) {
    *options = o;
    return true;
  }
  if (o.framesDir.empty() && o.videoPath.empty() && o.audioPath.empty()) {
    *error = "nothing to write: give --frames DIR, --video FILE or --audio FILE.wav";
    return false;
  }
  if (!o.audioPath.empty() && !WavName(o.audioPath)) {
    *error = "--audio writes WAV only (44,100 Hz 16-bit stereo): name it .wav, or give \"-\", a device or a FIFO";
    return false;
  }
  if (o.preset == VideoPreset::kVideoSite) {
    // Depth has no flag of its own and is judged by value, so an explicit --depth 24 passes.
    if (fpsGiven || scaleGiven || o.depth != 24) {
      *error = "--video-site sets its own rate, size and depth: leave out --fps, --scale and --depth";
      return false;
    }
    o.fps = kVideoSiteFps;
  }
  // Both paths are empty when only --frames is given, hence the first test. Giving "-" to both is
  // refused as well, since they would share standard output.
  if (!o.videoPath.empty() && o.videoPath == o.audioPath) {
    *error = "--video and --audio need different files";
    return false;
  }
  if (!o.at.empty() && o.framesDir.empty()) {
    *error = "--at writes its pictures into --frames DIR";
    return false;
  }
  // Times given with --at alone select no span of frames, so a video or sound file would have
  // nothing to record.
  if (!o.at.empty() && !o.rangeGiven && (!o.videoPath.empty() || !o.audioPath.empty())) {
    *error = "with --at, --video and --audio record only the span of --from and --to: give one";
    return false;
  }
  // The span excludes its end, so equal bounds would hold no frame. Defaults take part: --from
  // 200000 without --to fails against the default end of 194000.
  if (o.from >= o.to) {
    *error = "--from must lie before --to";
    return false;
  }
  *options = o;
  return true;
}
