// The 8-bit and 16-bit inner loops: scalar, and eight frames at a time where AVX2 exists.
#include "player/mix_span.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define DEMO_MIX_AVX2 1
#endif

namespace {

inline int32_t loadValue(const int8_t* data, int32_t i) { return data[i]; }
inline int32_t loadValue(const int16_t* data, int32_t i) {
    int16_t v;
    std::memcpy(&v, data + i, sizeof v);  // sample data may sit at an odd address
    return v;
}

inline int32_t mul32(int32_t a, uint32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * b); }
inline int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

template <typename Value>
void mixScalar(int32_t* out, const Value* data, uint64_t& pos, uint64_t inc, uint32_t frames, uint32_t lg,
               uint32_t rg) {
    for (; frames != 0; --frames, out += 2) {
        const int32_t whole = static_cast<int32_t>(pos >> 32);
        const uint32_t f = static_cast<uint32_t>(pos) >> 16;
        const int32_t s0 = loadValue(data, whole);
        const int32_t s1 = loadValue(data, whole + 1);
        const int32_t v = s0 + (mul32(s1 - s0, f) >> 16);
        out[0] = add32(out[0], mul32(v, lg) >> 16);
        out[1] = add32(out[1], mul32(v, rg) >> 16);
        pos += inc;
    }
}

#ifdef DEMO_MIX_AVX2

// Eight frames per step, without gathers: the values of the eight frames are picked by byte
// shuffles out of one 16-byte window at the lowest position. A block whose positions do
// not fit one window (a fast step) or whose window would reach past the readable values
// takes the scalar loop.
template <bool Wide>
__attribute__((target("avx2"))) void mixAvx2(MixSpan& s) {
    constexpr int32_t kBytes = Wide ? 2 : 1;
    constexpr int32_t kWindowValues = 16 / kBytes;
    const auto* bytes = static_cast<const uint8_t*>(s.data);
    const uint64_t inc = s.increment_32_32;
    uint64_t pos = s.pos_32_32;

    // Positions of the block's eight frames as whole parts W and fractions F (32-bit lanes),
    // advanced by eight increments with the carry from F into W.
    alignas(32) int32_t w[8];
    alignas(32) uint32_t fr[8];
    for (int k = 0; k < 8; ++k) {
        const uint64_t q = pos + static_cast<uint64_t>(k) * inc;
        w[k] = static_cast<int32_t>(q >> 32);
        fr[k] = static_cast<uint32_t>(q);
    }
    __m256i W = _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
    __m256i F = _mm256_load_si256(reinterpret_cast<const __m256i*>(fr));
    const uint64_t inc8 = 8 * inc;
    const __m256i incLo = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(inc8)));
    const __m256i incHi = _mm256_set1_epi32(static_cast<int32_t>(inc8 >> 32));
    const __m256i sign = _mm256_set1_epi32(INT32_MIN);

    // Byte 0 (8-bit) or bytes 0 and 1 (16-bit) of each dword, then the two lanes joined.
    const __m256i pick = Wide ? _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1)
                              : _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i join = Wide ? _mm256_setr_epi32(0, 1, 4, 5, 0, 0, 0, 0) : _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    const __m128i next = _mm_set1_epi8(kBytes);
    const __m256i dupLo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i dupHi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const __m256i gains = _mm256_setr_epi32(static_cast<int32_t>(s.leftGain), static_cast<int32_t>(s.rightGain),
                                            static_cast<int32_t>(s.leftGain), static_cast<int32_t>(s.rightGain),
                                            static_cast<int32_t>(s.leftGain), static_cast<int32_t>(s.rightGain),
                                            static_cast<int32_t>(s.leftGain), static_cast<int32_t>(s.rightGain));

    int32_t* out = s.out;
    uint32_t frames = s.frames;
    for (; frames >= 8; frames -= 8, out += 16) {
        const int32_t first = static_cast<int32_t>(pos >> 32);
        const int32_t last = static_cast<int32_t>((pos + 7 * inc) >> 32);
        const int32_t low = first < last ? first : last, high = first < last ? last : first;
        if (low >= 0 && high + 1 - low < kWindowValues && int64_t{low} + kWindowValues <= int64_t{s.readable}) {
            const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + int64_t{low} * kBytes));
            __m256i index = _mm256_sub_epi32(W, _mm256_set1_epi32(low));
            if (Wide) index = _mm256_add_epi32(_mm256_mullo_epi32(index, _mm256_set1_epi32(0x202)), _mm256_set1_epi32(0x100));
            const __m128i pick0 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(index, pick), join));
            const __m128i pick1 = _mm_add_epi8(pick0, next);
            __m256i s0, s1;
            if (Wide) {
                s0 = _mm256_cvtepi16_epi32(_mm_shuffle_epi8(window, pick0));
                s1 = _mm256_cvtepi16_epi32(_mm_shuffle_epi8(window, pick1));
            } else {
                s0 = _mm256_cvtepi8_epi32(_mm_shuffle_epi8(window, pick0));
                s1 = _mm256_cvtepi8_epi32(_mm_shuffle_epi8(window, pick1));
            }
            const __m256i f = _mm256_srli_epi32(F, 16);
            const __m256i v = _mm256_add_epi32(s0, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(s1, s0), f), 16));
            const __m256i a = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(v, dupLo), gains), 16);
            const __m256i b = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(v, dupHi), gains), 16);
            auto* o = reinterpret_cast<__m256i*>(out);
            _mm256_storeu_si256(o, _mm256_add_epi32(_mm256_loadu_si256(o), a));
            _mm256_storeu_si256(o + 1, _mm256_add_epi32(_mm256_loadu_si256(o + 1), b));
        } else {
            uint64_t q = pos;
            if (Wide) mixScalar(out, reinterpret_cast<const int16_t*>(bytes), q, inc, 8, s.leftGain, s.rightGain);
            else mixScalar(out, reinterpret_cast<const int8_t*>(bytes), q, inc, 8, s.leftGain, s.rightGain);
        }
        const __m256i nextF = _mm256_add_epi32(F, incLo);
        const __m256i carry = _mm256_cmpgt_epi32(_mm256_xor_si256(F, sign), _mm256_xor_si256(nextF, sign));
        W = _mm256_sub_epi32(_mm256_add_epi32(W, incHi), carry);
        F = nextF;
        pos += inc8;
    }
    if (Wide) mixScalar(out, reinterpret_cast<const int16_t*>(bytes), pos, inc, frames, s.leftGain, s.rightGain);
    else mixScalar(out, reinterpret_cast<const int8_t*>(bytes), pos, inc, frames, s.leftGain, s.rightGain);
    s.pos_32_32 = pos;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

#endif

}  // namespace

void mixSpan8(MixSpan& s) {
#ifdef DEMO_MIX_AVX2
    if (kHasAvx2) return mixAvx2<false>(s);
#endif
    mixScalar(s.out, static_cast<const int8_t*>(s.data), s.pos_32_32, s.increment_32_32, s.frames, s.leftGain,
              s.rightGain);
}

void mixSpan16(MixSpan& s) {
#ifdef DEMO_MIX_AVX2
    if (kHasAvx2) return mixAvx2<true>(s);
#endif
    mixScalar(s.out, static_cast<const int16_t*>(s.data), s.pos_32_32, s.increment_32_32, s.frames, s.leftGain,
              s.rightGain);
}
