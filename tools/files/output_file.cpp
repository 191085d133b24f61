// The tools' outputs: hidden file and rename for regular files, in place for devices,
// FIFOs and standard output, nothing left behind after a failure or a stop signal.
#include "tools/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

volatile std::sig_atomic_t StopFlag = 0;
void onStop(int) { StopFlag = 1; }

constexpr int kMaxLinks = 40;  // as the system's own limit on a chain of links

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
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
  // Follow the chain of links by hand: a link whose target does not exist yet still names
  // where the file goes.
  std::string target = path;
  struct stat info;
  for (int hops = 0;; ++hops) {
    if (lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return path + ": " + std::strerror(errno);
      break;  // not there yet: written new
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (hops == kMaxLinks) return path + ": too many levels of symbolic links";
    char link[4096];
    const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return path + ": " + std::strerror(errno);
    link[n] = 0;
    target = link[0] == '/' ? std::string(link) : folderOf(target) + link;
  }
  out.target = target;
  const bool exists = lstat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return path + " is a directory";
  if (exists && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode))) {
    out.direct = true;
    return {};
  }
  if (exists && !S_ISREG(info.st_mode)) return path + " is not a file, a device or a FIFO";
  out.temp = hiddenTempName(target, tempSuffix);
  return {};
}

void installStopSignals() {
  struct sigaction action = {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked open or write returns with EINTR
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return StopFlag != 0; }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(const std::string& why) {
  error_ = stopRequested() ? "interrupted; " + path_ + " not written" : path_ + ": " + why;
  discard();
  return false;
}

bool OutputFile::open(const std::string& path) {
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
    fd_ = 1;
    return true;
  }
  if (where_.direct) {
    fd_ = ::open(where_.target.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    // A file being replaced keeps its permissions.
    struct stat old;
    const mode_t mode = stat(where_.target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0666;
    fd_ = ::open(where_.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ >= 0 && mode != 0666) fchmod(fd_, mode);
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
    const ssize_t n = ::write(fd_, buffer_ + done, buffered_ - done);
    if (n < 0 && errno == EINTR) continue;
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
  if (stopRequested()) return fail("interrupted");
  if (where_.standardOutput) {
    fd_ = -1;
    return true;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const std::string why = std::strerror(errno);
    if (!where_.temp.empty()) unlink(where_.temp.c_str());
    where_.temp.clear();
    error_ = path_ + ": write failed: " + why;
    return false;
  }
  if (where_.direct) return true;
  if (std::rename(where_.temp.c_str(), where_.target.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(where_.temp.c_str());
    where_.temp.clear();
    error_ = path_ + ": " + why;
    return false;
  }
  where_.temp.clear();
  return true;
}

void OutputFile::discard() {
  if (fd_ >= 0 && !where_.standardOutput) close(fd_);
  fd_ = -1;
  buffered_ = 0;
  if (!where_.temp.empty()) unlink(where_.temp.c_str());
  where_.temp.clear();
}

std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile f;
  if (!f.open(path) || !f.write(bytes.data(), bytes.size()) || !f.commit()) return f.error();
  return {};
}
