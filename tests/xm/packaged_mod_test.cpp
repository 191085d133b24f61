// The MODs shipped by Debian (tecnoballz-data, ri-li-data) through demo-play against
// openmpt123: every song loads and meets the thresholds of reference_metrics.h, but for
// the few whose loudness envelope a rule of the player itself decides, named below.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/xm/reference_metrics.h"

namespace {

// Where the envelope does not reach the threshold, and which rule decides. The spectrum
// and the onsets must still meet theirs.
struct Exception {
    // Compared with the end of a song's path, so the folder the package installs to plays no part.
    // The test compares it once more to choose which figures still apply, so a renamed entry must
    // be changed there too.
    const char* file;
    // Printed beside the figures and nowhere tested; it tells the reader of the log why a
    // threshold was dropped.
    const char* rule;
};
const Exception kExceptions[] = {
    {"in-game-music-1_reg.mod",
     "from 6 s a bass and a pad play the same notes on two channels, and the loudness of their sum "
     "follows their relative phase, which drifts with the voices' rates: the player's step is rounded "
     "down to 2/1024 of a sample value per frame (up to 1.2% at these notes), openmpt123's rate is exact. "
     "Each channel alone agrees at 0.99 or better"},
    {"termigator_reg-zbb.mod",
     "channel 3 wobbles a pad by one Amiga period per tick (1xx and 2xx 01 on alternate rows) against "
     "the same pad on channel 1, a chorus whose slow beats come from the pitch difference; a period "
     "change that small moves the player's step only every few ticks and then by 2/1024 (1.2% here), "
     "so the beats run at other rates (channel 3 alone agrees at 0.91, the others at 0.99 or better)"},
    {"over-theme.mod",
     "channel 3 holds a pad with a 2-second loop at C-1, where the rounding of the step costs up to 2% "
     "of pitch, so the loop's own swell drifts against openmpt123's (0.86 for that channel alone, the "
     "other channels at 0.999 or better)"},
    {"area1-game2.mod",
     "an XM file under a .mod name, read by the XM reader in linear pitch mode, where the player's "
     "notes lie half a percent below openmpt123's (the spectrum is 0.987)"},
};

// The pointer returned leads into the static table, so it stays valid for the whole run. Null
// means the song is held to all three thresholds.
const Exception* exceptionFor(const std::string& path) {
    for (const Exception& e : kExceptions) {
        const size_t n = std::strlen(e.file);
        // The size check comes first because path.size() - n is unsigned and would wrap round for
        // a path shorter than the name.
        if (path.size() >= n && path.compare(path.size() - n, n, e.file) == 0) return &e;
    }
    return nullptr;
}

}  // namespace

TEST(PackagedMods, PlayLikeOpenmpt) {
    if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
    std::vector<std::string> paths;
    std::string skipped;
    for (const char* package : {"tecnoballz-data", "ri-li-data"}) {
        const PackagedSongs songs = packagedSongs(package, ".mod");
        paths.insert(paths.end(), songs.paths.begin(), songs.paths.end());
        if (!songs.skip.empty()) skipped += songs.skip + "; ";
    }
    // One missing package does not skip the test: the songs of the other are still compared and
    // the gap is printed. Only when neither yields a song is there nothing to test.
    if (paths.empty()) GTEST_SKIP() << skipped;
    if (!skipped.empty()) std::printf("not compared: %s\n", skipped.c_str());
    for (const std::string& path : paths) {
        const ReferenceComparison r = CompareWithReference(path, 30);
        std::printf("%s: %s\n", path.c_str(), r.summary().c_str());
        // A failed render ends the whole test here, whereas a missed threshold below is an EXPECT,
        // so the remaining songs still get their figures printed.
        ASSERT_TRUE(r.error.empty()) << path << ": " << r.error;
        const Exception* e = exceptionFor(path);
        if (!e) {
            EXPECT_TRUE(r.meets()) << path << ": " << r.summary();
            continue;
        }
        std::printf("  decided by the player's rules: %s\n", e->rule);
        // This entry falls short in the spectrum (0.987 against 0.99), so its envelope is tested
        // instead; the other entries fall short in the envelope and are held to the spectrum. A
        // new entry in the table lands in the second branch unless it is named here.
        if (std::strcmp(e->file, "area1-game2.mod") == 0) {
            EXPECT_GE(r.envelope, kEnvelopeThreshold) << r.summary();
            EXPECT_GE(r.onsets, kOnsetThreshold) << r.summary();
        } else {
            EXPECT_GE(r.spectrum, kSpectrumThreshold) << r.summary();
            EXPECT_GE(r.onsets, kOnsetThreshold) << r.summary();
        }
    }
}
