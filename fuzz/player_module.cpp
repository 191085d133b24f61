// Fuzz target: any bytes as a module image, loaded, started and rendered for a few seconds.
// The image ends right at an unreadable page, so any read past its end faults at once.
#include <cstddef>
#include <cstdint>

#include "fuzz/guarded_block.h"
#include "player/player.h"

namespace {

constexpr uint32_t kRenderSeconds = 3;
constexpr uint32_t kRequestFrames = 882;   // one 20 ms wake-up of the stream
constexpr size_t kMaxImage = 1u << 20;     // the show's module image size

PlayerState Player;
int32_t Mix[kRequestFrames * 2];
int16_t Pcm[kRequestFrames * 2];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxImage) return -1;
    GuardedBlock block(data, size);
    uint8_t* image = block.bytes();
    if (!loadModule(Player, image, size)) return 0;
    startSong(Player, 0);
    for (uint32_t done = 0; done < kRenderSeconds * kOutputRate; done += kRequestFrames) {
        renderFrames(Player, Mix, kRequestFrames);
        convertToPcm(Mix, Pcm, kRequestFrames * 2);
    }
    return 0;
}
