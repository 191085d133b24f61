// Readers of the MOD family beside ProTracker's own layout: Ice Tracker's track-based files,
// 15-sample Soundtracker files told by their size, 8 channels under
// a 4-channel tag; each read, refused or cut short, and played against openmpt123.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/xm/mod_builder.h"
#include "tests/xm/reference_metrics.h"
#include "tests/xm/test_song.h"
#include "tools/files/file_io.h"
#include "song/mod.h"

namespace {

Song readOk(const std::vector<uint8_t>& file) {
    Song song;
    std::vector<std::string> warnings;
    EXPECT_EQ("", readMod(file.data(), file.size(), song, warnings));
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings[0]);
    return song;
}

void expectSameMusic(const Song& a, const Song& b) {
    ASSERT_EQ(a.channels, b.channels);
    ASSERT_EQ(a.orders.size(), b.orders.size());
    for (size_t i = 0; i < a.orders.size(); ++i) {
        const SongPattern& x = a.patterns[a.orders[i]];
        const SongPattern& y = b.patterns[b.orders[i]];
        EXPECT_EQ(x.cells, y.cells) << "order " << i;
    }
    ASSERT_EQ(a.instruments.size(), b.instruments.size());
    for (size_t i = 0; i < a.instruments.size(); ++i) EXPECT_EQ(a.instruments[i], b.instruments[i]) << "instrument " << i;
}

ReferenceComparison compared(const std::string& name, const std::vector<uint8_t>& file, double seconds = 10) {
    const std::string path = writeScratch(name, file);
    const ReferenceComparison r = CompareWithReference(path, seconds);
    std::printf("%s: %s\n", name.c_str(), r.summary().c_str());
    return r;
}

// A tune on four channels: notes of two looping samples every few rows, a volume set, a
// slide and an arpeggio, over two patterns (the second played twice).
ModSpec tune() {
    ModSpec m;
    m.samples = {modSaw(512, 0, 512), modSaw(2048, 1024, 1024)};
    m.samples[1].volume = 48;
    m.orders = {0, 1, 1};
    const uint16_t periods[8] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t row = 0; row < 64; row += 4) {
            const uint32_t ch = (row / 4) % 4;
            ModCellSpec c{periods[(row / 4 + p * 3) % 8], static_cast<uint8_t>(1 + ch % 2), 0, 0};
            if (row % 16 == 8) c.effect = 0xC, c.parameter = 0x20;
            if (row % 32 == 12) c.effect = 0xA, c.parameter = 0x02;
            if (row % 32 == 28) c.effect = 0x0, c.parameter = 0x37;
            m.set(p, row, ch, c);
        }
    }
    return m;
}

}  // namespace

TEST(ModFamily, NotesPlayAtProTrackersPeriods) {
    // The tune's chords beat as openmpt123's do only with each voice at its exact period
    // (finetuned samples included); equal-tempered notes at rounded steps drift apart.
    if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
    ModSpec m = tune();
    m.samples[1].finetune = 13;
    const std::string path = writeScratch("tune.mod", modFile(m));
    const ReferenceComparison r = CompareWithReference(path, 10);
    std::printf("tune.mod: %s\n", r.summary().c_str());
    ASSERT_EQ("", r.skip + r.error);
    EXPECT_GE(r.envelope, kEnvelopeThreshold);
    EXPECT_GE(r.spectrum, kSpectrumThreshold);
    const ReferenceComparison off = CompareWithReference(path, 10, kRuleAmigaPeriods);
    std::printf("tune.mod, equal-tempered: %s\n", off.summary().c_str());
    EXPECT_LT(off.envelope, kEnvelopeThreshold);
}

TEST(IceTracker, ReadsTracksAsTheSamePatterns) {
    for (const char* tag : {"MTN", "IT10"}) {
        SCOPED_TRACE(tag);
        ModSpec m = modEffectsSong();
        const Song plain = readOk(modFile(m));
        m.tag = std::string(tag, 4);
        const std::vector<uint8_t> file = modFile(m);
        ASSERT_TRUE(looksLikeMod(file.data(), file.size()));
        expectSameMusic(plain, readOk(file));
    }
}

TEST(IceTracker, PlaysLikeOpenmpt) {
    if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
    ModSpec m = tune();
    m.tag = "IT10";
    const ReferenceComparison r = compared("ice.mod", modFile(m));
    ASSERT_EQ("", r.skip + r.error);
    EXPECT_GE(r.envelope, kEnvelopeThreshold);
    EXPECT_GE(r.spectrum, kSpectrumThreshold);
}
