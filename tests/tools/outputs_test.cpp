// Where the tools write: a regular file whole or not at all, a link's target (the link
// stays), a FIFO and a device in place (they stay what they are), standard output, a
// failing device (exit code 2); never over the file read; nothing left after a stop signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/capture/tool_run.h"
#include "tools/files/file_io.h"

extern char** environ;

namespace {

std::string Bin(const char* name) { return std::string(DEMO_BIN_DIR) + "/" + name; }

size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ("", writeWholeFile(path, bytes));
}

// The show's song as an XM file: the module the tools read in these tests.
std::string ShowXm(const ScratchDir& dir) {
  const std::string path = dir / "show.xm";
  const ToolResult r = RunProgram(Bin("demo-xm"), {path});
  EXPECT_EQ(0, r.exitCode) << r.err;
  return path;
}

// A tool that writes one output, named by the last argument it is given.
struct Writer {
  const char* what;
  const char* program;
  std::function<std::vector<std::string>(const std::string& input, const std::string& out)> args;
};

const Writer kWriters[] = {
    {"demo-xm", "demo-xm", [](const std::string& in, const std::string& out) { return std::vector<std::string>{in, out}; }},
    {"demo-play --wav", "demo-play",
     [](const std::string& in, const std::string& out) {
       return std::vector<std::string>{in, "--seconds", "0.5", "--wav", out};
     }},
    {"demo-capture --audio", "demo-capture",
     [](const std::string&, const std::string& out) {
       return std::vector<std::string>{"--from", "0", "--to", "500", "--quiet", "--audio", out};
     }},
};

bool IsKind(const std::string& path, mode_t kind) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

}  // namespace

// What each tool writes to a file is what it writes through a link, into a FIFO, to
// standard output; a device stays a device, a full one fails with exit code 2.
TEST(ToolOutputs, LinksFifosDevicesAndStandardOutput) {
  ScratchDir dir;
  const std::string in = ShowXm(dir);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    ScratchDir out;
    const ToolResult plain = RunProgram(Bin(w.program), w.args(in, out / "plain"));
    ASSERT_EQ(0, plain.exitCode) << plain.err;
    const std::vector<uint8_t> expected = ReadFileBytes(out / "plain");
    ASSERT_GT(expected.size(), 44u);

    // Through a link: the target is replaced, the link stays; a dangling link gets its target.
    mkdir((out / "real").c_str(), 0777);
    WriteBytes(out / "real/old", {1, 2, 3});
    ASSERT_EQ(0, symlink("real/old", (out / "link").c_str()));
    ASSERT_EQ(0, symlink("real/new", (out / "dangling").c_str()));
    for (const char* name : {"link", "dangling"}) {
      const ToolResult r = RunProgram(Bin(w.program), w.args(in, out / name));
      EXPECT_EQ(0, r.exitCode) << name << ": " << r.err;
      EXPECT_TRUE(IsKind(out / name, S_IFLNK)) << name;
      EXPECT_EQ(expected, ReadFileBytes(out / name)) << name;
    }
    EXPECT_TRUE(IsKind(out / "real/old", S_IFREG));

    // A FIFO is written in place while a reader drains it (opened without blocking, so
    // that a tool that replaces the FIFO cannot hang the test).
    ASSERT_EQ(0, mkfifo((out / "fifo").c_str(), 0666));
    std::vector<uint8_t> drained;
    std::atomic<bool> toolEnded{false};
    std::thread reader([&] {
      const int fd = open((out / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
      uint8_t chunk[65536];
      for (bool last = false; fd >= 0;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
          drained.insert(drained.end(), chunk, chunk + n);
          continue;
        }
        if (last) break;
        last = toolEnded;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (fd >= 0) close(fd);
    });
    const ToolResult fifo = RunProgram(Bin(w.program), w.args(in, out / "fifo"));
    toolEnded = true;
    reader.join();
    EXPECT_EQ(0, fifo.exitCode) << fifo.err;
    EXPECT_TRUE(IsKind(out / "fifo", S_IFIFO));
    EXPECT_TRUE(expected == drained) << drained.size() << " bytes read";

    // Standard output ("-") carries the same bytes.
    const ToolResult piped = RunProgram(Bin(w.program), w.args(in, "-"));
    EXPECT_EQ(0, piped.exitCode) << piped.err;
    EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == expected);

    // A directory is named as one.
    const ToolResult folder = RunProgram(Bin(w.program), w.args(in, out / "real"));
    EXPECT_EQ(2, folder.exitCode);
    EXPECT_NE(std::string::npos, folder.err.find("is a directory")) << folder.err;

    // Nothing hidden is left behind anywhere.
    for (const std::string& name : out.Names()) EXPECT_NE('.', name[0]) << name;
  }
}

// Device nodes of the test's own folder (with the numbers of the null device and of the full
// one) are written in place and stay devices; a device that takes nothing fails with one
// line and exit code 2. (Nodes of the system's own are not used: a tool that replaces a
// device by a file would break the machine when the tests run as root.)
TEST(ToolOutputs, DevicesStayDevicesAndAFullOneFails) {
  ScratchDir dir;
  const bool nodes = mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                     mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const std::string full = nodes ? dir / "full" : "/dev/full";
  if (!nodes && (geteuid() == 0 || !FileExists(full)))
    GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
  const std::string in = ShowXm(dir);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    if (nodes) {
      const ToolResult r = RunProgram(Bin(w.program), w.args(in, dir / "null"));
      EXPECT_EQ(0, r.exitCode) << r.err;
    }
    const ToolResult f = RunProgram(Bin(w.program), w.args(in, full));
    EXPECT_EQ(2, f.exitCode);
    EXPECT_NE(std::string::npos, f.err.find(full + ": write failed")) << f.err;
    EXPECT_EQ(1u, Lines(f.err)) << f.err;
    for (const auto& [name, number] : {std::pair{dir / "null", makedev(1, 3)}, std::pair{full, makedev(1, 7)}}) {
      struct stat info;
      if (!nodes && name != full) continue;
      ASSERT_EQ(0, lstat(name.c_str(), &info));
      EXPECT_TRUE(S_ISCHR(info.st_mode)) << name;
      EXPECT_EQ(number, info.st_rdev) << name;
    }
  }
  for (const std::string& name : dir.Names()) EXPECT_NE('.', name[0]) << name;
  if (!nodes) GTEST_SKIP() << "making device nodes needs root (CAP_MKNOD): only /dev/full was written to";
}

// demo-xm with one argument writes the show's song only to a name not taken: an existing
// module is left as it was, with one line that says how to convert it. No tool writes over
// the module it reads, by its own name or through a link.
TEST(ToolOutputs, NoToolWritesOverWhatItReads) {
  ScratchDir dir;
  const std::string in = ShowXm(dir);
  const std::vector<uint8_t> before = ReadFileBytes(in);
  struct stat was;
  ASSERT_EQ(0, stat(in.c_str(), &was));
  ASSERT_EQ(0, symlink("show.xm", (dir / "alias.xm").c_str()));

  const ToolResult one = RunProgram(Bin("demo-xm"), {in});
  EXPECT_EQ(2, one.exitCode);
  EXPECT_EQ(1u, Lines(one.err)) << one.err;
  EXPECT_EQ(0u, one.err.find("demo-xm: ")) << one.err;
  EXPECT_NE(std::string::npos, one.err.find("demo-xm " + in + " OUT.xm")) << one.err;
  const ToolResult viaLink = RunProgram(Bin("demo-xm"), {dir / "alias.xm"});
  EXPECT_EQ(2, viaLink.exitCode);

  const std::vector<std::vector<std::string>> sameFile = {
      {"demo-xm", in, in}, {"demo-xm", in, dir / "alias.xm"}, {"demo-play", in, "--wav", in},
      {"demo-play", dir / "alias.xm", "--seconds", "1", "--wav", in}};
  for (const auto& c : sameFile) {
    const ToolResult r = RunProgram(Bin(c[0].c_str()), std::vector<std::string>(c.begin() + 1, c.end()));
    EXPECT_EQ(2, r.exitCode) << c[0] << " " << c.back();
    EXPECT_NE(std::string::npos, r.err.find("is the module read")) << r.err;
  }
  struct stat now;
  ASSERT_EQ(0, stat(in.c_str(), &now));
  EXPECT_EQ(before, ReadFileBytes(in));
  EXPECT_EQ(was.st_ino, now.st_ino);
  EXPECT_EQ(was.st_mtim.tv_nsec, now.st_mtim.tv_nsec);
  EXPECT_TRUE(IsKind(dir / "alias.xm", S_IFLNK));
  EXPECT_EQ((std::vector<std::string>{"alias.xm", "show.xm"}), [&] {
    auto names = dir.Names();
    std::sort(names.begin(), names.end());
    return names;
  }());
}

namespace {

// Starts a program with its output thrown away; returns its process id.
pid_t Start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> store{program};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits until `ready` holds (at most 20 s).
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 2000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

// A stop signal while an output is being written: exit code 2 and no file, neither the
// output nor its hidden part (frames already whole stay).
TEST(ToolOutputs, StopSignalsLeaveNoFile) {
  ScratchDir dir;
  const std::string in = ShowXm(dir);
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::string started;  // a file that shows the writing has begun
  };
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    ScratchDir out;
    const Case cases[] = {
        {"demo-play --wav", "demo-play", {in, "--seconds", "3600", "--wav", out / "long.wav"}, out / ".long.wav.partial"},
        {"demo-capture --frames --audio", "demo-capture",
         {"--frames", out / "frames", "--audio", out / "show.wav", "--quiet"}, out / "frames/frame_000010.png"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " signal " + std::to_string(signal));
      const pid_t pid = Start(Bin(c.program), c.args);
      ASSERT_GT(pid, 0);
      EXPECT_TRUE(WaitFor([&] { return FileExists(c.started); }));
      kill(pid, signal);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(2, WEXITSTATUS(status));
      for (const std::string& name : out.Names()) {
        EXPECT_NE('.', name[0]) << name;
        EXPECT_EQ(std::string::npos, name.find(".wav")) << name;
      }
      if (std::filesystem::exists(out / "frames")) {
        for (const auto& entry : std::filesystem::directory_iterator(out / "frames"))
          EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
      }
    }
  }
}

// A written XM is read back by demo-play without a word, and exporting it again gives the
// same bytes.
TEST(ToolOutputs, AnExportPlaysAndExportsToItself) {
  ScratchDir dir;
  const std::string in = ShowXm(dir);
  const ToolResult play = RunProgram(Bin("demo-play"), {in, "--seconds", "2", "--wav", dir / "show.wav"});
  EXPECT_EQ(0, play.exitCode) << play.err;
  EXPECT_EQ("", play.err);
  EXPECT_EQ(44u + 2 * 44100 * 4, ReadFileBytes(dir / "show.wav").size());
  std::vector<std::string> modules = {in};
  for (const char* packaged : {"/usr/share/games/ri-li/Ri-li/Sounds/jeu1.xm", "/usr/share/sounds/gweled/autonom.s3m",
                               "/usr/share/games/tecnoballz/musics/area1-game.mod"})
    if (FileExists(packaged)) modules.push_back(packaged);
  for (const std::string& m : modules) {
    const ToolResult first = RunProgram(Bin("demo-xm"), {m, dir / "once.xm"});
    ASSERT_EQ(0, first.exitCode) << m << ": " << first.err;
    const ToolResult second = RunProgram(Bin("demo-xm"), {dir / "once.xm", dir / "twice.xm"});
    ASSERT_EQ(0, second.exitCode) << m << ": " << second.err;
    EXPECT_TRUE(ReadFileBytes(dir / "once.xm") == ReadFileBytes(dir / "twice.xm")) << m;
  }
}
