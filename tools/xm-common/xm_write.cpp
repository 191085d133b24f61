// Song to XM file: header, packed patterns, instruments, delta-coded samples.
#include <cstdio>
#include <cstring>

#include "player/mxm_format.h"
#include "tools/xm-common/xm_file.h"

namespace {

// Appends little-endian values to a vector it only refers to, so the vector must outlive it.
// Positions are kept as indexes rather than pointers, because any append may reallocate the
// storage.
struct Out {
    std::vector<uint8_t>& b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { u8(v & 0xFF); u8(v >> 8 & 0xFF); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    // Fixed-width field: longer text is cut at n bytes and shorter text is padded with zeros. Text
    // of n bytes or more gets no terminator.
    void text(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    // Overwrites two bytes that were already appended, so at + 1 must be inside the vector.
    void put16(size_t at, uint32_t v) { b[at] = static_cast<uint8_t>(v); b[at + 1] = static_cast<uint8_t>(v >> 8); }
};

constexpr uint32_t kHeaderSize = 276;       // from the size field: 20 bytes of fields and 256 orders
// Counts from its own size field through the 22 padding bytes that end writeInstrument's fixed
// part. A field added or removed there must change this sum, or readers will look for the sample
// headers in the wrong place.
constexpr uint32_t kInstrumentHeader = 263;
// Three 32-bit lengths, six single bytes and a 22-byte name: 12 + 6 + 22.
constexpr uint32_t kSampleHeader = 40;

void writePattern(const SongPattern& pat, Out& o) {
    // The header length counts itself: 4 bytes here, 1 for the packing type, 2 for the rows and 2
    // for the packed size.
    o.u32(9);
    o.u8(0);
    o.u16(pat.rows);
    // The packed size is known only after the cells are written, so a zero holds its place until
    // put16 fills it in.
    const size_t sizeAt = o.b.size();
    o.u16(0);
    const size_t start = o.b.size();
    for (const SongCell& c : pat.cells) {
        uint8_t field[5] = {c.note, c.instrument, c.volume, 0, 0};
        // Either byte alone can matter, since effect 0 with a parameter is an arpeggio. When
        // xmEffectOf returns false, both bytes are cleared and the cell keeps its note, instrument
        // and volume.
        if ((c.effect || c.parameter) && !xmEffectOf(c.effect, c.parameter, field[3], field[4])) field[3] = field[4] = 0;
        uint8_t present = 0;
        // Bit k marks field k as nonzero. A cell with just note 49 and instrument 1 gives 0x03 and
        // is stored as 0x83, 49, 1.
        for (int k = 0; k < 5; ++k) present |= field[k] ? 1u << k : 0;
        if (present == 0x1F) {
            for (uint8_t v : field) o.u8(v);  // a full cell is stored unpacked
            continue;
        }
        // The top bit tells a reader that this is a mask and not the note of an unpacked cell. An
        // empty cell still takes one byte, 0x80, which keeps the cells that follow in their
        // columns.
        o.u8(0x80 | present);
        for (int k = 0; k < 5; ++k) {
            if (field[k]) o.u8(field[k]);
        }
    }
    o.put16(sizeAt, static_cast<uint32_t>(o.b.size() - start));
}

// Durations to absolute positions, enable, sustain and loop flags. An envelope of one
// neutral point is off.
std::string envelopeOf(const SongEnvelope& e, bool panning, uint8_t points[48], uint8_t& count, uint8_t& flags) {
    // Room for 12 points of 4 bytes, so lastPoint must not exceed 11. Clearing also supplies the
    // high byte of each value, which the loop doesn't write.
    std::memset(points, 0, 48);
    count = 0;
    flags = 0;
    if (e.lastPoint == 0 && e.value[0] == (panning ? 32 : 64)) return {};
    uint32_t x = 0;
    for (uint32_t i = 0; i <= e.lastPoint; ++i) {
        // Tested before storing, as a position has 16 bits. Durations 10 and 20 put three points
        // at 0, 10 and 30; the last point's own duration affects nothing.
        if (x > 0xFFFF) return "an envelope longer than 65,535 ticks";
        points[4 * i] = static_cast<uint8_t>(x);
        points[4 * i + 1] = static_cast<uint8_t>(x >> 8);
        points[4 * i + 2] = static_cast<uint8_t>(e.value[i]);
        x += e.duration[i];
    }
    count = static_cast<uint8_t>(e.lastPoint + 1);
    // An index beyond lastPoint means the feature is off. With lastPoint 3, sustainPoint 1 and
    // loopEnd 4, the result is 1 | 2 = 3: enabled, sustained, not looped.
    flags = 1 | (e.sustainPoint <= e.lastPoint ? 2 : 0) | (e.loopEnd <= e.lastPoint ? 4 : 0);
    return {};
}

// Both envelopes are converted before anything is appended, so an error adds no bytes for this
// instrument. The order of the writes below is the file layout.
std::string writeInstrument(const SongInstrument& ins, uint32_t number, Out& o, std::vector<std::string>& lossy) {
    uint8_t volPoints[48], panPoints[48], volCount, panCount, volFlags, panFlags;
    std::string e = envelopeOf(ins.volume, false, volPoints, volCount, volFlags);
    if (e.empty()) e = envelopeOf(ins.panning, true, panPoints, panCount, panFlags);
    if (!e.empty()) return formatLine("instrument %u has %s", number, e.c_str());
    if (ins.volume.lastPoint == 0 && volCount != 0)
        lossy.push_back(formatLine("instrument %u: a one-point volume envelope fades after key-off in XM players "
                               "instead of stopping at once", number));
    o.u32(kInstrumentHeader);
    o.text(formatLine("instrument %u", number), 22);
    o.u8(0);
    o.u16(static_cast<uint32_t>(ins.samples.size()));
    o.u32(kSampleHeader);
    for (uint8_t s : ins.sampleMap) o.u8(s);
    o.b.insert(o.b.end(), volPoints, volPoints + 48);
    o.b.insert(o.b.end(), panPoints, panPoints + 48);
    o.u8(volCount);
    o.u8(panCount);
    o.u8(ins.volume.sustainPoint <= ins.volume.lastPoint ? ins.volume.sustainPoint : 0);
    o.u8(ins.volume.loopEnd <= ins.volume.lastPoint ? ins.volume.loopStart : 0);
    o.u8(ins.volume.loopEnd <= ins.volume.lastPoint ? ins.volume.loopEnd : 0);
    o.u8(ins.panning.sustainPoint <= ins.panning.lastPoint ? ins.panning.sustainPoint : 0);
    o.u8(ins.panning.loopEnd <= ins.panning.lastPoint ? ins.panning.loopStart : 0);
    o.u8(ins.panning.loopEnd <= ins.panning.lastPoint ? ins.panning.loopEnd : 0);
    o.u8(volFlags);
    o.u8(panFlags);
    o.u8(xmVibratoOfWaveTable(ins.vibratoWaveform));
    o.u8(ins.vibratoSweep);
    o.u8(ins.vibratoDepth);
    o.u8(ins.vibratoRate);
    o.u16(ins.fadeOut);
    o.text("", 22);
    // All sample headers come first and the data of all samples follows in the same order, hence
    // two passes over the samples.
    for (size_t i = 0; i < ins.samples.size(); ++i) {
        const SongSample& s = ins.samples[i];
        const uint32_t per = (s.type & kSample16Bit) ? 2 : 1;
        const bool looping = s.type & (kSampleLoop | kSamplePingPong);
        int8_t relative, fine;
        // The offset is split into whole semitones and a fine tune, then converted back to find
        // out whether rounding changed it.
        xmTuningOf(s.pitchOffset, relative, fine);
        if (pitchOffsetOf(relative, fine) != s.pitchOffset)
            lossy.push_back(formatLine("instrument %u sample %zu: pitch offset %d stored as %d (XM fine tune is in "
                                   "1/128 semitone)", number, i, s.pitchOffset, pitchOffsetOf(relative, fine)));
        // One-shot samples end at their length; a loop keeps the values after its end.
        const size_t stored = looping ? s.values.size() : s.end;
        // Lengths and loop positions are in bytes. A 16-bit loop from value 100 to 300 is written
        // as start 200, length 400.
        o.u32(static_cast<uint32_t>(stored * per));
        o.u32(looping ? s.loopStart * per : 0);
        o.u32(looping ? (s.end - s.loopStart) * per : 0);
        o.u8(s.volume);
        o.u8(static_cast<uint8_t>(fine));
        // Ping-pong wins if both loop flags are set; a 16-bit ping-pong sample gives 0x12.
        o.u8((s.type & kSamplePingPong ? 2 : s.type & kSampleLoop ? 1 : 0) | (per == 2 ? 0x10 : 0));
        o.u8(s.panning);
        o.u8(static_cast<uint8_t>(relative));
        o.u8(0);
        o.text(formatLine("sample %zu", i), 22);
    }
    for (const SongSample& s : ins.samples) {
        const bool looping = s.type & (kSampleLoop | kSamplePingPong);
        // Must match the count used for the header's length, or a reader would start the next
        // sample at the wrong byte.
        const size_t stored = looping ? s.values.size() : s.end;
        int16_t previous = 0;
        for (size_t i = 0; i < stored; ++i) {
            // The difference may wrap, and a reader's 16-bit addition wraps it back: from 30000 to
            // -30000 is stored as 5536.
            const int16_t d = static_cast<int16_t>(s.values[i] - previous);
            previous = s.values[i];
            if (s.type & kSample16Bit) {
                o.u16(static_cast<uint16_t>(d));
            } else {
                // Only the low byte is kept, which is enough modulo 256: from 100 to -100 is
                // stored as 56.
                o.u8(static_cast<uint8_t>(d));
            }
        }
    }
    return {};
}

}  // namespace

// The checks run before the output is cleared, so a song they reject leaves the file vector
// untouched, while an instrument error leaves it partly written. Notes are appended to lossy,
// after those the caller already has.
std::string writeXm(const Song& song, std::vector<uint8_t>& file, std::vector<std::string>& lossy) {
    std::string e = checkSong(song);
    if (!e.empty()) return e;
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        if (song.patterns[p].rows > 256) return formatLine("pattern %zu has %u rows (XM holds at most 256)", p, song.patterns[p].rows);
    }
    if (song.keepPanning) lossy.push_back("notes with an instrument keep the channel panning here; XM players apply the sample's");
    for (uint32_t c = 0; c < song.channels; ++c) {
        if (song.channelPanning[c] != 128) {
            lossy.push_back("initial channel pannings other than the centre are not stored (XM starts centred)");
            break;
        }
    }
    if (song.lowestPitch != defaultLowestPitch(song.linear) || song.highestPitch != defaultHighestPitch(song.linear))
        lossy.push_back(formatLine("pitch limits %d..%d are not stored (XM players have their own)", song.lowestPitch,
                               song.highestPitch));
    size_t delayed = 0;
    for (const SongPattern& p : song.patterns) {
        for (const SongCell& c : p.cells) {
            const bool setsVolume = c.volume >= 0x10 && c.volume <= 0x5F;
            // Adds one for each matching cell. Cells whose volume column sets a volume are left
            // out, because that value applies rather than the sample's.
            delayed += c.effect == 0x31 && c.parameter && c.note >= 1 && c.note <= 96 && c.instrument && !setsVolume;
        }
    }
    if (delayed)
        lossy.push_back(formatLine("%zu delayed notes with an instrument keep the channel volume here; XM players start "
                                   "them at the sample's volume",
                                   delayed));
    if (song.tempo < 32) lossy.push_back(formatLine("initial tempo %u is below XM's 32", song.tempo));
    if (song.speed > 31) lossy.push_back(formatLine("initial speed %u is above XM's 31", song.speed));

    file.clear();
    Out o{file};
    o.text("Extended Module: ", 17);
    o.text(song.name, 20);
    o.u8(0x1A);
    o.text("demo-xm", 20);
    o.u16(0x0104);
    o.u32(kHeaderSize);
    o.u16(static_cast<uint32_t>(song.orders.size()));
    o.u16(song.restartOrder);
    o.u16(song.channels);
    o.u16(static_cast<uint32_t>(song.patterns.size()));
    o.u16(static_cast<uint32_t>(song.instruments.size()));
    o.u16(song.linear ? 1 : 0);
    o.u16(song.speed);
    o.u16(song.tempo);
    // The table always has 256 entries, as kHeaderSize assumes; the order count written earlier
    // tells how many are used.
    for (uint32_t i = 0; i < 256; ++i) o.u8(i < song.orders.size() ? song.orders[i] : 0);
    // The cells as FastTracker 2 plays them like our player (the patterns alone are copied).
    Song cells;
    // Works on a copy because the arpeggio swap edits cells and the caller's song must stay as it
    // is.
    cells.channels = song.channels;
    cells.speed = song.speed;
    cells.orders = song.orders;
    cells.patterns = song.patterns;
    swapTrackerArpeggios(cells);
    for (const SongPattern& p : cells.patterns) writePattern(p, o);
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        e = writeInstrument(song.instruments[i], static_cast<uint32_t>(i + 1), o, lossy);
        if (!e.empty()) return e;
    }
    return {};
}
