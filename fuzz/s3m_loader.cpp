// Fuzz target: any bytes as an S3M file through the loader; what it accepts must convert to
// an MXM image that reads back and writes as XM, and must play a few ticks without faults.
#include <cstddef>
#include <cstdint>

#include "fuzz/accepted_song.h"
#include "song/s3m.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Song song;
    std::vector<std::string> warnings;
    if (readS3m(data, size, song, warnings).empty()) playAcceptedSong(song);
    return 0;
}
