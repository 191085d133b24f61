// The one way the tools write their outputs: regular files appear whole or not at all,
// devices, FIFOs and standard output are written in place, and a stop signal leaves nothing.
//
// A regular file (or a name not yet taken) is written under a hidden name beside it and
// renamed over it when complete; through a symbolic link the link's target is the file
// written, so the link stays a link. A device or FIFO is opened and written as it is (it
// stays what it is), and "-" is standard output. A directory is refused by name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where an output named by the user goes.
struct OutputTarget {
  std::string target;  // the file written: the name given, or the end of its chain of links
  std::string temp;    // hidden name beside `target` while a regular file is written; empty when direct
  bool direct = false; // a device, a FIFO or standard output: written in place
  bool standardOutput = false;
};

// Decides where `path` is written. `tempSuffix` ends the temporary name (a program that
// picks a format by the name's extension needs it there). Empty on success, else one line.
std::string planOutput(const std::string& path, OutputTarget& out, const std::string& tempSuffix = "");

// "dir/.name.partial" + suffix for "dir/name".
std::string hiddenTempName(const std::string& path, const std::string& suffix = "");

// SIGINT, SIGTERM and SIGHUP set the stop flag instead of ending the process, so that
// outputs being written are removed and the tool can say so; SIGPIPE is ignored, so that a
// closed pipe is a failed write (exit code 2) rather than a silent end. Blocking calls are
// interrupted (no restart), so a write to a FIFO nobody reads is stopped too.
void installStopSignals();
bool stopRequested();

// True when `a` and `b` (following links) name one existing file: a tool never writes over
// the file it reads.
bool sameFile(const std::string& a, const std::string& b);

// An output file as planned by planOutput: writes are buffered; commit() makes a regular
// file appear whole (or flushes a direct one); anything else, a failed write or a stop
// request removes the temporary file. A failed write to a device, FIFO or standard output
// cannot be taken back, but it is reported.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
  bool open(const std::string& path);
  bool write(const void* data, size_t bytes);
  bool commit();
  void discard();
  const std::string& error() const { return error_; }
  bool direct() const { return where_.direct; }
  bool standardOutput() const { return where_.standardOutput; }

 private:
  bool flush();
  bool fail(const std::string& why);
  int fd_ = -1;
  OutputTarget where_;
  std::string path_, error_;
  size_t buffered_ = 0;
  uint8_t buffer_[65536];
};

// Writes the bytes to `path` as above. Empty on success, else one line.
std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
