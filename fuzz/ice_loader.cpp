// Fuzz target: any bytes as an Ice Tracker file (its tag put at offset 1464) through the MOD
// reader; what it accepts must convert to an MXM image that reads back and to an XM file,
// and must play a few ticks without faults.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/accepted_song.h"
#include "song/mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kTagAt = 1464;
    std::vector<uint8_t> file(data, data + size);
    if (file.size() < kTagAt + 4) file.resize(kTagAt + 4, 0);
    // Keep a fuzzed "MTN\0" or "IT10" as it is; anything else becomes one of them.
    if (std::memcmp(&file[kTagAt], "MTN\0", 4) != 0 && std::memcmp(&file[kTagAt], "IT10", 4) != 0)
        std::memcpy(&file[kTagAt], (size & 1) ? "IT10" : "MTN\0", 4);
    if (!looksLikeMod(file.data(), file.size())) __builtin_trap();  // the tag alone tells the layout
    Song song;
    std::vector<std::string> warnings;
    if (readMod(file.data(), file.size(), song, warnings).empty()) playAcceptedSong(song);
    return 0;
}
