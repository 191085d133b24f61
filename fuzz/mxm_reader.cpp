// Fuzz target: any bytes as an MXM module through the check demo-play and demo-xm make
// before they hand a module to the player; what it accepts must play and export safely.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "player/player.h"
#include "song/module_load.h"
#include "song/mxm.h"
#include "song/xm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The image as the tools hold it: the file's bytes, then the zero slack.
    std::vector<uint8_t> image(data, data + size);
    image.resize(size + kImageSlack, 0);
    Song song;
    if (!readMxm(image.data(), size, song).empty()) return 0;
    std::vector<uint8_t> xm;
    std::vector<std::string> lossy;
    writeXm(song, xm, lossy);
    static std::unique_ptr<PlayerState> player = std::make_unique<PlayerState>();
    loadModule(*player, image.data(), image.size());
    startSong(*player, 0);
    static int32_t mix[2 * 4096];
    for (int i = 0; i < 4; ++i) renderFrames(*player, mix, 4096);
    stopSong(*player);
    return 0;
}
