// The tools' outputs: hidden file and rename for regular files, in place for devices,
// FIFOs and standard output, nothing left behind after a failure or a stop signal.
#include "tools/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Plans where an output goes, then writes it through a fixed buffer. planOutput follows links and
// picks either direct writing or a hidden temporary name; open gets the descriptor, write fills
// the buffer, flush empties it, and commit closes and renames. Failures of an open output remove
// the temporary file and leave one line in error_. The signal handler only sets StopFlag, which
// flush and commit poll, so the cleanup runs in ordinary code and not inside the handler.
volatile std::sig_atomic_t StopFlag = 0;
void onStop(int) { StopFlag = 1; }

// Keeps the trailing slash so that a name can be appended directly: "a/b.wav" gives "a/", and
// "b.wav" gives an empty string.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The few system calls, for POSIX systems and for Windows (which has no links, FIFOs or
// hang-up signal; its devices are reserved names such as NUL).
#ifdef _WIN32
int openDirect(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }
int openNew(const std::string& path, int) {
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// The count is capped at 1 GiB because _write takes an unsigned int; flush loops over whatever
// remains.
long writeSome(int fd, const uint8_t* p, size_t n) { return _write(fd, p, static_cast<unsigned>(std::min<size_t>(n, 1 << 30))); }
int closeFile(int fd) { return _close(fd); }
void removeFile(const std::string& path) { _unlink(path.c_str()); }
bool replaceFile(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
int openStandardOutput() {
  // Text mode would write each newline byte as two bytes and spoil binary output.
  _setmode(1, _O_BINARY);
  return 1;
}
#else
int openDirect(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CLOEXEC); }
int openNew(const std::string& path, int mode) {
  // O_NOFOLLOW: a link planted at the hidden name is not followed.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  // open applies the umask to the mode, so fchmod sets the exact permissions; 0666 is left to the
  // umask.
  if (fd >= 0 && mode != 0666) fchmod(fd, static_cast<mode_t>(mode));
  return fd;
}
long writeSome(int fd, const uint8_t* p, size_t n) { return ::write(fd, p, n); }
int closeFile(int fd) { return close(fd); }
void removeFile(const std::string& path) { unlink(path.c_str()); }
bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
int openStandardOutput() { return 1; }
#endif

// The end of the chain of links from `path` (itself when it is none). Followed by hand, so
// that a link whose target does not exist yet still names where the file goes.
std::string followLinks(const std::string& path, std::string& error) {
  std::string target = path;
#ifndef _WIN32
  constexpr int kMaxLinks = 40;  // as the system's own limit on a chain of links
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    // Forty links are followed and a forty-first is an error, which also ends a chain that loops.
    if (hops == kMaxLinks) {
      error = path + ": too many levels of symbolic links";
      break;
    }
    char link[4096];
    // One byte is kept back for the terminating zero, which readlink does not add.
    const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      break;
    }
    link[n] = 0;
    // A relative link counts from the folder holding the link: "out/a" pointing to "b/c" gives
    // "out/b/c".
    target = link[0] == '/' ? std::string(link) : folderOf(target) + link;
  }
#else
  (void)error;
#endif
  return target;
}

bool writtenInPlace(const struct stat& info) {
#ifdef _WIN32
  return S_ISCHR(info.st_mode);
#else
  return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode);
#endif
}

}  // namespace

std::string hiddenTempName(const std::string& path, const std::string& suffix) {
  const std::string folder = folderOf(path);
  return folder + "." + path.substr(folder.size()) + ".partial" + suffix;
}

std::string planOutput(const std::string& path, OutputTarget& out, const std::string& tempSuffix) {
  out = OutputTarget{};
  if (path.empty()) return "an empty output name";
  if (path == "-") {
    out.target = path;
    out.direct = out.standardOutput = true;
    return {};
  }
  std::string error;
  out.target = followLinks(path, error);
  if (!error.empty()) return error;
  struct stat info;
  const bool exists = stat(out.target.c_str(), &info) == 0;
  // ENOENT may also mean a missing folder; that shows up when the temporary file is opened.
  if (!exists && errno != ENOENT) return path + ": " + std::strerror(errno);
  if (exists && S_ISDIR(info.st_mode)) return path + " is a directory";
  if (exists && writtenInPlace(info)) {
    out.direct = true;
    return {};
  }
  if (exists && !S_ISREG(info.st_mode)) return path + " is not a file, a device or a FIFO";
  // The temporary file lies in the target's folder because a rename cannot cross file systems.
  out.temp = hiddenTempName(out.target, tempSuffix);
  return {};
}

void installStopSignals() {
#ifdef _WIN32
  std::signal(SIGINT, onStop);
  std::signal(SIGTERM, onStop);
#else
  struct sigaction action = {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked open or write returns with EINTR
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
#endif
}

bool stopRequested() { return StopFlag != 0; }

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  // This overload reports errors through the code instead of throwing; a name that does not exist
  // gives false.
  return std::filesystem::equivalent(a, b, ignored);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(const std::string& why) {
  // A stop request takes precedence over `why`, since the signal itself can make an open or write
  // fail with EINTR.
  error_ = stopRequested() ? "interrupted; " + path_ + " not written" : path_ + ": " + why;
  discard();
  return false;
}

bool OutputFile::open(const std::string& path) {
  // Must come before planOutput, which resets where_ and with it the name of an earlier unfinished
  // temporary file.
  discard();
  path_ = path;
  error_.clear();
  buffered_ = 0;
  const std::string e = planOutput(path, where_);
  if (!e.empty()) {
    error_ = e;
    return false;
  }
  if (where_.standardOutput) {
    fd_ = openStandardOutput();
    return true;
  }
  if (where_.direct) {
    fd_ = openDirect(where_.target);
  } else {
    // A file being replaced keeps its permissions.
    struct stat old;
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    fd_ = openNew(where_.temp, stat(where_.target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0666);
  }
  if (fd_ < 0) {
    const std::string why = std::strerror(errno);
    where_.temp.clear();  // nothing of ours is there
    return fail(why);
  }
  return true;
}

bool OutputFile::flush() {
  size_t done = 0;
  while (done < buffered_) {
    if (stopRequested()) return fail("interrupted");
    const long n = writeSome(fd_, buffer_ + done, buffered_ - done);
    // Nothing was written, so the loop goes round again, and the check at its top tells a stop
    // signal from other interruptions.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure, because retrying it could loop forever.
    if (n <= 0) return fail(std::string("write failed: ") + (n < 0 ? std::strerror(errno) : "nothing written"));
    done += static_cast<size_t>(n);
  }
  buffered_ = 0;
  return true;
}

bool OutputFile::write(const void* data, size_t bytes) {
  if (fd_ < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    // Flushes only when more bytes need room, so an exactly full buffer waits for the next write
    // or commit. Writing 70,000 bytes into the empty 65,536-byte buffer flushes once and leaves
    // 4,464 bytes buffered.
    if (buffered_ == sizeof buffer_ && !flush()) return false;
    const size_t n = std::min(bytes, sizeof buffer_ - buffered_);
    std::memcpy(buffer_ + buffered_, p, n);
    buffered_ += n;
    p += n;
    bytes -= n;
  }
  return true;
}

bool OutputFile::commit() {
  if (fd_ < 0) return false;
  if (!flush()) return false;
  // The last check: a signal arriving after this no longer stops the output from being completed.
  if (stopRequested()) return fail("interrupted");
  if (where_.standardOutput) {
    fd_ = -1;
    return true;
  }
  const int fd = fd_;
  // Cleared before closing, so that the destructor's discard cannot close the same descriptor
  // again.
  fd_ = -1;
  if (closeFile(fd) != 0) {
    const std::string why = std::strerror(errno);
    if (!where_.temp.empty()) removeFile(where_.temp);
    where_.temp.clear();
    error_ = path_ + ": write failed: " + why;
    return false;
  }
  if (where_.direct) return true;
  if (!replaceFile(where_.temp, where_.target)) {
    const std::string why = std::strerror(errno);
    removeFile(where_.temp);
    where_.temp.clear();
    error_ = path_ + ": " + why;
    return false;
  }
  // The name is gone after the rename; clearing it leaves discard nothing to remove.
  where_.temp.clear();
  return true;
}

void OutputFile::discard() {
  // Closed before the removal below, since Windows does not delete a file that is still open this
  // way.
  if (fd_ >= 0 && !where_.standardOutput) closeFile(fd_);
  fd_ = -1;
  buffered_ = 0;
  if (!where_.temp.empty()) removeFile(where_.temp);
  where_.temp.clear();
}

std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile f;
  if (!f.open(path) || !f.write(bytes.data(), bytes.size()) || !f.commit()) return f.error();
  return {};
}
