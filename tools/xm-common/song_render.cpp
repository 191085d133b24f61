// Offline runs of the player: song length, PCM blocks and WAV files.
#include "tools/xm-common/song_render.h"

#include <cstring>
#include <memory>

#include "player/player.h"
#include "player/sequencer.h"

namespace {

// One block is 4096 stereo frames: 8192 16-bit values, or 16,384 bytes of PCM.
constexpr uint32_t kBlockFrames = 4096;

// Keeps the image copy and the player state together, so the buffer handed to `loadModule` lives
// as long as the state. `image` is declared before `state` and is filled before the constructor
// body uses either.
struct OfflinePlayer {
    std::vector<uint8_t> image;
    std::unique_ptr<PlayerState> state = std::make_unique<PlayerState>();
    OfflinePlayer(const ModuleImage& m, uint32_t order) : image(m.bytes) {
        loadModule(*state, image.data(), image.size());
        startSong(*state, order);
    }
};

// Copies bytes instead of casting the pointer, so `p` needs no alignment. The bytes go out in host
// order, which matches WAV's on a little-endian machine.
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Builds the complete header from a data size known in advance, so nothing is patched afterwards.
// One second of sound has 176,400 data bytes and a RIFF size of 176,436, which leaves out the
// first 8 bytes of the file.
void wavHeader(uint8_t h[44], uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 2);
    put32(h + 24, kRenderRate);
    put32(h + 28, kRenderRate * 4);
    put16(h + 32, 4);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

SongLength measureSong(const ModuleImage& module, uint32_t order, uint64_t limit) {
    OfflinePlayer run(module, order);
    PlayerState& p = *run.state;
    std::vector<std::vector<bool>> visited(256);
    const uint32_t orderCount = p.header.orderCount;
    uint32_t previousOrder = order;
    uint64_t frame = 0;
    uint32_t toNextTick = 0;  // 24.8, as the mixer counts
    while (frame < limit) {
        // A pattern loop under way (as the rows before this tick left it) plays rows again.
        bool inLoop = false;
        for (uint32_t c = 0; c < p.header.channelCount; ++c) inLoop |= p.channels[c].patternLoopCount != 0;
        processTick(p);
        if (p.newRow) {
            const uint32_t o = p.currentOrder, row = p.currentRow;
            std::vector<bool>& rows = visited[o & 255];
            if (rows.size() <= row) rows.resize(row + 1);
            const bool wrapped = previousOrder == orderCount - 1 && o < previousOrder;
            if ((rows[row] && !inLoop) || wrapped) return {frame, true};
            rows[row] = true;
            previousOrder = o;
        }
        toNextTick += tickLength_24_8(p.tempo);
        frame += toNextTick >> 8;
        toNextTick &= 0xFF;
    }
    return {limit, false};
}

// The player state carries on from block to block. The sink's pointer refers to a buffer that the
// next block overwrites, so it must use or copy the data during the call. With 0 frames the sink
// is never called.
void renderSong(const ModuleImage& module, uint32_t order, uint64_t frames,
                const std::function<bool(const int16_t*, uint32_t)>& sink) {
    OfflinePlayer run(module, order);
    std::vector<int32_t> mix(2 * kBlockFrames);
    std::vector<int16_t> pcm(2 * kBlockFrames);
    for (uint64_t done = 0; done < frames;) {
        // The last block may be short: 10,000 frames are rendered as 4096, 4096 and 1808.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlockFrames, frames - done));
        renderFrames(*run.state, mix.data(), n);
        convertToPcm(mix.data(), pcm.data(), 2 * size_t{n});
        if (!sink(pcm.data(), n)) return;
        done += n;
    }
}

std::vector<int16_t> renderSong(const ModuleImage& module, uint32_t order, uint64_t frames) {
    std::vector<int16_t> out;
    out.reserve(2 * frames);
    renderSong(module, order, frames, [&](const int16_t* pcm, uint32_t n) {
        out.insert(out.end(), pcm, pcm + 2 * size_t{n});
        return true;
    });
    return out;
}

std::string renderWav(const ModuleImage& module, uint32_t order, uint64_t frames, const std::string& path,
                      const volatile bool* stop) {
    if (frames * 4 > 0xFFFFFFFFull - 36) return "a WAV file holds at most 6.7 hours at 44,100 Hz";
    AtomicFile f;
    uint8_t header[44];
    wavHeader(header, static_cast<uint32_t>(frames * 4));
    if (!f.open(path) || !f.write(header, sizeof header)) return f.error();
    bool ok = true;
    renderSong(module, order, frames, [&](const int16_t* pcm, uint32_t n) {
        ok = !(stop && *stop) && f.write(pcm, 4 * size_t{n});
        return ok;
    });
    if (!ok) {
        f.discard();
        return f.error().empty() ? "interrupted; no WAV file written" : f.error();
    }
    if (!f.commit()) return f.error();
    return {};
}
