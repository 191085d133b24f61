// Test support: running a built program with an argument vector, a scratch folder, files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ToolResult {
  int exitCode;        // -1 when it did not end normally
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs `program` (a path) with `args`; `env` entries ("NAME=value") replace or add to the
// environment.
ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});
// Runs build/bin/demo-capture.
ToolResult RunCapture(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// A fresh folder, removed with everything in it at the end of its scope.
struct ScratchDir {
  std::string path;
  ScratchDir();
  ~ScratchDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> Names() const;  // the entries, hidden ones included
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
