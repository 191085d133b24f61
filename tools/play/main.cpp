// demo-play: plays an MXM, XM, MOD or S3M module with the show's player, through the sound device
// with a progress line, or offline into a WAV file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/thread.h"
#include "platform/ticks.h"
#include "player/player.h"
#include "tools/files/file_io.h"
#include "song/song_render.h"
#include "tools/files/song_wav.h"
#include "tools/files/tool_messages.h"

namespace {

constexpr double kMaxSeconds = 3600;          // --seconds at most an hour
// Shared limit for measureSong and walkSong; the 20 minutes named in main's warning are these 1200
// seconds, so the two must change together.
constexpr uint64_t kUnloopedFrames = uint64_t{1200} * kRenderRate;  // a song that never loops stops here
constexpr uint32_t kProgressMs = 100;

constexpr const char* kTool = "demo-play";

constexpr const char* kUsage =
    "usage: demo-play [FILE] [--wav OUT.wav] [--seconds N] [--order K]\n"
    "  Plays FILE (an MXM, XM, MOD or S3M module; default: the show's song) with the show's\n"
    "  player through the sound device, with a progress line, until the song loops.\n"
    "  --wav OUT.wav   renders it offline into a 44,100 Hz 16-bit stereo WAV file instead\n"
    "                  (\"-\": standard output; a file appears whole or not at all)\n"
    "  --seconds N     plays N seconds (above 0, at most 3600) instead of up to the loop\n"
    "  --order K       starts at order K\n";

// The strings point into argv and are not owned. A null file selects the show's song, and a null
// wav selects live play.
struct Options {
  const char* file = nullptr;
  const char* wav = nullptr;
  double seconds = 0;  // 0 = until the song loops
  uint32_t order = 0;
  bool help = false;
};

// Accepts the text only if strtod consumes all of it: "10s" leaves "s" behind and fails, and an
// empty argument fails because nothing was read. Range checks are left to the caller.
bool number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == 0;
}

// Returns an empty string on success, otherwise the message for the user. A help option does not
// end the scan, so o.help can be set even when an error comes back.
std::string parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (isHelpOption(argv[i])) {
      o.help = true;
      continue;
    }
    const bool valued = a == "--wav" || a == "--seconds" || a == "--order";
    // Checked before any branch advances i, so argv[++i] stays within the arguments.
    if (valued && i + 1 >= argc) return a + " needs a value";
    double v = 0;
    if (a == "--wav") {
      o.wav = argv[++i];
    } else if (a == "--seconds") {
      // Written as a negated range so that NaN, which strtod accepts and which fails both
      // comparisons, is refused too.
      if (!number(argv[++i], v) || !(v > 0 && v <= kMaxSeconds))
        return std::string("bad value for --seconds: '") + argv[i] + "': give a number above 0, at most 3600";
      o.seconds = v;
    } else if (a == "--order") {
      // The last test refuses fractions: 2.5 converts to 2 and differs. Whether the song has that
      // many orders is checked in main, once the module is loaded.
      if (!number(argv[++i], v) || v < 0 || v > 255 || v != static_cast<uint32_t>(v))
        return std::string("bad value for --order: '") + argv[i] + "': give an order index 0..255";
      o.order = static_cast<uint32_t>(v);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is not taken as an option and falls through to the file name.
      return "unknown option " + a;
    } else if (o.file) {
      return "more than one module file given";
    } else {
      o.file = argv[i];
    }
  }
  return {};
}

// The rows of the song up to its first loop with the frame each starts on, so that the
// progress line names the row being heard rather than the one being mixed.
struct RowStart {
  uint64_t frame;
  SongPosition position;
};

// Needs rows in ascending frame order. upper_bound finds the first row that starts after the
// frame, so the one before it is being heard: with rows at 0, 5000 and 10000, frame 7000 gives the
// row at 5000. From one second after the last row's start, the player's own position is used
// instead.
SongPosition heardPosition(const std::vector<RowStart>& rows, uint32_t heardMs) {
  // Widened before multiplying: at 44,100 frames per second a 32-bit product would overflow after
  // about 97 seconds.
  const uint64_t frame = uint64_t{heardMs} * kRenderRate / 1000;
  if (rows.empty() || frame >= rows.back().frame + kRenderRate) return playerPosition();  // past the first loop
  auto it = std::upper_bound(rows.begin(), rows.end(), frame, [](uint64_t f, const RowStart& r) { return f < r.frame; });
  return it == rows.begin() ? rows.front().position : std::prev(it)->position;
}

void showProgress(const std::vector<RowStart>& rows, uint32_t elapsedMs, uint32_t totalMs, uint32_t orders) {
  const SongPosition pos = heardPosition(rows, elapsedMs);
  std::printf("\rorder %3u/%-3u row %3u  %2u:%04.1f / %2u:%04.1f ", pos.order, orders, pos.row, elapsedMs / 60000,
        (elapsedMs % 60000) / 1000.0, totalMs / 60000, (totalMs % 60000) / 1000.0);
  // The line is redrawn with \r and has no newline, so a line-buffered stdout would otherwise hold
  // it back.
  std::fflush(stdout);
}

int playLive(ModuleImage& module, uint64_t frames, uint32_t order) {
  std::vector<RowStart> rows;
  walkSong(module, order, kUnloopedFrames, [&](const PlayerState& p, uint64_t frame) {
    rows.push_back({frame, {p.currentOrder, p.currentRow}});
  });
  if (playerInit(module.bytes.data(), module.bytes.size()) != kPlayerInitOk)
    return toolFailure(kTool, "no sound device could be opened; --wav OUT.wav renders the song into a file instead");
  // Fits 32 bits, as an hour is only 3,600,000 ms.
  const uint32_t totalMs = static_cast<uint32_t>(frames * 1000 / kRenderRate);
  const uint32_t latencyMs = kPlayerLatencyFrames * 1000 / kRenderRate;
  playerSetRules(module.rules);
  playerStart(order);
  const uint32_t start = TickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms.
    const uint32_t sinceStart = TickCount() - start;
    // Held at zero while the first sound is still on its way; a plain subtraction would wrap to a
    // huge value and end the loop at once.
    const uint32_t heard = sinceStart > latencyMs ? sinceStart - latencyMs : 0;
    showProgress(rows, heard < totalMs ? heard : totalMs, totalMs, module.song.orders.size());
    // Tested after drawing, so the last line shown carries the final time. Waiting for the heard
    // time, not the elapsed time, lets the buffered end of the song play out.
    if (stopRequested() || heard >= totalMs) break;
    SleepMilliseconds(kProgressMs);
  }
  std::printf("%s\n", stopRequested() ? " (stopped)" : "");
  playerStop();
  playerShutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string e = parse(argc, argv, o);
  if (o.help) {
    // Help is answered before the parse error is looked at, so it wins over a bad option on the
    // same command line.
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!e.empty()) return toolBadUse(kTool, e);
  // Refused before anything is loaded or written, because the output would replace the module.
  if (o.file && o.wav && sameFile(o.file, o.wav)) return toolFailure(kTool, std::string(o.wav) + " is the module read; name another output");
  installStopSignals();
  ModuleImage module;
  e = o.file ? loadModuleFile(o.file, module) : loadShowModule(module);
  if (!e.empty()) return toolFailure(kTool, e);
  // Valid orders run from 0 to size - 1: a song with 40 orders accepts 39 and refuses 40.
  if (o.order >= module.song.orders.size())
    return toolBadUse(kTool, "bad value for --order: '" + std::to_string(o.order) + "': the song has " +
                                 std::to_string(module.song.orders.size()) +  " orders");
  // Warnings come before live play, and after a WAV is written (a refusal is one line).
  auto warn = [&] {
    for (const std::string& w : module.warnings) std::fprintf(stderr, "%s: warning: %s\n", kTool, w.c_str());
  };
  // Rounds to the nearest frame. Without --seconds this gives 0, which the measured length below
  // replaces.
  uint64_t frames = static_cast<uint64_t>(o.seconds * kRenderRate + 0.5);
  // Zero can only mean that --seconds was not given, since parse refuses it as a value.
  if (o.seconds == 0) {
    const SongLength length = measureSong(module, o.order, kUnloopedFrames);
    if (!length.looped) module.warnings.push_back("the song does not loop within 20 minutes; stopping there");
    frames = length.frames;
  }
#ifdef DEMO_PLAY_FILES_ONLY
  if (!o.wav) return toolBadUse(kTool, "this build has no sound device: give --wav OUT.wav");
#endif
  if (!o.wav) {
    warn();
    return playLive(module, frames, o.order);
  }
  e = renderWav(module, o.order, frames, o.wav);
  if (!e.empty()) return toolFailure(kTool, e);
  warn();
  // The summary goes to standard error when the WAV itself goes to standard output.
  std::fprintf(std::string(o.wav) == "-" ? stderr : stdout, "%s: %.1f s\n", o.wav, static_cast<double>(frames) / kRenderRate);
  return 0;
}
