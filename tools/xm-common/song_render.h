// The song through the show's own player offline: its length up to the first loop, and
// its samples (same mixer, same clipping as the sound stream) into memory or a WAV file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/xm-common/module_files.h"

constexpr uint32_t kRenderRate = 44100;

struct SongLength {
    uint64_t frames = 0;   // from the start to the first row played a second time
    bool looped = false;   // false: the song ran to `limit` frames without looping
};

// Plays the song from `order` on a player of its own (the image is copied) until it loops:
// a row is played again not because of a pattern loop, or the song goes from its last
// order back to an earlier one.
SongLength measureSong(const ModuleImage& module, uint32_t order, uint64_t limit);

// Renders `frames` stereo frames from `order`, handing 16-bit interleaved blocks to `sink`
// (return false there to stop). The image is copied; the module itself is unchanged.
void renderSong(const ModuleImage& module, uint32_t order, uint64_t frames,
                const std::function<bool(const int16_t* pcm, uint32_t frames)>& sink);
std::vector<int16_t> renderSong(const ModuleImage& module, uint32_t order, uint64_t frames);

// The same into a 16-bit stereo 44,100 Hz WAV file, written atomically; `stop` (when given)
// is polled and abandons the file when it becomes true. Empty on success, else one line.
std::string renderWav(const ModuleImage& module, uint32_t order, uint64_t frames, const std::string& path,
                      const volatile bool* stop = nullptr);
