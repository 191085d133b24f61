// Fuzz target: any bytes as a sample parameter stream (what demo-synth reads from a file),
// synthesised into an image sized from its block count, both ending at an unreadable page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/guarded_block.h"
#include "synth/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GuardedBlock stream(data, size);
    uint32_t blocks = 0;
    if (!synthBlockCount(stream.bytes(), size, blocks)) return 0;
    const size_t imageSize = kSynthImageOffset + synthOutputSize(blocks);
    if (imageSize > (size_t{64} << 20)) return 0;
    GuardedBlock image(nullptr, imageSize);
    size_t consumed = 0;
    const SynthResult r = synthGenerate(stream.bytes(), size, image.bytes(), imageSize, &consumed);
    if (r == SynthResult::ok) {
        if (consumed > size) abort();
        return 0;
    }
    // Nothing is written unless the whole stream was good.
    for (size_t i = 0; i < imageSize; ++i)
        if (image.bytes()[i] != 0) abort();
    return 0;
}
