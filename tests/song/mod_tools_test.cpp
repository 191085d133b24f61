// demo-play and demo-xm on MOD files: what they render and write, and how they refuse bad
// files (exit code 2, one line, no output file) or warn about a file cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/song/mod_builder.h"
#include "tests/song/test_song.h"
#include "tools/files/file_io.h"
#include "song/mod.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

Song songOf(const std::vector<uint8_t>& mod) {
  Song song;
  std::vector<std::string> warnings;
  EXPECT_EQ("", readMod(mod.data(), mod.size(), song, warnings));
  return song;
}

}  // namespace

TEST(DemoPlayMod, RendersWhatTheSongRendersInProcess) {
  const std::vector<uint8_t> mod = modFile(modEffectsSong());
  const std::string in = writeScratch("effects.mod", mod);
  const std::string wav = scratchDir() + "/effects.wav";
  std::string err;
  ASSERT_EQ(0, runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "' --seconds 8", err)) << err;
  EXPECT_EQ("", err);
  Wav w;
  ASSERT_EQ("", readWav(wav, w));
  const std::vector<int16_t> expected = renderSong(imageOf(songOf(mod)), 0, 8 * kRenderRate);
  ASSERT_EQ(expected.size(), w.samples.size());
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) differing += w.samples[i] != expected[i] / 32768.0f;
  EXPECT_EQ(0u, differing);
}

TEST(DemoPlayMod, MalformedFilesExitWithCodeTwoAndACutOneWarns) {
  const std::vector<uint8_t> good = modFile(modEffectsSong());
  const size_t samples = 2048 + 1024 + 4096;
  struct Case {
    const char* what;
    size_t keep;      // bytes kept (0 = all)
    const char* tag;  // replaces M.K. when set
    int songLength;   // replaces the song length when >= 0
    const char* says;
  };
  const Case cases[] = {
      {"empty file", 1, nullptr, -1, "not a module this program reads"},
      {"cut in the header", 1000, nullptr, -1, "not a module this program reads"},
      {"cut in the patterns", 1084 + 1500, nullptr, -1, "file ends inside the patterns"},
      {"cut before the samples", good.size() - samples, nullptr, -1, "file ends before its sample data"},
      {"33 channels", 0, "33CH", -1, "33 channels"},
      {"no orders", 0, nullptr, 0, "song length 0"},
      {"129 orders", 0, nullptr, 129, "song length 129"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    if (c.keep) bad.resize(c.keep);
    if (c.tag) std::memcpy(bad.data() + 1080, c.tag, 4);
    if (c.songLength >= 0) bad[950] = static_cast<uint8_t>(c.songLength);
    const std::string in = writeScratch("bad.mod", bad);
    const std::string wav = scratchDir() + "/bad.wav";
    std::string err;
    EXPECT_EQ(2, runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "'", err));
    EXPECT_NE(std::string::npos, err.find(c.says)) << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    EXPECT_FALSE(fileExists(wav));
  }
  // Cut inside its samples, the song still plays: one warning line, exit 0, a WAV file.
  std::vector<uint8_t> cut = good;
  cut.resize(good.size() - 1000);
  const std::string in = writeScratch("cut.mod", cut);
  const std::string wav = scratchDir() + "/cut.wav";
  std::string err;
  EXPECT_EQ(0, runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "' --seconds 2", err));
  EXPECT_EQ(
      "demo-play: warning: file ends inside the data of sample 3: 1000 bytes of sample data missing, played "
      "as "
      "silence\n",
      err);
  EXPECT_TRUE(fileExists(wav));
}

// demo-xm writes a MOD as an XM of the same song: period mode, the same cells, samples and
// pitches; XM has no initial channel panning, so the channels' LRRL goes into set-panning
// effects, and the mono mix (which panning does not change) of both files is the same.
TEST(DemoXmMod, ConvertsAModThroughTheSongModel) {
  const std::vector<uint8_t> mod = modFile(modEffectsSong());
  const std::string in = writeScratch("convert.mod", mod);
  const std::string out = scratchDir() + "/convert.xm";
  std::string err;
  ASSERT_EQ(0, runTool(binary("demo-xm") + " '" + in + "' '" + out + "'", err)) << err;
  std::vector<uint8_t> xm;
  ASSERT_EQ("", readWholeFile(out.c_str(), 1 << 24, xm));
  Song back;
  ASSERT_EQ("", readXmClean(xm, back));
  const Song song = songOf(mod);
  EXPECT_FALSE(back.linear);
  EXPECT_EQ(song.orders, back.orders);
  ASSERT_EQ(song.patterns.size(), back.patterns.size());
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    for (size_t i = 0; i < song.patterns[p].cells.size(); ++i) {
      const SongCell &a = song.patterns[p].cells[i], &b = back.patterns[p].cells[i];
      EXPECT_EQ(a.note, b.note);
      EXPECT_EQ(a.volume, b.volume);
      // A note whose effect column is taken plays a copy of its instrument panned so.
      EXPECT_TRUE(a.instrument == b.instrument || b.instrument > song.instruments.size());
      EXPECT_TRUE(a.effect == b.effect ||
                  (a.effect == 0 && a.parameter == 0 && b.effect == kEffectSetPanning))
          << p << " " << i;
    }
  }
  ASSERT_LE(song.instruments.size(), back.instruments.size());
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    // A loop keeps the two values after its end that interpolation reads.
    const SongSample &a = song.instruments[i].samples[0], &b = back.instruments[i].samples[0];
    EXPECT_EQ(a.end, b.end);
    EXPECT_TRUE(std::equal(a.values.begin(), a.values.end(), b.values.begin(), b.values.begin() + a.end))
        << i;
    EXPECT_EQ(a.pitchOffset, b.pitchOffset) << i;
  }

  // The trackers' rules are the readers' (XM cannot say that the notes play at ProTracker's
  // periods; the XM reader sets FastTracker 2's): without them both play the same song.
  ModuleImage plain = imageOf(song), fromXm;
  ASSERT_EQ("", loadModuleFile(out.c_str(), fromXm));
  plain.rules = fromXm.rules = kRulesNone;
  const Wav a = wavOf(renderSong(plain, 0, 6 * kRenderRate), kRenderRate);
  const Wav b = wavOf(renderSong(fromXm, 0, 6 * kRenderRate), kRenderRate);
  ASSERT_EQ(a.samples.size(), b.samples.size());
  float worst = 0;
  for (size_t i = 0; i < a.samples.size(); i += 2)
    worst = std::max(worst, std::abs((a.samples[i] + a.samples[i + 1]) - (b.samples[i] + b.samples[i + 1])));
  EXPECT_LT(worst, 4 / 32768.0f);
}
