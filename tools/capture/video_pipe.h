// A video file made by ffmpeg from raw RGB frames on a pipe and a finished WAV file.
// ffmpeg is found on PATH and started with an argument vector (no shell). A regular file
// is written under a hidden name beside it, renamed into place only after a clean exit; a
// device, a FIFO or standard output is written by ffmpeg directly (see output_file.h).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tools/files/output_file.h"

struct VideoPipe {
  std::string path;      // the name given
  OutputTarget where;    // where ffmpeg writes; where.temp is cleared once renamed
  pid_t pid = -1;
  int frameFd = -1;      // ffmpeg's standard input
};

// How the video is encoded.
enum class VideoPreset {
  kByExtension,  // chosen by the file name, as below
  kVideoSite,    // 640 x 480 frames at 60 fps, enlarged 4x by whole pixels (2560 x 1920) into a
                 // 3840 x 2160 picture with black bars; H.264 yuv420p at constant quality 10,
                 // AAC at 384 kbit/s (its fast coder: the default one stays near 290 whatever it is asked),
                 // MP4 with its index first so that browsers play it at once
};
constexpr int32_t kVideoSiteFps = 60;

// The full path of `program` in a folder of PATH, or empty when there is none.
std::string FindOnPath(const char* program);

// True when ffmpeg is on PATH; otherwise false with the one-line reason in `error`.
bool FfmpegFound(std::string* error);

// The name ffmpeg writes a regular file under: "dir/.stem.partial.ext", keeping the
// extension that chooses the container.
std::string PartialVideoName(const std::string& path);

// Decides where the video goes (as planOutput). Empty on success, else one line.
std::string PlanVideo(const std::string& path, OutputTarget& where);

// Starts ffmpeg for `width` x `height` RGB24 frames at `fps`, with the sound of `wavPath`.
// The codecs: H.264 (high quality, yuv420p) for .mkv, .mp4 and .mov, FLAC sound in .mkv
// and AAC in the others; ffmpeg's own defaults for other containers. A name without an
// extension gets Matroska. False with a one-line reason in `error`.
bool StartVideo(VideoPipe& video, const std::string& path, const OutputTarget& where, VideoPreset preset,
                int32_t width, int32_t height, int32_t fps, const std::string& wavPath, std::string* error);
// Hands one frame (width * height * 3 bytes) to ffmpeg.
bool WriteVideoFrame(VideoPipe& video, const uint8_t* rgb, size_t bytes, std::string* error);
// Ends the frame stream, waits for ffmpeg and renames its file into place when it
// succeeded; otherwise removes what it wrote.
bool FinishVideo(VideoPipe& video, std::string* error);
// Stops ffmpeg and removes what it wrote (after a failure elsewhere).
void AbandonVideo(VideoPipe& video);
