// Fuzz target: ModPlug's ADPCM decoder on any bytes and any value count, held to its
// contract (values past the stored bytes are silence, each value a signed byte, a longer
// buffer decodes to the same first values), and the same bytes as a MOD's packed sample
// through the MOD reader and the player.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/accepted_song.h"
#include "song/adpcm.h"
#include "song/mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t values = uint32_t{data[0]} << 8 | data[1];
    data += 2;
    size -= 2;
    std::vector<int16_t> out, shorter;
    decodeAdpcm(data, size, values, out);
    if (out.size() != values) __builtin_trap();
    const size_t held = adpcmValuesHeld(size);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] < -128 || out[i] > 127) __builtin_trap();
        if (i >= held && out[i] != 0) __builtin_trap();
    }
    if (size > 0) {
        decodeAdpcm(data, size - 1, values, shorter);
        for (size_t i = 0; i < std::min<size_t>(values, adpcmValuesHeld(size - 1)); ++i) {
            if (shorter[i] != out[i]) __builtin_trap();
        }
    }

    // One 4-channel pattern playing sample 1, whose data is "ADPCM" and the fuzzed bytes;
    // the header's length (in words) from the value count.
    std::vector<uint8_t> mod(1084 + 1024, 0);
    const uint32_t words = (values + 1) / 2;
    mod[20 + 22] = static_cast<uint8_t>(words >> 8);
    mod[20 + 23] = static_cast<uint8_t>(words);
    mod[20 + 25] = 64;
    mod[20 + 29] = 1;  // loop length 1 word: no loop
    mod[950] = 1;
    std::memcpy(&mod[1080], "M.K.", 4);
    mod[1084] = 0x01;  // period 428, sample 1
    mod[1085] = 0xAC;
    mod[1086] = 0x10;
    mod.insert(mod.end(), {'A', 'D', 'P', 'C', 'M'});
    mod.insert(mod.end(), data, data + size);
    Song song;
    std::vector<std::string> warnings;
    if (readMod(mod.data(), mod.size(), song, warnings).empty()) playAcceptedSong(song);
    return 0;
}
