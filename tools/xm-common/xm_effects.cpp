// Effect codes, auto-vibrato types and tuning between XM and the player.
#include "tools/xm-common/xm_file.h"

#include <algorithm>

namespace {
constexpr uint8_t kXmExtended = 0x0E;
constexpr uint8_t kFirstExtended = 0x24;  // the player's code of E0y; Exy is 0x24 + x
}  // namespace

bool xmEffectOf(uint8_t effect, uint8_t parameter, uint8_t& xmEffect, uint8_t& xmParameter) {
    if (!effectActs(effect)) return false;
    if (effect >= kFirstExtended) {
        xmEffect = kXmExtended;
        xmParameter = static_cast<uint8_t>((effect - kFirstExtended) << 4 | (parameter & 15));
    } else {
        xmEffect = effect;
        xmParameter = parameter;
    }
    return true;
}

bool songEffectOf(uint8_t xmEffect, uint8_t xmParameter, uint8_t& effect, uint8_t& parameter) {
    if (xmEffect == kXmExtended) {
        effect = static_cast<uint8_t>(kFirstExtended + (xmParameter >> 4));
        parameter = xmParameter & 15;
    } else {
        effect = xmEffect;
        parameter = xmParameter;
    }
    return effectActs(effect);
}

void followOrders(Song& song, const std::function<void(SongCell& cell, uint32_t channel, uint32_t speed, bool first)>& visit) {
    std::vector<bool> seen(song.patterns.size(), false);
    uint32_t speed = song.speed;
    for (uint8_t order : song.orders) {
        if (order >= song.patterns.size()) continue;
        SongPattern& pat = song.patterns[order];
        const bool first = !seen[order];
        seen[order] = true;
        for (uint32_t row = 0; row < pat.rows; ++row) {
            SongCell* cells = &pat.cells[size_t{row} * song.channels];
            for (uint32_t ch = 0; ch < song.channels; ++ch) {
                if (cells[ch].effect == 0x0F && cells[ch].parameter >= 1 && cells[ch].parameter < 32)
                    speed = cells[ch].parameter;
            }
            for (uint32_t ch = 0; ch < song.channels; ++ch) visit(cells[ch], ch, speed, first);
        }
    }
}

void swapTrackerArpeggios(Song& song) {
    // Per channel: the arpeggio counter at the row's start modulo 3 (0 after a note starts).
    // A row held by a pattern delay runs its arpeggio more often; such rows leave the counter
    // unknown (3) until the next note.
    std::vector<uint8_t> counter(song.channels, 0);
    followOrders(song, [&](SongCell& c, uint32_t ch, uint32_t speed, bool first) {
        const bool portamento = c.effect == 0x03 || c.effect == 0x05 || c.volume >= 0xF0;
        if (c.note >= 1 && c.note <= 96 && !portamento) counter[ch] = 0;
        if (c.effect == 0x32 && c.parameter) std::fill(counter.begin(), counter.end(), 3);
        if (c.effect != 0x00 || c.parameter == 0 || counter[ch] == 3) return;
        if (first && counter[ch] == 0 && speed % 3 == 0)
            c.parameter = static_cast<uint8_t>((c.parameter & 15) << 4 | c.parameter >> 4);
        counter[ch] = static_cast<uint8_t>((counter[ch] + speed) % 3);
    });
}

uint8_t waveTableOfXmVibrato(uint8_t xmType) {
    static constexpr uint8_t kTable[4] = {0, 2, 3, 1};
    return kTable[xmType & 3];
}
uint8_t xmVibratoOfWaveTable(uint8_t table) {
    static constexpr uint8_t kXm[4] = {0, 3, 1, 2};
    return kXm[table & 3];
}

void xmTuningOf(int16_t pitchOffset, int8_t& relativeNote, int8_t& fineTune) {
    int32_t rel = (pitchOffset + 128) >> 8;
    if (rel > 127) rel = 127;
    const int32_t fine = pitchOffset - rel * 256;  // -128..127 unless rel was limited
    int32_t half = fine >> 1;                       // floor
    if ((fine & 1) && (half & 1)) ++half;           // a tie goes to the even neighbour
    if (half > 127) half = 127;
    relativeNote = static_cast<int8_t>(rel);
    fineTune = static_cast<int8_t>(half);
}

int16_t pitchOffsetOf(int8_t relativeNote, int8_t fineTune) {
    return static_cast<int16_t>(relativeNote * 256 + fineTune * 2);
}
