// The tools' error lines.
#include "tools/files/tool_messages.h"

#include <cstdio>
#include <cstring>

// Formats the tools' error lines and returns the failure code, so that a caller can print and
// return in one statement.
int toolFailure(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
  return kToolFailed;
}

int toolBadUse(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", tool, message.c_str(), tool);
  return kToolFailed;
}

bool isHelpOption(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }
