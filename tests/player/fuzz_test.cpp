// Random and mutated modules through load, start and render, with the image placed right
// before an unreadable page (and one after an unreadable page): nothing may fault or hang.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "tests/player/module_builder.h"

namespace {

// Memory with an unreadable page on both sides of a writable area.
class GuardedArea {
 public:
  explicit GuardedArea(size_t bytes) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, since protection works by page. With 4096-byte pages, 5000 bytes
    // give 8192 usable and a mapping of 16384 with both guards.
    usable_ = (bytes + page_ - 1) / page_ * page_;
    base_ = static_cast<uint8_t*>(mmap(nullptr, usable_ + 2 * page_, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // mmap reports failure with MAP_FAILED, not null; turning it into null gives ok() and the
    // destructor a single value to test.
    if (base_ == MAP_FAILED) base_ = nullptr;
    if (base_) {
      mprotect(base_, page_, PROT_NONE);
      mprotect(base_ + page_ + usable_, page_, PROT_NONE);
    }
  }
  ~GuardedArea() {
    if (base_) munmap(base_, usable_ + 2 * page_);
  }
  bool ok() const { return base_ != nullptr; }
  size_t capacity() const { return usable_; }
  // The image ending right at the upper guard page, or starting right after the lower one.
  uint8_t* place(const std::vector<uint8_t>& image, bool atEnd) {
    // The image must fit in capacity(), which the caller checks. Placed at the end, it makes a
    // read one byte too far fault at once, and its start may have any alignment; placed at the
    // start, it does the same for a read before the first byte.
    uint8_t* at = atEnd ? base_ + page_ + usable_ - image.size() : base_ + page_;
    std::memcpy(at, image.data(), image.size());
    return at;
  }

 private:
  uint8_t* base_ = nullptr;
  size_t page_ = 0, usable_ = 0;
};

struct Fuzzer {
  // The fixed seed makes a failing round repeatable with the same standard library. All choices
  // draw from this one sequence, so adding or moving a pick changes every module generated after
  // it.
  std::mt19937 rng{20261222};
  // Both bounds are included, and lo must not exceed hi.
  uint32_t pick(uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
  }
  uint8_t byte() { return static_cast<uint8_t>(pick(0, 255)); }
  bool chance(int percent) { return pick(0, 99) < static_cast<uint32_t>(percent); }

  TestEnvelope envelope() {
    TestEnvelope e;
    // Twelve points are always made, so 0 to 11 are valid indexes; the raw bytes cover indexes
    // beyond them. Each index is drawn on its own, so a loop may end before it starts or lie past
    // the last point.
    e.lastPoint = chance(80) ? static_cast<uint8_t>(pick(0, 11)) : byte();
    e.sustainPoint = chance(50) ? static_cast<uint8_t>(pick(0, 11)) : byte();
    e.loopStart = chance(80) ? static_cast<uint8_t>(pick(0, 11)) : byte();
    e.loopEnd = chance(50) ? static_cast<uint8_t>(pick(0, 11)) : 0xFF;
    e.points.clear();
    // Point positions are not sorted, so an envelope may step backwards or have two points at the
    // same place.
    for (int i = 0; i < 12; ++i)
      e.points.emplace_back(static_cast<uint16_t>(chance(90) ? pick(0, 8) : pick(0, 65535)),
                            static_cast<uint16_t>(chance(90) ? pick(0, 64) : pick(0, 65535)));
    return e;
  }

  TestSample sample() {
    TestSample s;
    const uint8_t types[] = {0, kSampleLoop, kSamplePingPong, kSampleLoop | kSamplePingPong};
    s.type = static_cast<uint8_t>(types[pick(0, 3)] | (chance(30) ? kSample16Bit : 0));
    // A random type must be chosen before the data is sized, because its 16-bit flag decides
    // whether a value takes one byte or two.
    if (chance(5)) s.type = byte();
    const uint32_t values = pick(0, 600);
    s.data.resize(values * ((s.type & kSample16Bit) ? 2 : 1));
    for (uint8_t& b : s.data) b = byte();
    // Usually the end stays within the values really stored; otherwise it may claim up to 2^32 - 1
    // of them.
    s.end = chance(80) ? pick(0, values) : pick(0, 0xFFFFFFFFu);
    s.loopStart = chance(80) ? pick(0, s.end ? s.end : 1) : pick(0, 0xFFFFFFFFu);
    s.volume = chance(90) ? static_cast<uint8_t>(pick(0, 64)) : byte();
    s.panning = byte();
    // The subtraction wraps as unsigned, and the cast to 16 bits brings it back: a pick of 0
    // becomes -3000 and 6000 becomes 3000.
    s.pitchOffset = static_cast<int16_t>(chance(80) ? pick(0, 6000) - 3000 : pick(0, 65535));
    if (chance(5)) s.dataBlock = static_cast<int>(pick(0, 65535));
    return s;
  }

  TestEntry entry(uint8_t channel, uint32_t instruments) {
    TestEntry e;
    // A stray channel can repeat one already in the row or break the rising order in which
    // module() adds entries.
    e.channel = chance(95) ? channel : static_cast<uint8_t>(pick(0, 31));
    if (chance(50)) {
      e.hasNote = true;
      e.note = chance(90) ? static_cast<uint8_t>(pick(0, 97)) : byte();
      // Instruments count from 1 here, so the range takes in 0 for none and one number past the
      // last.
      e.instrument = chance(90) ? static_cast<uint8_t>(pick(0, instruments + 1)) : byte();
    }
    if (chance(40)) e.vol(byte());
    if (chance(60))
      e.fx(chance(90) ? static_cast<uint8_t>(pick(0, 0x35)) : byte(),
           chance(50) ? static_cast<uint8_t>(pick(0, 15)) : byte());
    return e;
  }

  ModuleBuilder module() {
    ModuleBuilder b;
    // Most values are playable and a few are not: a count of 0 or above 32 makes the loader reject
    // the module. Too many bad values would leave the player itself untested.
    b.channels = chance(95) ? pick(1, 32) : pick(0, 40);
    b.speed = static_cast<uint8_t>(chance(90) ? pick(1, 8) : pick(0, 255));
    b.tempo = static_cast<uint8_t>(chance(90) ? pick(32, 255) : pick(0, 255));
    b.flags = static_cast<uint16_t>(pick(0, 7));
    b.lowestPitch = chance(80) ? -static_cast<int32_t>(pick(0, 30000))
                               : static_cast<int32_t>(pick(0, 0xFFFFFFFFu));
    b.highestPitch = chance(80) ? static_cast<int32_t>(pick(0, 2000000))
                                : static_cast<int32_t>(pick(0, 0xFFFFFFFFu));
    b.restartOrder = chance(90) ? pick(0, 3) : pick(0, 0xFFFFFFFFu);
    const uint32_t instruments = pick(0, 5);
    for (uint32_t i = 0; i < instruments; ++i) {
      TestInstrument ins;
      const uint32_t samples = pick(0, 3);
      for (uint32_t s = 0; s < samples; ++s) ins.samples.push_back(sample());
      for (uint8_t& m : ins.sampleMap) m = static_cast<uint8_t>(chance(90) ? pick(0, samples) : byte());
      ins.fadeOut = static_cast<uint16_t>(pick(0, 0x9000));
      ins.vibratoWaveform = byte();
      ins.vibratoSweep = byte();
      ins.vibratoDepth = byte();
      ins.vibratoRate = byte();
      ins.volume = envelope();
      ins.panning = envelope();
      b.instruments.push_back(ins);
    }
    const uint32_t patterns = pick(1, 4);
    for (uint32_t p = 0; p < patterns; ++p) {
      TestPattern pattern;
      const uint32_t rows = pick(1, 24);
      for (uint32_t r = 0; r < rows; ++r) {
        TestRow row;
        // Entries are drawn for all 32 channels whatever b.channels says, so rows can address
        // channels the module does not have.
        for (uint8_t c = 0; c < 32; ++c)
          if (chance(30)) row.push_back(entry(c, instruments));
        pattern.rows.push_back(row);
      }
      b.patterns.push_back(pattern);
    }
    b.orders.clear();
    const uint32_t orders = pick(1, 6);
    for (uint32_t o = 0; o < orders; ++o)
      b.orders.push_back(static_cast<uint8_t>(chance(90) ? pick(0, patterns - 1) : byte()));
    if (chance(20)) {
      b.flags |= kMxmFlagDeltaSamples;
      // These lengths are independent of the samples made above, so delta decoding may be told of
      // more data than the image holds.
      b.sample8Length = pick(0, 5000);
      b.sample16Length = pick(0, 5000);
    }
    return b;
  }

  // Flips bytes, rewrites offsets or header fields, or cuts the image short.
  void mutate(std::vector<uint8_t>& image) {
    const int kind = static_cast<int>(pick(0, 4));
    if (kind == 0) {
      for (uint32_t n = pick(1, 16); n != 0; --n)
        image[pick(0, static_cast<uint32_t>(image.size() - 1))] = byte();
    } else if (kind == 1 && image.size() >= sizeof(MxmHeader)) {
      // An offset table entry anywhere near or beyond the image end.
      const uint32_t entry = pick(0, 2431);
      const uint32_t value =
          chance(50) ? static_cast<uint32_t>(image.size()) - pick(0, 300) : pick(0, 0xFFFFFFFFu);
      std::memcpy(image.data() + 0x150 + 4 * entry, &value, 4);
    } else if (kind == 2) {
      const uint32_t at = pick(0, 0x4F);
      image[at] = byte();
    } else if (kind == 3) {
      // The cut keeps the header whole, so the damage falls on what its offsets point to; the test
      // makes the images shorter than a header.
      image.resize(
          pick(static_cast<uint32_t>(sizeof(MxmHeader)), static_cast<uint32_t>(image.size())));
    } else {
      const size_t tail =
          image.size() > sizeof(MxmHeader) + 4 ? 4 : 0;  // no value past the last sample
      image.resize(image.size() - tail);
    }
    // Copies "MXM" with its terminating zero. Without this, a change to the first bytes would end
    // the round at the magic check and hide what else was damaged.
    if (image.size() >= 4 && chance(95)) std::memcpy(image.data(), "MXM", 4);
  }
};

TEST(Fuzz, RandomAndMutatedModulesNeverFault) {
  GuardedArea area(1 << 20);
  ASSERT_TRUE(area.ok());
  Fuzzer fz;
  // One state serves all rounds, so whatever an earlier module left in it is still there when the
  // next one loads.
  auto state = std::make_unique<PlayerState>();
  std::vector<int32_t> out(2 * 4096);
  uint32_t loaded = 0, sounding = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> image = fz.module().build();
    if (fz.chance(60)) fz.mutate(image);
    if (fz.chance(10)) image.resize(fz.pick(0, 64));  // shorter than a header
    if (image.size() > area.capacity()) continue;
    uint8_t* at = area.place(image, fz.chance(80));
    const bool ok = loadModule(*state, at, image.size());
    loaded += ok;
    // Called even after a failed load, which must not start anything. The order may lie far beyond
    // the song's one to six.
    startSong(*state, fz.chance(80) ? 0 : fz.pick(0, 300));
    bool loud = false;
    for (uint32_t frames = fz.pick(1000, 12000); frames != 0;) {
      // n is at most 4096 frames, which fills the stereo buffer exactly, and may be 0, so an empty
      // render is tried too.
      const uint32_t n = std::min(frames, fz.pick(0, 4096));
      renderFrames(*state, out.data(), n);
      for (uint32_t i = 0; i < 2 * n; ++i) loud |= out[i] != 0;
      frames -= n;
      if (fz.chance(2)) {
        stopSong(*state);
        startSong(*state, 0);
      }
    }
    sounding += loud;
    if (!ok) {
      ASSERT_FALSE(loud) << "round " << round;
    }
  }
  // The generator must reach the sound paths, not only the rejections.
  EXPECT_GT(loaded, 1500u);
  EXPECT_GT(sounding, 500u);
  std::printf("%u loaded, %u sounding\n", loaded, sounding);
}

}  // namespace
