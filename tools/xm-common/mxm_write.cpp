// Song to MXM image: header, instruments, patterns and plain sample data blocks.
#include <algorithm>
#include <cstring>

#include "player/mxm_format.h"
#include "tools/xm-common/mxm_image.h"

namespace {

void writeEnvelope(const SongEnvelope& in, MxmEnvelope& out) {
    out.lastPoint = in.lastPoint;
    out.sustainPoint = in.sustainPoint;
    out.loopStart = in.loopStart;
    out.loopEnd = in.loopEnd;
    for (uint32_t i = 0; i < kEnvelopePoints; ++i) out.points[i] = {in.duration[i], in.value[i]};
}

void appendPattern(const SongPattern& pat, uint32_t channels, std::vector<uint8_t>& out) {
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(&pat.rows);
    out.insert(out.end(), rows, rows + 4);
    for (uint32_t row = 0; row < pat.rows; ++row) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
            const SongCell& c = pat.cells[size_t{row} * channels + ch];
            const bool note = c.note || c.instrument, volume = c.volume >= 0x10, effect = c.effect || c.parameter;
            if (!note && !volume && !effect) continue;
            out.push_back(static_cast<uint8_t>(ch | (note ? kEntryNote : 0) | (volume ? kEntryVolume : 0) |
                                               (effect ? kEntryEffect : 0)));
            if (note) {
                out.push_back(c.note);
                out.push_back(c.instrument);
            }
            if (volume) out.push_back(c.volume);
            if (effect) {
                out.push_back(c.effect);
                out.push_back(c.parameter);
            }
        }
        out.push_back(0);
    }
}

// The two values read past a sample's last played one: what the file stored there, else
// the loop's continuation (forward), its mirror (ping-pong) or silence (one-shot).
int16_t valueAfter(const SongSample& s, uint32_t k) {
    const uint32_t i = s.end + k;
    if (i < s.values.size()) return s.values[i];
    if (s.end == 0) return 0;
    if (s.type & kSamplePingPong) return s.values[s.end - 1 - std::min(k, s.end - 1 - s.loopStart)];
    if (s.type & kSampleLoop) return s.values[s.loopStart + std::min(k, s.end - 1 - s.loopStart)];
    return 0;
}

void appendSampleData(const SongSample& s, std::vector<uint8_t>& out) {
    const bool wide = s.type & kSample16Bit;
    auto put = [&](int16_t v) {
        if (wide) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        } else {
            out.push_back(static_cast<uint8_t>(v));
        }
    };
    for (uint32_t i = 0; i < s.end; ++i) put(s.values[i]);
    put(valueAfter(s, 0));
    put(valueAfter(s, 1));
}

}  // namespace

std::string writeMxm(const Song& song, std::vector<uint8_t>& image) {
    std::string e = checkSong(song);
    if (!e.empty()) return e;
    MxmHeader h{};
    std::memcpy(h.magic, "MXM", 4);
    h.orderCount = static_cast<uint32_t>(song.orders.size());
    h.restartOrder = song.restartOrder;
    h.channelCount = song.channels;
    h.patternCount = static_cast<uint32_t>(song.patterns.size());
    h.instrumentCount = static_cast<uint32_t>(song.instruments.size());
    h.initialSpeed = song.speed;
    h.initialTempo = song.tempo;
    h.flags = static_cast<uint16_t>((song.linear ? kMxmFlagLinear : 0) | (song.keepPanning ? kMxmFlagKeepPanning : 0));
    h.lowestPitch = song.lowestPitch;
    h.highestPitch = song.highestPitch;
    std::memcpy(h.initialPanning, song.channelPanning, 32);
    std::memcpy(h.orders, song.orders.data(), song.orders.size());

    // Sizes first, so that an oversized song is refused before anything is laid out.
    uint64_t total = sizeof h;
    for (const SongInstrument& ins : song.instruments) {
        total += sizeof(MxmInstrument) + ins.samples.size() * sizeof(MxmSampleHeader);
        for (const SongSample& s : ins.samples) total += (uint64_t{s.end} + 2) * ((s.type & kSample16Bit) ? 2 : 1);
    }
    for (const SongPattern& p : song.patterns) total += 4 + p.rows + uint64_t{p.rows} * song.channels * 6;
    if (total > kSongMaxImageBytes) return "the module image would be larger than 16 MiB";

    image.assign(sizeof h, 0);
    image.reserve(total);
    std::vector<std::pair<uint32_t, const SongSample*>> blocks;
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        const SongInstrument& si = song.instruments[i];
        h.instrumentOffsets[i] = static_cast<uint32_t>(image.size());
        MxmInstrument ins{};
        ins.sampleCount = static_cast<uint32_t>(si.samples.size());
        std::memcpy(ins.sampleMap, si.sampleMap, 96);
        ins.fadeOutSpeed = si.fadeOut;
        ins.vibratoWaveform = si.vibratoWaveform;
        ins.vibratoSweep = si.vibratoSweep;
        ins.vibratoDepth = si.vibratoDepth;
        ins.vibratoRate = si.vibratoRate;
        writeEnvelope(si.volume, ins.volumeEnvelope);
        writeEnvelope(si.panning, ins.panningEnvelope);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&ins);
        image.insert(image.end(), raw, raw + sizeof ins);
        for (const SongSample& s : si.samples) {
            MxmSampleHeader sh{};
            sh.loopStart = s.loopStart;
            sh.end = s.end;
            sh.type = s.type;
            sh.defaultVolume = s.volume;
            sh.defaultPanning = s.panning;
            sh.pitchOffset = s.pitchOffset;
            sh.dataBlock = static_cast<uint16_t>(blocks.size());
            blocks.emplace_back(0, &s);
            const uint8_t* rs = reinterpret_cast<const uint8_t*>(&sh);
            image.insert(image.end(), rs, rs + sizeof sh);
        }
    }
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        h.patternOffsets[p] = static_cast<uint32_t>(image.size());
        appendPattern(song.patterns[p], song.channels, image);
    }
    h.sampleDataStart = static_cast<uint32_t>(image.size());
    for (size_t b = 0; b < blocks.size(); ++b) {
        h.sampleDataOffsets[b] = static_cast<uint32_t>(image.size());
        appendSampleData(*blocks[b].second, image);
    }
    std::memcpy(image.data(), &h, sizeof h);
    return {};
}
