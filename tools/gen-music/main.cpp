// gen-music DATA: composes the show's song and writes DATA/music.mxm, a 30,439-byte module
// whose sample data the synthesiser appends at start-up.
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gen-music/module_instruments.h"
#include "tools/gen-music/score.h"

namespace {

// Fills a ModuleSpec in stages (fixed settings, instruments, then patterns and orders from
// ComposeSong) and has BuildModule pad the patterns to end at this offset. It must equal
// kSampleDataStart, because the byte after the patterns is the first of the sample data. Failing
// to compose or fit exits with 1, bad usage or a failed write with 2.
constexpr uint32_t kPatternsEnd = 30438;

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first in the condition so the file is closed even after a short write; it can
  // also report buffered data that could not be written.
  ok = std::fclose(f) == 0 && ok;
  // Renaming only after a complete write keeps a partial module from appearing under the final
  // name.
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: gen-music DATA-FOLDER\n  Writes the show's module, music.mxm, into DATA-FOLDER (make content runs it).\n", stdout);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen-music DATA-FOLDER\n");
    return 2;
  }
  ModuleSpec spec;
  spec.restartOrder = 0;
  spec.speed = 10;
  spec.tempo = 125;
  spec.flags = kMxmFlagLinear | kMxmFlagKeepPanning;
  spec.sampleDataStart = kSampleDataStart;
  spec.sample8Length = kSampleDataBytes;
  spec.sample16Length = 0;
  spec.lowestPitch = -18432;
  spec.highestPitch = 24576;
  for (uint8_t& p : spec.panning) p = 128;
  spec.instruments = MakeInstruments();
  const std::string composed = ComposeSong(spec);
  if (!composed.empty()) {
    std::fprintf(stderr, "gen-music: %s\n", composed.c_str());
    return 1;
  }
  size_t used = 0;
  // BuildModule pads its own copy of the spec, so this sum stays unpadded; it does include the
  // three spare patterns ComposeSong appended.
  for (size_t p = 0; p < spec.patterns.size(); ++p) used += EncodedPatternSize(spec.patterns[p], spec.channelCount);
  std::string error;
  const std::vector<uint8_t> image = BuildModule(spec, kPatternsEnd, error);
  if (image.empty()) {
    std::fprintf(stderr, "gen-music: %s\n", error.c_str());
    return 1;
  }
  const std::string path = std::string(argv[1]) + "/music.mxm";
  if (!WriteWhole(path, image)) {
    std::fprintf(stderr, "gen-music: cannot write %s\n", path.c_str());
    return 2;
  }
  std::fprintf(stderr, "gen-music: %s, %zu bytes; patterns %zu bytes before padding\n", path.c_str(),
               image.size(), used);
  return 0;
}
