// Starting ffmpeg with posix_spawn, feeding it frames, and finishing or abandoning its file.
#include "tools/capture/video_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Runs ffmpeg as a child process that reads raw frames from a pipe and its sound from a WAV file.
// PlanVideo picks the names, StartVideo spawns the child, WriteVideoFrame feeds it, and
// FinishVideo ends the stream, waits and renames the result. The calls share one VideoPipe, where
// a pid or frameFd of -1 and an empty where.temp mark what is already released. AbandonVideo
// relies on these marks, so it can follow a failure at any step or a finished video.
extern char** environ;

namespace {

std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  // For "a.b/clip" the dot lies before the base name, and for "out/.mp4" it is the first character
  // of the name; both count as having no extension.
  if (dot == std::string::npos || dot <= base) return "";  // none, or a hidden name's dot
  return path.substr(dot + 1);
}

// The codec choice that follows from the preset or the container.
void AddCodecs(std::vector<std::string>& args, const std::string& extension, VideoPreset preset) {
  if (preset == VideoPreset::kVideoSite) {
    // Nearest-neighbour scaling by a whole factor repeats each pixel 4 x 4 times; the bars'
    // offsets are even, so 4:2:0 chroma blocks never straddle two source pixels.
    for (const char* a : {"-vf", "scale=2560:1920:flags=neighbor,pad=3840:2160:640:120:black,format=yuv420p",
                          "-c:v", "libx264", "-preset", "medium", "-crf", "10", "-profile:v", "high",
                          "-level:v", "5.2", "-r", "60", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "384k",
                          "-movflags", "+faststart", "-f", "mp4"})
      args.push_back(a);
    return;
  }
  const bool h264 = extension == "mkv" || extension == "mp4" || extension == "mov" || extension.empty();
  // Other containers get no codec arguments here, which leaves the choice to ffmpeg.
  if (!h264) return;
  for (const char* a : {"-c:v", "libx264", "-preset", "medium", "-crf", "12", "-pix_fmt", "yuv420p"})
    args.push_back(a);
  const bool matroska = extension == "mkv" || extension.empty();
  for (const char* a : {"-c:a", matroska ? "flac" : "aac", "-b:a", "320k"}) args.push_back(a);
  // ffmpeg picks the container from the output name, so a name without an extension, or standard
  // output, needs it spelled out.
  if (extension.empty()) {
    args.push_back("-f");
    args.push_back("matroska");
  }
}

// Waits for ffmpeg; true when it ended with exit code 0.
bool Reap(VideoPipe& video, std::string* why) {
  int status = 0;
  while (waitpid(video.pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *why = std::string("waiting for ffmpeg: ") + std::strerror(errno);
      video.pid = -1;
      return false;
    }
  }
  // Once waited for, the process id may be reused by the system; clearing it keeps AbandonVideo
  // from signalling a stranger.
  video.pid = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *why = WIFEXITED(status) ? "ffmpeg ended with exit code " + std::to_string(WEXITSTATUS(status))
                           : "ffmpeg ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

}  // namespace

std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string folders(path);
  // The bound is inclusive so that an empty last entry counts: "/bin:" has length 5, and the
  // second round starts at 5 and looks in ".", the meaning of an empty PATH entry.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = end > start ? folders.substr(start, end - start) : ".";
    std::string candidate = folder + "/" + program;
    struct stat info;
    // Folders can carry the execute permission too, hence the test for a regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

bool FfmpegFound(std::string* error) {
  if (!FindOnPath("ffmpeg").empty()) return true;
  *error = "ffmpeg was not found on PATH; it is needed for --video";
  return false;
}

std::string PartialVideoName(const std::string& path) {
  const std::string extension = Extension(path);
  const std::string stem = path.substr(0, path.size() - (extension.empty() ? 0 : extension.size() + 1));
  return hiddenTempName(stem, extension.empty() ? "" : "." + extension);
}

std::string PlanVideo(const std::string& path, OutputTarget& where) {
  std::string e = planOutput(path, where);
  // Replaces the hidden name from planOutput by one that ends in the real extension, since ffmpeg
  // judges the container by the end of the name.
  if (e.empty() && !where.direct) where.temp = PartialVideoName(where.target);
  return e;
}

bool StartVideo(VideoPipe& video, const std::string& path, const OutputTarget& where, VideoPreset preset,
                int32_t width, int32_t height, int32_t fps, const std::string& wavPath, std::string* error) {
  video = VideoPipe{};
  video.path = path;
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (!FfmpegFound(error)) return false;
  video.where = where;
  // Standard input carries the frames, so -nostdin stops ffmpeg from taking keys from it, and -y
  // answers the overwrite question it could then not ask. Input 0 is the picture and input 1 the
  // WAV file, as the two -map arguments say.
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24",
                                   "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                   "-framerate", std::to_string(fps), "-i", "pipe:0",
                                   "-i", wavPath, "-map", "0:v", "-map", "1:a"};
  AddCodecs(args, where.standardOutput ? "" : Extension(where.target), preset);
  args.push_back(where.standardOutput ? "pipe:1" : where.direct ? where.target : where.temp);
  // These pointers lead into the strings of args, which must not change or go away before
  // posix_spawn returns.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the write end out of ffmpeg; if it held a copy, it would never see the end
  // of its input. The copy that dup2 makes as descriptor 0 does not carry the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  // A write to an ffmpeg that has ended fails with EPIPE (installStopSignals ignores SIGPIPE).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  const int rc = posix_spawn(&video.pid, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end closed, a write after ffmpeg has ended fails instead of waiting for
  // a reader.
  close(fds[0]);
  // posix_spawn returns its error number and need not set errno; the pid is unspecified after a
  // failure, so it is reset.
  if (rc != 0) {
    close(fds[1]);
    video.pid = -1;
    *error = "cannot start " + ffmpeg + ": " + std::strerror(rc);
    return false;
  }
  video.frameFd = fds[1];
  return true;
}

bool WriteVideoFrame(VideoPipe& video, const uint8_t* rgb, size_t bytes, std::string* error) {
  // A pipe may accept only part of a frame (640 x 480 x 3 is 921600 bytes), so the rest is offered
  // again from where the last write stopped.
  while (bytes > 0) {
    const ssize_t n = write(video.frameFd, rgb, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is saved before close can change errno. Closing comes before Reap so that an
      // ffmpeg still running sees the end of its input and exits. Reap replaces the reason only if
      // ffmpeg itself failed.
      std::string why = std::strerror(errno);
      close(video.frameFd);
      video.frameFd = -1;
      if (video.pid > 0) Reap(video, &why);
      *error = "cannot write " + video.path + ": " + why;
      AbandonVideo(video);
      return false;
    }
    rgb += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

bool FinishVideo(VideoPipe& video, std::string* error) {
  // Closing the pipe is what tells ffmpeg that the last frame has come; waiting first would block
  // both sides.
  close(video.frameFd);
  video.frameFd = -1;
  std::string why;
  if (!Reap(video, &why)) {
    *error = "cannot write " + video.path + ": " + why;
    AbandonVideo(video);
    return false;
  }
  if (!video.where.temp.empty() && std::rename(video.where.temp.c_str(), video.where.target.c_str()) != 0) {
    *error = "cannot write " + video.path + ": " + std::strerror(errno);
    AbandonVideo(video);
    return false;
  }
  // The hidden name no longer belongs to this video, so a later AbandonVideo must find nothing to
  // remove.
  video.where.temp.clear();
  return true;
}

void AbandonVideo(VideoPipe& video) {
  if (video.frameFd >= 0) close(video.frameFd);
  video.frameFd = -1;
  // The test matters: kill with -1 would signal every process it is allowed to reach.
  if (video.pid > 0) {
    kill(video.pid, SIGTERM);
    std::string ignored;
    // Waiting before the removal makes sure ffmpeg no longer writes the file, and leaves no
    // zombie.
    Reap(video, &ignored);
  }
  if (!video.where.temp.empty()) std::remove(video.where.temp.c_str());
  video.where.temp.clear();
}
