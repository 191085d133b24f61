// Fuzz target: any bytes as a MOD file through the reader; what it accepts must convert to
// an MXM image that reads back and to an XM file, and must play a few ticks without faults.
#include <cstddef>
#include <cstdint>

#include "fuzz/accepted_song.h"
#include "song/mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!looksLikeMod(data, size)) return 0;
    Song song;
    std::vector<std::string> warnings;
    if (readMod(data, size, song, warnings).empty()) playAcceptedSong(song);
    return 0;
}
