// The page's side of the sound worker: the audio worklet node that the page created when
// the viewer started the show (Module.soundPort). Messages go out in order over its port.
#include <emscripten.h>

#include "platform/sound_worker.h"

EM_JS(int, WebOpenSoundWorker, (const uint8_t* image, size_t bytes), {
  if (!Module.soundPort) return 0;
  Module.soundPort.postMessage({type: 'init', image: HEAPU8.slice(image, image + bytes)});
  return 1;
});

EM_JS(void, WebSendSoundWorker, (uint32_t command, uint32_t argument), {
  const types = ['start', 'stop', 'shutdown'];
  if (Module.soundPort) Module.soundPort.postMessage({type: types[command], order: argument});
  if (command == 2) Module.soundPort = null;
});

bool OpenSoundWorker(const uint8_t* image, size_t bytes) {
  return WebOpenSoundWorker(image, bytes) != 0;
}

void SendSoundWorker(SoundWorkerCommand command, uint32_t argument) {
  WebSendSoundWorker(static_cast<uint32_t>(command), argument);
}
