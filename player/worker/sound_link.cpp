// The player's outside where the streaming thread is a sound worker with memory of its own
// (the browser page): the player itself runs in the worker, and these calls hand it the
// module image and the changes of the playing and stop flags, the only state the main
// thread shares with the streaming thread.
#include "platform/sound_worker.h"
#include "player/player.h"

namespace {
struct SoundLinkState {
  bool open;  // a worker took the module image and streams
} SoundLink;
}  // namespace

int32_t playerInit(uint8_t* image, size_t imageBytes) {
  playerShutdown();  // a second init starts from a closed player
  SoundLink.open = OpenSoundWorker(image, imageBytes);
  return SoundLink.open ? kPlayerInitOk : 0;
}

void playerStart(uint32_t order) {
  if (SoundLink.open) SendSoundWorker(SoundWorkerCommand::Start, order);
}

void playerStop() {
  if (SoundLink.open) SendSoundWorker(SoundWorkerCommand::Stop, 0);
}

void playerShutdown() {
  if (!SoundLink.open) return;
  SendSoundWorker(SoundWorkerCommand::Shutdown, 0);
  SoundLink.open = false;
}
