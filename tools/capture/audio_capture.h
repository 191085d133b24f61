// The show's sound rendered offline, exactly as the streaming thread writes it into the
// stream ring: the same module image, the same mixer and the same clipping, no thread.
// Stream frame 0 is the moment the music starts; the first kPlayerLatencyFrames stream
// frames are silence (the ring filled before the song), then the song from its start.
#pragma once
#include <cstdint>
#include <memory>

#include "player/player.h"

constexpr int32_t kAudioRate = 44100;
constexpr uint32_t kAudioChunkFrames = 4096;  // most frames handed out per NextAudio call

struct ShowAudio {
  std::unique_ptr<uint8_t[]> image;       // the module image, owned by the player
  std::unique_ptr<PlayerState> player;
  int64_t streamFrame = 0;                // the next stream frame NextAudio returns
  bool moduleStored = false;              // false: the show has no stored song, all silence
  int32_t mix[kAudioChunkFrames * 2];
  int16_t pcm[kAudioChunkFrames * 2];
};

// Stream frame at which video frame k of a capture at fps frames per second is shown:
// round(k * 44100 / fps), ties to even.
int64_t AudioFrameOfVideoFrame(int64_t k, int32_t fps);

// Builds the module image, loads it and starts the song at order 0, at stream frame 0.
// The record is large: keep it on the heap.
void OpenShowAudio(ShowAudio& audio);

// The next `frames` (at most kAudioChunkFrames) stream frames as 16-bit stereo values
// (left, right, ...), valid until the next call.
const int16_t* NextAudio(ShowAudio& audio, uint32_t frames);

// Renders and drops stream frames up to `streamFrame` (the song keeps its state).
void SkipAudioTo(ShowAudio& audio, int64_t streamFrame);
