// Building the module image from the stored module and the stored synthesis parameters.
#include "synth/show_module.h"

#include <cstring>

#include "data/embedded_data.h"
#include "synth/synth.h"

// Zeroes the caller's buffer, which must hold kModuleImageBytes, copies the stored module to its
// start and runs the synthesis on it; each flag reports its own step.
ModuleImageReport BuildShowModuleImage(uint8_t* image) {
  ModuleImageReport report{false, false};
  std::memset(image, 0, kModuleImageBytes);
  const EmbeddedFile* module = FindEmbeddedFile("music.mxm");
  if (module && module->size <= kModuleImageBytes) {
    // Must come before synthGenerate, which gets the same buffer: copying later would overwrite
    // its first module->size bytes.
    std::memcpy(image, module->bytes, module->size);
    report.moduleStored = true;
  }
  if (const EmbeddedFile* parameters = FindEmbeddedFile("samples.sub")) {
    report.samplesMade = synthGenerate(parameters->bytes, parameters->size, image,
                                       kModuleImageBytes) == SynthResult::ok;
  }
  return report;
}
