// Offline rendering of the stream the sound thread writes.
#include "tools/capture/audio_capture.h"

#include <algorithm>
#include <cstring>

#include "synth/show_module.h"
#include "base/fixed_point.h"

// Renders the song chunk by chunk through one ShowAudio record, whose streamFrame says where the
// stream stands. OpenShowAudio has to run first; NextAudio then yields silence, song or both and
// moves streamFrame on, and SkipAudioTo calls it repeatedly, dropping the samples, so that the
// player passes through the song in order.
int64_t AudioFrameOfVideoFrame(int64_t k, int32_t fps) {
  return RoundToInt64(static_cast<double>(k) * kAudioRate / fps);
}

void OpenShowAudio(ShowAudio& audio) {
  audio.image = std::make_unique<uint8_t[]>(kModuleImageBytes);
  audio.player = std::make_unique<PlayerState>();
  audio.moduleStored = BuildShowModuleImage(audio.image.get()).moduleStored;
  loadModule(*audio.player, audio.image.get(), kModuleImageBytes);
  startSong(*audio.player, 0);
  audio.streamFrame = 0;
}

const int16_t* NextAudio(ShowAudio& audio, uint32_t frames) {
  frames = std::min(frames, kAudioChunkFrames);
  // Stream frames before the latency are the silent ring; the song follows them.
  uint32_t silent = 0;
  // A chunk may straddle the end of the latency: with 100 silent frames left, a request for 4096
  // gives 100 zeroed frames and 3996 rendered ones.
  if (audio.streamFrame < kPlayerLatencyFrames)
    silent = static_cast<uint32_t>(std::min<int64_t>(frames, kPlayerLatencyFrames - audio.streamFrame));
  std::memset(audio.pcm, 0, sizeof(int16_t) * 2 * silent);
  if (frames > silent) {
    renderFrames(*audio.player, audio.mix, frames - silent);
    convertToPcm(audio.mix, audio.pcm + 2 * silent, 2 * static_cast<size_t>(frames - silent));
  }
  audio.streamFrame += frames;
  return audio.pcm;
}

void SkipAudioTo(ShowAudio& audio, int64_t streamFrame) {
  // The last step is shortened to land exactly on the target; a target already passed renders
  // nothing.
  while (audio.streamFrame < streamFrame)
    NextAudio(audio, static_cast<uint32_t>(std::min<int64_t>(kAudioChunkFrames, streamFrame - audio.streamFrame)));
}
