// The show's module image: the stored module at offset 0, its synthesised samples behind
// it, zeros to the end. One builder for the show's start-up and the offline tools.
#pragma once
#include <cstdint>

constexpr uint32_t kModuleImageBytes = 1u << 20;  // module, synthesised samples, zeros

struct ModuleImageReport {
  bool moduleStored;   // data/ holds the module and it fit the image
  bool samplesMade;    // the synthesiser wrote its samples behind it
};

// Fills `image` (kModuleImageBytes bytes) completely: zeros, then the stored module
// copied unchanged to offset 0, then synthGenerate over the stored parameter stream.
// Without a stored module the image stays zero (the player then stays silent).
ModuleImageReport BuildShowModuleImage(uint8_t* image);
