// Fuzz target: any bytes as an XM file through the loader; what it accepts must convert to
// an MXM image that reads back, and must play a few ticks without faults.
#include <cstddef>
#include <cstdint>

#include "fuzz/accepted_song.h"
#include "song/xm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Song song;
    std::vector<std::string> warnings;
    if (readXm(data, size, song, warnings).empty()) playAcceptedSong(song);
    return 0;
}
