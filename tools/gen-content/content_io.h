// File output and failure reporting shared by the content generators.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Prints "<tool>: <message>" on standard error and exits with code 2.
[[noreturn]] void FailTool(const std::string& message);

// Sets the tool name used in messages (argv[0]'s base name).
void SetToolName(const char* argv0);

// Checks the command line (exactly one argument, an existing folder) and returns it.
std::string DataFolderArgument(int argc, char** argv);

// Writes bytes to folder/name through a temporary file and a rename, so a failed run
// never leaves a half-written file behind. Fails the tool on any error.
void WriteFileAtomic(const std::string& folder, const std::string& name,
                     const std::vector<uint8_t>& bytes);
