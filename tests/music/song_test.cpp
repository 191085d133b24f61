// The stored song: rebuilt byte for byte by its generator, of the stated form, with its
// hits heard on the show's event times and its level within bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/mxm_format.h"
#include "tools/gen-music/score.h"
#include "tools/gen-music/song_check.h"

namespace {

const std::string kData = std::string(DEMO_SOURCE_DIR) + "/data";

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

template <typename T>
T At(const std::vector<uint8_t>& img, size_t offset) {
  T v;
  std::memcpy(&v, img.data() + offset, sizeof v);
  return v;
}

// Shared render of the first 200 s, made once.
const std::vector<int32_t>& Render() {
  static std::vector<int32_t> sums = [] {
    std::vector<uint8_t> image = LoadShowImage(kData + "/music.mxm", kData + "/samples.sub");
    return image.empty() ? std::vector<int32_t>() : RenderSongSums(image, 200 * 44100);
  }();
  return sums;
}

TEST(Song, RegeneratesTheStoredBytes) {
  char dir[] = "/tmp/gen-music-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = std::string(DEMO_BIN_DIR) + "/gen-music " + dir + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<uint8_t> fresh = ReadFile(std::string(dir) + "/music.mxm");
  std::remove((std::string(dir) + "/music.mxm").c_str());
  rmdir(dir);
  EXPECT_EQ(fresh, ReadFile(kData + "/music.mxm"));
}

TEST(Song, HasTheStoredForm) {
  const std::vector<uint8_t> img = ReadFile(kData + "/music.mxm");
  ASSERT_EQ(img.size(), 30439u);
  MxmHeader h;
  std::memcpy(&h, img.data(), sizeof h);
  EXPECT_EQ(std::memcmp(h.magic, "MXM", 4), 0);
  EXPECT_EQ(h.orderCount, 19u);
  EXPECT_EQ(h.restartOrder, 0u);
  EXPECT_EQ(h.channelCount, 20u);
  EXPECT_EQ(h.patternCount, 22u);
  EXPECT_EQ(h.instrumentCount, 10u);
  EXPECT_EQ(h.initialSpeed, 10);
  EXPECT_EQ(h.initialTempo, 125);
  EXPECT_TRUE(h.flags & kMxmFlagLinear);
  EXPECT_FALSE(h.flags & kMxmFlagDeltaSamples);
  EXPECT_EQ(h.lowestPitch, -18432);
  EXPECT_EQ(h.highestPitch, 24576);
  EXPECT_EQ(h.sampleDataStart, 30438u);
  for (uint8_t p : h.initialPanning) EXPECT_EQ(p, 128);
  EXPECT_EQ(img.back(), 0);

  // Every pattern: 64 rows of well-formed entries, inside the image; together they end at
  // the sample data start.
  size_t end = 0;
  for (uint32_t p = 0; p < h.patternCount; ++p) {
    size_t at = h.patternOffsets[p];
    ASSERT_GE(at, sizeof h);
    ASSERT_EQ(At<uint32_t>(img, at), 64u);
    at += 4;
    for (int row = 0; row < 64; ++row) {
      int lastChannel = -1;
      while (true) {
        ASSERT_LT(at, 30438u) << "pattern " << p << " row " << row;
        const uint8_t flags = img[at++];
        if (flags == 0) break;
        const int ch = flags & 31;
        EXPECT_GT(ch, lastChannel);
        EXPECT_LT(ch, 20);
        lastChannel = ch;
        if (flags & 0x20) {
          EXPECT_LE(img[at], 97);
          EXPECT_LE(img[at + 1], 10);
          at += 2;
        }
        if (flags & 0x40) at += 1;
        if (flags & 0x80) {
          EXPECT_LT(img[at], 0x34);
          at += 2;
        }
      }
    }
    end = std::max(end, at);
  }
  EXPECT_EQ(end, 30438u);
  for (uint32_t o = 0; o < h.orderCount; ++o) EXPECT_LT(h.orders[o], h.patternCount);

  // Instruments: one sample each; nine 8-bit blocks back to back, the tenth 16-bit at 0.
  uint32_t nextData = 30438;
  for (uint32_t i = 0; i < h.instrumentCount; ++i) {
    const size_t at = h.instrumentOffsets[i];
    ASSERT_LE(at + 256 + 16, 30438u);
    MxmInstrument ins;
    std::memcpy(&ins, img.data() + at, sizeof ins);
    ASSERT_EQ(ins.sampleCount, 1u);
    EXPECT_LE(ins.volumeEnvelope.lastPoint, 11);
    for (int k = 0; k < ins.volumeEnvelope.lastPoint; ++k) EXPECT_GE(ins.volumeEnvelope.points[k].duration, 1);
    MxmSampleHeader s;
    std::memcpy(&s, img.data() + at + 256, sizeof s);
    const uint32_t data = h.sampleDataOffsets[s.dataBlock];
    if (i < 9) {
      EXPECT_EQ(s.type & kSample16Bit, 0);
      EXPECT_EQ(data, nextData) << "instrument " << i + 1;
      EXPECT_LE(data + s.end + 1, 30439u + 16928u);
      if (s.type & kSampleLoop) {
        EXPECT_LT(s.loopStart, s.end);
      }
      nextData = data + ((s.end + 480 + 31) / 32) * 32;
    } else {
      EXPECT_TRUE(s.type & kSample16Bit);
      EXPECT_EQ(data, 0u);
    }
  }
}

// Every hit the pictures flash on is heard within one tick (20 ms) of its DemoTime.
TEST(Song, HitsLandOnTheShowsEventTimes) {
  const std::vector<int32_t>& sums = Render();
  ASSERT_FALSE(sums.empty());
  const std::vector<double> onsets = DetectOnsets(sums);
  std::vector<int> events(kTitleEvents, kTitleEvents + 41);
  events.insert(events.end(), kTileEvents, kTileEvents + 60);
  for (int t = kPulseFirst; t < kPulseEnd; t += kPulseStep) events.push_back(t);
  for (int e : events)
    EXPECT_LE(NearestOnsetDistance(onsets, e - kHeardLatencyMs), 20.0) << "event at " << e << " ms";
  // The detector is selective: a few onsets a second, not a carpet of them.
  EXPECT_LT(onsets.size(), 200u * 10u);
}

// Each section of the song starts on the tick heard nearest its scene boundary.
TEST(Song, SectionsChangeOnTheSceneBoundaries) {
  const SongLayout layout = ShowSongLayout();
  ASSERT_EQ(layout.Error(), "");
  for (int s = 1; s <= 9; ++s) {
    const double heard = layout.DemoTimeOfTick(layout.SectionTick(s, 0));
    EXPECT_NEAR(heard, kSectionStarts[s - 1], 12.5) << "section " << s;
  }
}

TEST(Song, LevelStaysInBounds) {
  const std::vector<int32_t>& sums = Render();
  ASSERT_FALSE(sums.empty());
  const LevelFigures lv = MeasureLevels(sums, 0, sums.size() / 2);
  EXPECT_LT(lv.clippedFraction, 0.001);
  EXPECT_GE(lv.rmsDbfs, -20.0);
  EXPECT_LE(lv.rmsDbfs, -12.0);
}

}  // namespace
