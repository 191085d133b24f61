// Command line of demo-capture: what to render and where to put it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/video_pipe.h"

struct CaptureOptions {
  std::string framesDir;       // --frames DIR: PNG frames go here (created if missing)
  std::string videoPath;       // --video FILE: the written frames and their sound, by ffmpeg
  VideoPreset preset = VideoPreset::kByExtension;  // --video-site FILE.mp4: the preset for video sites
  std::string audioPath;       // --audio FILE.wav: the sound of the written frames
  std::vector<int32_t> at;     // --at MS...: single frames at these DemoTimes, ascending
  int32_t fps = 60;            // --fps N
  int32_t from = -300;         // --from MS: first DemoTime written (inclusive)
  int32_t to = 194000;         // --to MS: end of the written range (exclusive)
  bool rangeGiven = false;     // --from or --to was given
  int32_t depth = 24;          // --depth 15|16|24|32: the display conversion used
  int32_t scale = 1;           // --scale N: each pixel written as N x N
  bool quiet = false;          // --quiet: no progress display
  bool help = false;           // --help
};

// The usage text.
const char* CaptureUsage();
// Parses argv into `options`. False with a one-line reason in `error` for an unknown
// option, a missing or malformed value, a value out of range, or options that conflict.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error);
