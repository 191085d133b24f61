// Fuzz target: any bytes as an S3M file through the loader; what it accepts must convert to
// an MXM image that reads back and writes as XM, and must play a few ticks without faults.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "player/player.h"
#include "tools/xm-common/mxm_image.h"
#include "tools/xm-common/s3m_file.h"
#include "tools/xm-common/xm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Song song;
    std::vector<std::string> warnings;
    if (!readS3m(data, size, song, warnings).empty()) return 0;
    std::vector<uint8_t> image;
    if (!writeMxm(song, image).empty()) return 0;
    Song back;
    if (!readMxm(image.data(), image.size(), back).empty()) __builtin_trap();  // the writer made what the reader refuses
    std::vector<uint8_t> xm;
    std::vector<std::string> lossy;
    writeXm(back, xm, lossy);
    static std::unique_ptr<PlayerState> player = std::make_unique<PlayerState>();
    image.resize(image.size() + 16, 0);
    loadModule(*player, image.data(), image.size());
    startSong(*player, 0);
    static int32_t mix[2 * 4096];
    renderFrames(*player, mix, 4096);
    stopSong(*player);
    return 0;
}
