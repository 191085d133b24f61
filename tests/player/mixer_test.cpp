// Mixer: end rules, boundaries, levels, tick timing, and the fast path against the plain one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/player/module_builder.h"
#include "tests/player/reference_mixer.h"

namespace {

// A player state with one hand-set voice on channel 0.
struct VoiceRig {
  std::unique_ptr<PlayerState> p = std::make_unique<PlayerState>();
  // Owned here because the channel keeps a raw pointer into it; it must not be resized once the
  // voice is set up.
  std::vector<uint8_t> data;

  // The default step of 1024 is 1.0 in 6.10 fixed point, so the voice reads one value per frame
  // and positions come out as whole numbers. Panning stays 0, which puts all the sound on the
  // left.
  VoiceRig(std::vector<uint8_t> bytes, uint8_t type, uint32_t loopStart, uint32_t end,
           uint16_t step = 1024)
      : data(std::move(bytes)) {
    // Clears the whole state, so the other channels are inactive and the voice starts at position
    // 0. The cast to void pointer marks the raw write over a class type as intended.
    std::memset(static_cast<void*>(p.get()), 0, sizeof *p);
    ChannelState& c = ch();
    c.active = 1;
    c.sampleData = data.data();
    // Counted in values, so 16-bit data has half as many as it has bytes.
    c.readableValues = static_cast<uint32_t>(data.size() / ((type & kSample16Bit) ? 2 : 1));
    c.type = type;
    c.end = end;
    c.otherBoundary = loopStart;
    // Needed after the clearing above, because 0 is itself a valid restart position.
    c.restartRequest = kNoRestart;
    c.step_6_10 = step;
    c.mixVolume = 64;
  }
  ChannelState& ch() { return p->channels[0]; }
  // Whole positions at which each of `frames` frames is read, mixing one frame at a time.
  std::vector<int> positions(int frames) {
    std::vector<int> out;
    int32_t mix[2];
    for (int i = 0; i < frames && ch().active; ++i) {
      // Recorded before mixing, since mixVoices moves the position on. The upper 32 bits hold the
      // whole part.
      out.push_back(static_cast<int>(ch().position_32_32 >> 32));
      mixVoices(*p, mix, 1);
    }
    return out;
  }
};

// The end is exclusive in both directions: range(20, 10, -1) yields 20 down to 11. The step must
// not be 0.
std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int i = from; step > 0 ? i < to : i > to; i += step) v.push_back(i);
  return v;
}
std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& part : parts) v.insert(v.end(), part.begin(), part.end());
  return v;
}

TEST(Mixer, OneShotOfLength100SoundsFor100Frames) {
  // The sample ends at 100, and the 101st value is there for interpolation, which at position 99
  // also reads the next value.
  VoiceRig rig(std::vector<uint8_t>(101, 100), 0, 0, 100);
  std::vector<int32_t> out(2 * 150);
  mixVoices(*rig.p, out.data(), 150);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(out[2 * i] != 0, i < 100) << i;
  EXPECT_EQ(rig.ch().active, 0);
}

TEST(Mixer, LoopPositions) {
  std::vector<uint8_t> data(24);
  VoiceRig forward(data, kSampleLoop, 10, 20);
  // Reaching 20 jumps back by the loop length of 10, so the value at 20 is not played.
  EXPECT_EQ(forward.positions(40), concat({range(0, 20), range(10, 20), range(10, 20)}));
  VoiceRig pingPong(data, kSamplePingPong, 10, 20);
  // Going back, the voice reads 20 down to 11, and going forward 10 to 19. Each direction lasts 10
  // frames, and neither turning point is read twice in a row.
  EXPECT_EQ(pingPong.positions(52),
            concat({range(0, 20), range(20, 10, -1), range(10, 20), range(20, 10, -1), {10, 11}}));
}

TEST(Mixer, RestartBeyondTheEnd) {
  struct Case {
    const char* what;
    uint8_t type;
    uint32_t restart;
    int position;  // -1 = stopped
    uint8_t backwards;
  };
  // The loop runs from 10 to 20. Forwards, 25 is 5 past the end and lands on 10 + 5 = 15; 1000005
  // leaves the same remainder. In ping-pong a full round trip is 20: a remainder of 7 is 20 - 7 =
  // 13 going backwards, while 13 uses up the 10 backward steps and goes 3 forwards from 10, also
  // 13.
  const Case cases[] = {
      {"forward loop", kSampleLoop, 25, 15, 0},
      {"forward loop far out", kSampleLoop, 1000005, 15, 0},
      {"ping-pong turns", kSamplePingPong, 25, 15, kSampleBackwards},
      {"ping-pong far out", kSamplePingPong, 20 + 20 * 1000 + 7, 13, kSampleBackwards},
      {"ping-pong far out, forwards", kSamplePingPong, 20 + 20 * 1000 + 13, 13, 0},
      {"one-shot", 0, 25, -1, 0},
  };
  for (const Case& c : cases) {
    VoiceRig rig(std::vector<uint8_t>(24, 50), c.type, 10, 20);
    rig.ch().restartRequest = c.restart;
    // With a zero step the position after mixing is exactly where the restart landed.
    rig.ch().step_6_10 = 0;
    int32_t mix[2] = {};
    mixVoices(*rig.p, mix, 1);
    if (c.position < 0) {
      EXPECT_EQ(rig.ch().active, 0) << c.what;
      EXPECT_EQ(mix[0], 0) << c.what;
    } else {
      EXPECT_EQ(rig.ch().position_32_32 >> 32, c.position) << c.what;
      EXPECT_EQ(rig.ch().type & kSampleBackwards, c.backwards) << c.what;
    }
  }
}

TEST(Mixer, LevelsOfAFullScaleValue) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 8; ++i) data.insert(data.end(), {0xFF, 0x7F});
  // The left weight is 255 - pan and the right weight is pan. At 128, the left is 32767 * 128 *
  // 127 >> 16 = 8127 and the right is 32767 * 128 * 128 >> 16 = 8191.
  const std::tuple<uint8_t, int32_t, int32_t> cases[] = {
      {0, 16319, 0}, {128, 8127, 8191}, {255, 0, 16319}};
  for (auto [pan, left, right] : cases) {
    VoiceRig rig(data, kSample16Bit | kSampleLoop, 0, 7);
    rig.ch().mixVolume = 128;
    rig.ch().mixPanning = pan;
    int32_t mix[2];
    mixVoices(*rig.p, mix, 1);
    EXPECT_EQ(mix[0], left) << int(pan);
    EXPECT_EQ(mix[1], right) << int(pan);
  }
}

TEST(Mixer, SixteenBitInterpolationProductWraps) {
  // -32768 to 32767 at f = 0xFFFF: 65535 * 65535 wraps in 32 bits.
  VoiceRig rig({0x00, 0x80, 0xFF, 0x7F, 0, 0}, kSample16Bit, 0, 2, 0);
  // Whole position 0 with the largest 16-bit fraction, 0xFFFF.
  rig.ch().position_32_32 = 0xFFFF0000;
  rig.ch().mixVolume = 128;
  int32_t mix[2];
  mixVoices(*rig.p, mix, 1);
  // Multiplied as unsigned because signed overflow is undefined. The wrapped product is -131071,
  // which shifts down to -2, so v is -32770 instead of a value near 32767.
  const int32_t product = static_cast<int32_t>(65535u * 65535u);
  const int32_t v = -32768 + (product >> 16);
  EXPECT_EQ(mix[0], static_cast<int32_t>(static_cast<uint32_t>(v) * (128u * 255u)) >> 16);
}

TEST(Mixer, FastPathEqualsFrameByFrame) {
  // A fixed seed keeps the rounds repeatable with the same standard library.
  std::mt19937 rng(1234);
  auto pick = [&](uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
  };
  // Room for the longest case: an end of 4096 plus 2 extra values, at 2 bytes each, is 8196 bytes.
  std::vector<uint8_t> data(4096 * 2 + 8);
  for (uint8_t& b : data) b = static_cast<uint8_t>(pick(0, 255));
  for (int round = 0; round < 400; ++round) {
    auto fast = std::make_unique<PlayerState>();
    std::memset(static_cast<void*>(fast.get()), 0, sizeof *fast);
    for (ChannelState& c : fast->channels) {
      c.active = pick(0, 3) != 0;
      const uint8_t loops[] = {0, kSampleLoop, kSamplePingPong, kSampleLoop | kSamplePingPong};
      c.type = static_cast<uint8_t>(loops[pick(0, 3)] | (pick(0, 1) ? kSample16Bit : 0));
      c.end = pick(2, 4096);
      // Kept below the end so that a loop has at least one value.
      c.otherBoundary = pick(0, c.end - 1);
      c.sampleData = data.data();
      c.readableValues =
          c.end + 2;  // as tight as note start allows, so the vector loop meets its limit
      // Mixes standing still, crawling, ordinary and very large steps. The largest, 65534, is
      // almost 64 values per frame and can cross a short loop several times in one frame. Bit 0 is
      // cleared, as stepFromPeriod does.
      const uint32_t steps[] = {0, 2, 194, 1024, 1026, pick(0, 8191) & ~1u, pick(0, 65535) & ~1u};
      c.step_6_10 = static_cast<uint16_t>(steps[pick(0, 6)]);
      // May start well beyond the end, so the end rules have to act before the first value is
      // read.
      c.position_32_32 = (int64_t{pick(0, c.end * 3)} << 32) | pick(0, 0xFFFFFFFFu);
      c.restartRequest = pick(0, 3) == 0 ? pick(0, c.end * 4) : kNoRestart;
      c.mixVolume = static_cast<uint16_t>(pick(0, 255));
      c.mixPanning = static_cast<uint8_t>(pick(0, 255));
    }
    // Copied before either mixer runs, so both start from identical voices. Both point at the same
    // sample data.
    auto plain = std::make_unique<PlayerState>();
    std::memcpy(static_cast<void*>(plain.get()), static_cast<const void*>(fast.get()),
                sizeof *fast);
    const uint32_t frames = pick(0, 2000);
    // The extra pair stays zero in both buffers unless a mixer writes past its last frame, and
    // gives a valid pointer when frames is 0.
    std::vector<int32_t> a(2 * frames + 2), b(2 * frames + 2);
    mixVoices(*fast, a.data(), frames);
    referenceMixVoices(*plain, b.data(), frames);
    ASSERT_EQ(a, b) << "round " << round;
    for (int c = 0; c < 32; ++c) {
      const ChannelState &x = fast->channels[c], &y = plain->channels[c];
      ASSERT_EQ(x.active, y.active) << round << "/" << c;
      // Once both voices have stopped, their remaining fields are not required to match.
      if (!x.active) continue;
      ASSERT_EQ(x.position_32_32, y.position_32_32) << round << "/" << c;
      ASSERT_EQ(x.type, y.type) << round << "/" << c;
      ASSERT_EQ(x.end, y.end) << round << "/" << c;
    }
  }
}

TEST(Render, TicksFallOnTheirFrames) {
  // A tick lasts 44100 * 2.5 / tempo frames. Tempo 32 gives 3445.3125, and the fraction must carry
  // over: four ticks make 13781.25, hence 13781 and not 13780.
  const std::pair<uint8_t, std::vector<uint32_t>> cases[] = {
      {125, {0, 882, 1764, 2646}},
      {32, {0, 3445, 6890, 10335, 13781}},
  };
  for (const auto& [tempo, expected] : cases) {
    ModuleBuilder b;
    b.tempo = tempo;
    // A long row makes the tick counter change on every tick. At speed 1 it would stay the same
    // and the loop below would see no ticks.
    b.speed = 200;
    b.patterns.push_back({{{}}});
    TestPlayer t(b);
    std::vector<uint32_t> tickFrames;
    int32_t frame[2];
    uint8_t last = t.p().tickCounter;
    for (uint32_t i = 0; tickFrames.size() < expected.size(); ++i) {
      // One frame per request, so i is the exact frame on which a tick ran.
      renderFrames(t.p(), frame, 1);
      if (t.p().tickCounter != last) tickFrames.push_back(i);
      last = t.p().tickCounter;
    }
    EXPECT_EQ(tickFrames, expected) << int(tempo);
  }
}

TEST(Render, RequestSizesDoNotChangeTheSamples) {
  const std::vector<int32_t> whole = TestPlayer(busyModule()).render(30000, 30000);
  // Ticks here are 882 frames long, so the sizes fall just short of, on and just past a tick, and
  // also cover tiny requests and ones spanning several ticks.
  for (uint32_t chunk : {1u, 7u, 32u, 881u, 882u, 883u, 4096u}) {
    EXPECT_EQ(TestPlayer(busyModule()).render(30000, chunk), whole) << chunk;
  }
  size_t loud = 0;
  for (int32_t v : whole) loud += v != 0;
  // Guards against the comparison passing on silence.
  EXPECT_GT(loud, whole.size() / 2);
}

TEST(Render, EmptyRequestAndStoppedPlayerHoldTheSong) {
  TestPlayer t(busyModule());
  t.render(1000);
  const uint32_t ticks = t.p().framesToNextTick_24_8;
  const uint8_t counter = t.p().tickCounter;
  // A null buffer is allowed when no frames are asked for.
  renderFrames(t.p(), nullptr, 0);
  EXPECT_EQ(t.p().framesToNextTick_24_8, ticks);
  stopSong(t.p());
  for (int32_t v : t.render(5000)) ASSERT_EQ(v, 0);
  EXPECT_EQ(t.p().framesToNextTick_24_8, ticks);
  EXPECT_EQ(t.p().tickCounter, counter);
}

TEST(Render, RetriggerDoesNotRestartAnEndedOneShot) {
  ModuleBuilder b;
  b.instruments.push_back(ModuleBuilder::simpleInstrument(std::vector<uint8_t>(50, 90)));
  b.patterns.push_back({{{Note(0, 49, 1)}, {}, {Cell(0).fx(kEffectRetrigger, 1)}, {}}});
  TestPlayer t(b);
  // One full row of 6 ticks. The 50 values last only about 264 frames at this pitch, so the voice
  // has ended long before the retrigger two rows later.
  const std::vector<int32_t> first = t.render(6 * 882);
  EXPECT_NE(first[0], 0);
  EXPECT_EQ(t.ch().active, 0);
  for (int32_t v : t.render(2 * 6 * 882)) ASSERT_EQ(v, 0);
  EXPECT_EQ(t.ch().active, 0);
}

}  // namespace
