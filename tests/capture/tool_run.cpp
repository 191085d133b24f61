// Running programs under test through posix_spawn and reading what they leave.
#include "tests/capture/tool_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Runs a program to its end with its output going to two files in a temporary folder, then returns
// both texts with the exit code. Files rather than pipes mean that a child writing a lot to both
// streams cannot stall on a full pipe, so nothing has to be read while it runs. The scratch folder
// is made by a constructor and deleted by the destructor, and the runner uses it just as the tests
// do.
extern char** environ;

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
}  // namespace

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  ScratchDir io;
  const std::string outPath = io / "out", errPath = io / "err";
  // argv will point into these strings, so the list must be complete before the pointers are
  // taken; a later insertion could move them.
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // The compared part is the name with its '=', so PATH=x replaces PATH=/bin but leaves PATHS=y
    // alone.
    for (const std::string& mine : env)
      replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced) envStore.push_back(entry);
  }
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // The error number comes back as the return value, not in errno.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, "", std::string("cannot start ") + program + ": " + std::strerror(rc)};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {}
  // The result is built before io is destroyed, so both files still exist when they are read.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(outPath), Slurp(errPath)};
}

ToolResult RunCapture(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return RunProgram(std::string(DEMO_BIN_DIR) + "/demo-capture", args, env);
}

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/demo-capture-test.XXXXXX";
  // mkdtemp writes the chosen name over the X's in pattern. On failure path stays empty, which
  // keeps the destructor from deleting anything.
  if (mkdtemp(pattern.data())) path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
