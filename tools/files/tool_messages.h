// The tools' one form of message: "TOOL: what went wrong", and for a bad command line
// "TOOL: what is wrong (see TOOL --help)"; both end the tool with exit code 2.
#pragma once

#include <string>

constexpr int kToolFailed = 2;

// Prints the line on standard error and returns kToolFailed.
int toolFailure(const char* tool, const std::string& message);
int toolBadUse(const char* tool, const std::string& message);
// "--help" or "-h".
bool isHelpOption(const char* arg);
