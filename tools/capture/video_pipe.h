// A video file made by ffmpeg from raw RGB frames on a pipe and a finished WAV file.
// ffmpeg is found on PATH and started with an argument vector (no shell). It writes to a
// hidden partial name in the target folder, renamed into place only after a clean exit.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

struct VideoPipe {
  std::string path;      // the finished file
  std::string partial;   // what ffmpeg writes to until it has finished
  pid_t pid = -1;
  int frameFd = -1;      // ffmpeg's standard input
};

// The full path of `program` in a folder of PATH, or empty when there is none.
std::string FindOnPath(const char* program);

// True when ffmpeg is on PATH; otherwise false with the one-line reason in `error`.
bool FfmpegFound(std::string* error);

// The name ffmpeg writes to: "dir/.name.partial.ext", keeping the extension that chooses
// the container.
std::string PartialVideoName(const std::string& path);

// Starts ffmpeg for `width` x `height` RGB24 frames at `fps`, with the sound of `wavPath`.
// The codecs: H.264 (high quality, yuv420p) for .mkv, .mp4 and .mov, FLAC sound in .mkv
// and AAC in the others; ffmpeg's own defaults for other containers. A name without an
// extension gets Matroska. False with a one-line reason in `error`.
bool StartVideo(VideoPipe& video, const std::string& path, int32_t width, int32_t height,
                int32_t fps, const std::string& wavPath, std::string* error);
// Hands one frame (width * height * 3 bytes) to ffmpeg.
bool WriteVideoFrame(VideoPipe& video, const uint8_t* rgb, size_t bytes, std::string* error);
// Ends the frame stream, waits for ffmpeg and renames its file into place when it
// succeeded; otherwise removes what it wrote.
bool FinishVideo(VideoPipe& video, std::string* error);
// Stops ffmpeg and removes what it wrote (after a failure elsewhere).
void AbandonVideo(VideoPipe& video);
