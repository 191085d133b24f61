// Fuzz target: any bytes as a module image, loaded, started and rendered for a few seconds.
// The image ends right at an unreadable page, so any read past its end faults at once.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "player/player.h"

namespace {

constexpr uint32_t kRenderSeconds = 3;
constexpr uint32_t kRequestFrames = 882;   // one 20 ms wake-up of the stream
constexpr size_t kMaxImage = 1u << 20;     // the show's module image size

PlayerState Player;
int32_t Mix[kRequestFrames * 2];
int16_t Pcm[kRequestFrames * 2];

// A writable block of `bytes` (the loader decodes in place) followed by a PROT_NONE page.
struct GuardedBlock {
    uint8_t* base = nullptr;
    size_t mapped = 0;
    size_t page = 0;

    uint8_t* place(const uint8_t* data, size_t size) {
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t usable = (size + page - 1) / page * page;
        mapped = usable + page;
        void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) abort();
        base = static_cast<uint8_t*>(m);
        if (mprotect(base + usable, page, PROT_NONE) != 0) abort();
        uint8_t* image = base + usable - size;
        if (size) std::memcpy(image, data, size);
        return image;
    }
    ~GuardedBlock() {
        if (base) munmap(base, mapped);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxImage) return -1;
    GuardedBlock block;
    uint8_t* image = block.place(data, size);
    if (!loadModule(Player, image, size)) return 0;
    startSong(Player, 0);
    for (uint32_t done = 0; done < kRenderSeconds * kOutputRate; done += kRequestFrames) {
        renderFrames(Player, Mix, kRequestFrames);
        convertToPcm(Mix, Pcm, kRequestFrames * 2);
    }
    return 0;
}
