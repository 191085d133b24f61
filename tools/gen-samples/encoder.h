// Subband encoder for the sample synthesiser: chooses band classes and codes by
// analysis-by-synthesis, so that the synthesised values follow a target under a byte budget.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// `target` and `weight` are indexed by synthesiser output value (the synthesiser's temporary
// buffer, blocks x 32 values, the first 480 of which are never used). `blocks` must be a
// multiple of 16; the codes take exactly `codeBytes` bytes (a multiple of 4). Returns the
// whole parameter stream: block count, then the group records.
std::vector<uint8_t> EncodeSubbands(const std::vector<float>& target,
                                    const std::vector<float>& weight, uint32_t blocks,
                                    size_t codeBytes);
