// What every module loader's fuzz target does with a song its loader accepted: it must
// become an MXM image that reads back and an XM file, and play a few ticks without faults
// under the rules its reader set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "song/mxm.h"
#include "song/xm.h"

inline void playAcceptedSong(const Song& song) {
    std::vector<uint8_t> image;
    if (!writeMxm(song, image).empty()) return;
    Song back;
    if (!readMxm(image.data(), image.size(), back).empty()) __builtin_trap();  // the writer made what the reader refuses
    std::vector<uint8_t> again;
    std::vector<std::string> lossy;
    writeXm(back, again, lossy);
    static std::unique_ptr<PlayerState> player = std::make_unique<PlayerState>();
    image.resize(image.size() + 16, 0);
    loadModule(*player, image.data(), image.size());
    setRules(*player, song.rules);  // the reader's rules, as demo-play plays the song
    startSong(*player, 0);
    static int32_t mix[2 * 4096];
    renderFrames(*player, mix, 4096);
    stopSong(*player);
}
