// XM file to song: every size field and every read checked against the file's end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/mxm_format.h"
#include "tools/xm-common/file_bytes.h"
#include "tools/xm-common/xm_file.h"

namespace {

// Offsets and minimum sizes that the readers below test before touching a field. readXm asks for
// kFixedPart + 20 = 80 bytes, which takes it up to the first entry of the order table.
constexpr size_t kFixedPart = 60;          // up to and including the header size field's start
// The last field read is the 16-bit fade-out at offset 239, so 239 + 2 = 241 bytes are copied at
// most.
constexpr size_t kInstrumentFields = 241;  // instrument header bytes up to the fade-out
constexpr size_t kInstrumentMinimum = 33;  // up to the sample header size
constexpr uint32_t kSampleHeader = 40;
constexpr size_t kSampleFields = 18;       // sample header bytes up to the relative note

// Reads count patterns starting at `at` and leaves `at` on the first byte after them, where the
// instruments begin. song.channels must already be set, because it decides how many cells each
// pattern holds. Returns an empty string on success, otherwise the message.
std::string readPatterns(const Bytes& f, size_t& at, uint32_t count, Song& song) {
    song.patterns.resize(count);
    for (uint32_t p = 0; p < count; ++p) {
        if (!f.has(at, 9)) return formatLine("file ends inside the header of pattern %u", p);
        const uint32_t headerLength = f.u32(at);
        const uint32_t rows = f.u16(at + 5);
        const uint32_t packed = f.u16(at + 7);
        if (headerLength < 9) return formatLine("pattern %u: header length %u", p, headerLength);
        if (f.u8(at + 4) != 0) return formatLine("pattern %u: unknown packing type %u", p, f.u8(at + 4));
        if (rows < 1 || rows > 256) return formatLine("pattern %u has %u rows (1 to 256 allowed)", p, rows);
        // The stored header length is used rather than 9, so a longer header is skipped whole.
        // Nothing is read at the new position until the next check has passed.
        at += headerLength;
        if (!f.has(at, packed)) return formatLine("file ends inside pattern %u", p);
        SongPattern& pat = song.patterns[p];
        pat.rows = rows;
        pat.cells.assign(size_t{rows} * song.channels, SongCell{});
        if (packed == 0) continue;  // an empty pattern stores no cells at all
        const size_t end = at + packed;
        for (SongCell& c : pat.cells) {
            uint8_t field[5] = {};
            if (at >= end) return formatLine("pattern %u: packed data ends before its last cell", p);
            const uint8_t first = f.u8(at++);
            // With the top bit set, bits 0 to 4 tell which of note, instrument, volume, effect and
            // parameter follow; without it the byte is the note itself and the other four all
            // follow. For example 83 31 01 gives note 0x31 and instrument 1, and the remaining
            // fields stay zero.
            const uint8_t present = (first & 0x80) ? first : 0x1F;
            if (!(first & 0x80)) field[0] = first;
            for (int k = (first & 0x80) ? 0 : 1; k < 5; ++k) {
                if (!(present & (1u << k))) continue;
                if (at >= end) return formatLine("pattern %u: packed data ends inside a cell", p);
                field[k] = f.u8(at++);
            }
            c.note = field[0] <= kNoteKeyOff ? field[0] : 0;
            c.instrument = field[1];
            c.volume = field[2] >= 0x10 ? field[2] : 0;
            // An effect of 0 with a nonzero parameter is still an effect, so both bytes are
            // tested. songEffectOf fills its outputs even when it returns false, which is why they
            // are cleared afterwards.
            if ((field[3] || field[4]) && !songEffectOf(field[3], field[4], c.effect, c.parameter))
                c.effect = c.parameter = 0;
        }
        // Packed bytes left over after the last cell are skipped, so the next header is found by
        // the stored size and not by where decoding stopped.
        at = end;
    }
    return {};
}

// XM envelope (absolute tick positions, enable, sustain and loop flags) to the walk of
// durations. An envelope that is off is one full point (volume) or the centre (panning);
// a single enabled volume point becomes a held pair, so that key-off fades it out.
void readEnvelope(const Bytes& f, size_t points, uint8_t count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                  uint8_t flags, bool panning, SongEnvelope& e) {
    // `f` is the instrument's zero-filled header copy, not the whole file. Twelve points of four
    // bytes take 48 bytes, so the volume table at 129 ends where the panning table at 177 starts,
    // and that one ends at 225.
    e = SongEnvelope{};
    const uint16_t neutral = panning ? 32 : 64;
    if (!(flags & 1) || count == 0) {
        e.value[0] = neutral;
        return;
    }
    // A larger count is cut to 12, the room in x and y; reading on would run into the next table.
    const uint32_t n = std::min<uint32_t>(count, 12);
    uint16_t x[12], y[12];
    for (uint32_t i = 0; i < n; ++i) {
        x[i] = f.u16(points + 4 * i);
        y[i] = std::min<uint16_t>(f.u16(points + 4 * i + 2), 64);
    }
    const uint32_t maxDuration = panning ? 255 : 0xFFFF;
    for (uint32_t i = 0; i < n; ++i) {
        e.value[i] = y[i];
        if (i + 1 < n) {
            const int32_t d = int32_t{x[i + 1]} - x[i];
            // Points that share a tick or go backwards still get one tick: positions 0, 10, 10
            // become durations 10 and 1. The upper limit is 255 for panning and 65535 for volume.
            e.duration[i] = static_cast<uint16_t>(std::clamp<int32_t>(d, 1, maxDuration));
        }
    }
    e.lastPoint = static_cast<uint8_t>(n - 1);
    if ((flags & 2) && sustain < n) e.sustainPoint = sustain;
    // A loop with an end beyond the kept points, or with its start after its end, is dropped and
    // the defaults stay.
    if ((flags & 4) && loopEnd < n && loopStart <= loopEnd) {
        e.loopStart = loopStart;
        e.loopEnd = loopEnd;
    }
    // This comes after the loop handling because a loop from point 0 to point 0 passes the test
    // above and has to be replaced here.
    if (n == 1 && !panning) {
        e.lastPoint = 1;
        e.duration[0] = 1;
        e.value[1] = e.value[0];
        e.loopEnd = 0xFF;
        e.loopStart = 0;
    }
}

// Turns stored differences into values by a running sum. s.type must be set beforehand, as it
// selects the width. The size is checked against the file before the buffer grows, so a false
// length cannot cause a huge allocation.
std::string readSampleData(const Bytes& f, size_t& at, uint32_t instrument, uint32_t index, uint32_t bytes,
                           SongSample& s) {
    if (!f.has(at, bytes)) return formatLine("file ends inside the data of instrument %u sample %u", instrument, index);
    const bool wide = s.type & kSample16Bit;
    const uint32_t count = wide ? bytes / 2 : bytes;
    s.values.resize(count);
    int16_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (wide) {
            sum = static_cast<int16_t>(sum + static_cast<int16_t>(f.u16(at + 2 * i)));
        } else {
            // The sum wraps at 8 bits, as the format's differences expect: 100 followed by 100
            // gives 200, stored as -56.
            sum = static_cast<int8_t>(static_cast<int8_t>(sum) + static_cast<int8_t>(f.u8(at + i)));
        }
        s.values[i] = sum;
    }
    // Moves by the byte length, not the value count, so the odd last byte of a 16-bit sample is
    // passed over as well.
    at += bytes;
    return {};
}

// Reads one instrument in file order: its header, all its sample headers, then all their data.
// `at` ends on the next instrument.
std::string readInstrument(const Bytes& f, size_t& at, uint32_t number, SongInstrument& ins) {
    if (!f.has(at, 29)) return formatLine("file ends inside the header of instrument %u", number);
    const uint32_t headerSize = f.u32(at);
    const uint32_t samples = f.u16(at + 27);
    if (samples > kSongMaxSamples)
        return formatLine("instrument %u has %u samples (the player has at most 16)", number, samples);
    ins = SongInstrument{};
    // These defaults matter for an instrument without samples, which returns early; otherwise
    // readEnvelope resets both envelopes.
    ins.volume.value[0] = 64;
    ins.panning.value[0] = 32;
    if (samples == 0) {
        if (headerSize < 29 || !f.has(at, headerSize)) return formatLine("instrument %u: header size %u", number, headerSize);
        at += headerSize;
        return {};
    }
    if (headerSize < kInstrumentMinimum || !f.has(at, headerSize))
        return formatLine("instrument %u: header size %u does not hold its fields", number, headerSize);
    // A shorter header than usual leaves the fields it lacks zero (envelopes off).
    uint8_t fields[kInstrumentFields] = {};
    std::memcpy(fields, f.data + at, std::min<size_t>(headerSize, kInstrumentFields));
    const Bytes h{fields, kInstrumentFields};
    uint32_t sampleHeaderSize = h.u32(29);
    if (sampleHeaderSize == 0) sampleHeaderSize = kSampleHeader;  // some writers leave it unset
    for (int n = 0; n < 96; ++n) ins.sampleMap[n] = h.u8(33 + n);
    const size_t e = 225;  // point counts, sustain and loop points, flags
    readEnvelope(h, 129, h.u8(e), h.u8(e + 2), h.u8(e + 3), h.u8(e + 4), h.u8(e + 8), false, ins.volume);
    readEnvelope(h, 177, h.u8(e + 1), h.u8(e + 5), h.u8(e + 6), h.u8(e + 7), h.u8(e + 9), true, ins.panning);
    ins.vibratoWaveform = waveTableOfXmVibrato(h.u8(235));
    ins.vibratoSweep = h.u8(236);
    ins.vibratoDepth = h.u8(237);
    ins.vibratoRate = h.u8(238);
    ins.fadeOut = h.u16(239);
    at += headerSize;
    if (sampleHeaderSize < kSampleFields) return formatLine("instrument %u: sample header size %u", number, sampleHeaderSize);
    if (!f.has(at, size_t{sampleHeaderSize} * samples))
        return formatLine("file ends inside the sample headers of instrument %u", number);
    ins.samples.resize(samples);
    // Byte lengths are kept here because the data starts only after the last sample header, and a
    // second pass reads it.
    std::vector<uint32_t> lengths(samples);
    for (uint32_t i = 0; i < samples; ++i, at += sampleHeaderSize) {
        SongSample& s = ins.samples[i];
        const uint8_t type = f.u8(at + 14);
        const bool wide = type & 0x10;
        const uint32_t per = wide ? 2 : 1;
        if (f.u8(at + 17) == 0xAD) return formatLine("instrument %u sample %u: compressed sample data is not supported", number, i);
        lengths[i] = f.u32(at);
        const uint32_t count = lengths[i] / per;
        // The file gives lengths and loop points in bytes, the song in values: a 16-bit loop start
        // of 200 becomes 100.
        uint32_t loopStart = f.u32(at + 4) / per;
        uint32_t loopLength = f.u32(at + 8) / per;
        s.volume = std::min<uint8_t>(f.u8(at + 12), 64);
        s.panning = f.u8(at + 15);
        s.pitchOffset = pitchOffsetOf(static_cast<int8_t>(f.u8(at + 16)), static_cast<int8_t>(f.u8(at + 13)));
        s.type = wide ? kSample16Bit : 0;
        // A loop that starts past the end, or has no length, plays once; one that runs past
        // the end stops there.
        if (loopStart >= count) loopLength = 0;
        // The inner minimum keeps the unsigned subtraction from wrapping when the start lies past
        // the end. With 500 values, start 400 and length 200, the loop is cut to 100.
        loopLength = std::min(loopLength, count - std::min(loopStart, count));
        if ((type & 3) && loopLength > 0) {
            // Type 1 loops forward; 2 and 3 both become ping-pong. s.end is exclusive, and for a
            // looped sample it is the loop's end rather than the data's.
            s.type |= (type & 3) == 1 ? kSampleLoop : kSamplePingPong;
            s.loopStart = loopStart;
            s.end = loopStart + loopLength;
        } else {
            s.end = count;
        }
    }
    for (uint32_t i = 0; i < samples; ++i) {
        std::string err = readSampleData(f, at, number, i, lengths[i], ins.samples[i]);
        if (!err.empty()) return err;
        SongSample& s = ins.samples[i];
        // Only the two values after a loop's end are ever read; the rest is not kept.
        if (s.values.size() > s.end + 2u) s.values.resize(s.end + 2u);
    }
    return {};
}

}  // namespace

// Checks the fixed header first, then fills the song from header, patterns and instruments,
// passing one position `at` through the readers. An empty string means success; after an error the
// song may be partly filled.
std::string readXm(const uint8_t* bytes, size_t size, Song& song) {
    const Bytes f{bytes, size};
    if (!f.has(0, kFixedPart + 20) || std::memcmp(bytes, "Extended Module: ", 17) != 0)
        return "not an XM module (no \"Extended Module: \" header)";
    const uint16_t version = f.u16(58);
    if (version != 0x0104) return formatLine("XM version %u.%02u is not supported (only 1.04)", version >> 8, version & 0xFF);
    const uint32_t headerSize = f.u32(60);
    const uint32_t orders = f.u16(64), restart = f.u16(66), channels = f.u16(68);
    const uint32_t patterns = f.u16(70), instruments = f.u16(72), flags = f.u16(74);
    const uint32_t speed = f.u16(76), tempo = f.u16(78);
    if (headerSize < 20 || !f.has(60, headerSize)) return formatLine("header size %u does not fit the file", headerSize);
    if (orders < 1 || orders > 256) return formatLine("song length %u (1 to 256 allowed)", orders);
    // The header size counts from offset 60 and its fixed fields take 20 bytes, so this keeps the
    // order table, copied from offset 80, inside the checked header.
    if (20 + orders > headerSize) return "the order table does not fit the header";
    if (channels < 1 || channels > kSongMaxChannels) return formatLine("%u channels (the player has 1 to 32)", channels);
    if (patterns > kSongMaxPatterns) return formatLine("%u patterns (at most 256)", patterns);
    if (instruments > kSongMaxInstruments) return formatLine("%u instruments (the player has at most 128)", instruments);
    if (speed == 0 || speed > 255 || tempo == 0 || tempo > 255)
        return formatLine("initial speed %u or tempo %u out of range", speed, tempo);

    initSong(song, flags & 1);
    char name[21] = {};
    // The name field is 20 bytes and need not end in a zero; the 21st byte of the buffer supplies
    // one.
    std::memcpy(name, bytes + 17, 20);
    song.name = name;
    while (!song.name.empty() && song.name.back() == ' ') song.name.pop_back();
    song.channels = channels;
    song.restartOrder = restart < orders ? restart : 0;
    song.speed = static_cast<uint8_t>(speed);
    song.tempo = static_cast<uint8_t>(tempo);
    song.orders.assign(bytes + 80, bytes + 80 + orders);

    size_t at = 60 + size_t{headerSize};
    std::string e = readPatterns(f, at, patterns, song);
    if (!e.empty()) return e;
    // Orders that name a pattern the file lacks play an empty one of 64 rows.
    uint32_t needed = static_cast<uint32_t>(song.patterns.size());
    // An order is a byte, so at most 256 patterns are needed. With 3 patterns in the file and an
    // order of 7, needed is 8 and five empty ones are added.
    for (uint8_t o : song.orders) needed = std::max<uint32_t>(needed, o + 1u);
    while (song.patterns.size() < needed) {
        SongPattern empty;
        empty.cells.assign(size_t{64} * channels, SongCell{});
        song.patterns.push_back(std::move(empty));
    }
    song.instruments.resize(instruments);
    for (uint32_t i = 0; i < instruments; ++i) {
        e = readInstrument(f, at, i + 1, song.instruments[i]);
        if (!e.empty()) return e;
    }
    return checkSong(song);
}
