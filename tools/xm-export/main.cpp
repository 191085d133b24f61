// demo-xm: writes a module (by default the show's own, with its synthesised samples; or any
// MXM, XM, MOD or S3M file) as an XM file that FastTracker-2-compatible trackers open.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "song/module_load.h"
#include "song/song_render.h"
#include "song/xm.h"
#include "tools/files/file_io.h"
#include "tools/files/tool_messages.h"

namespace {

constexpr const char* kTool = "demo-xm";
constexpr uint64_t kSettleLimit = uint64_t{1200} * kRenderRate;  // songs are followed 20 minutes at most

constexpr const char* kUsage =
    "usage: demo-xm [MODULE] OUT.xm\n"
    "  Writes MODULE (an MXM, XM, MOD or S3M file; default: the show's song) as an XM file\n"
    "  that FastTracker-2-compatible trackers open. OUT.xm may be \"-\" (standard output),\n"
    "  a device or a FIFO; a file appears whole or not at all. With one argument the show's\n"
    "  song is written there, and an existing file is left alone: to convert it, name the\n"
    "  output too. The module read is never written over.\n";

bool regularFileExists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (isHelpOption(argv[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argv[i][0] == '-' && argv[i][1] != 0) return toolBadUse(kTool, std::string("unknown option ") + argv[i]);
  }
  if (argc < 2) return toolBadUse(kTool, "give the output file");
  if (argc > 3) return toolBadUse(kTool, "more than two files given");
  const std::string out = argv[argc - 1];
  if (argc == 2 && regularFileExists(argv[1]))
    return toolFailure(kTool, out + " exists and is left as it is; to convert it, name the output too: demo-xm " +
                                  out + " OUT.xm");
  if (argc == 3 && sameFile(argv[1], out)) return toolFailure(kTool, out + " is the module read; name another output");
  installStopSignals();
  ModuleImage module;
  std::string e = argc == 3 ? loadModuleFile(argv[1], module) : loadShowModule(module);
  if (!e.empty()) return toolFailure(kTool, e);
  std::vector<uint8_t> file;
  std::vector<std::string> lossy;
  e = settleKeptPanning(module.song, kSettleLimit, lossy);
  if (e.empty()) e = writeXm(module.song, file, lossy);
  // What is written must be what our own reader takes (its limits are the player's).
  if (e.empty()) {
    Song back;
    std::vector<std::string> ignored;
    const std::string r = readXm(file.data(), file.size(), back, ignored);
    if (!r.empty()) e = "the XM would not be read back: " + r;
  }
  if (!e.empty()) return toolFailure(kTool, e);
  e = writeWholeFile(out, file);
  if (!e.empty()) return toolFailure(kTool, e);
  // Warnings only with a file written: a refusal is one line.
  for (const std::string& w : module.warnings) std::fprintf(stderr, "%s: warning: %s\n", kTool, w.c_str());
  for (const std::string& note : lossy) std::fprintf(stderr, "%s: note: %s\n", kTool, note.c_str());
  // The summary goes to standard error when the XM itself goes to standard output.
  std::fprintf(out == "-" ? stderr : stdout, "%s: %zu orders, %zu patterns, %zu instruments, %zu bytes\n",
               out.c_str(), module.song.orders.size(), module.song.patterns.size(), module.song.instruments.size(),
               file.size());
  return 0;
}
