#pragma once
// Test support: a sound channel that records what the sprite asks of it, playing until told it
// has ended.

#include "uikit/orl/sound_channel.h"

namespace Calyxa::Testing {

class TestSoundChannel : public Orl::SoundChannel {
 public:
  void Stop() override {
    ++Stops;
    Playing = false;
  }
  void Pause(bool paused) override { Paused = paused; }
  bool IsPlaying() const override { return Playing; }
  float GetPosition() const override { return Position; }
  void SetVolume(float volume) override { Volume = volume; }
  void SetPan(float pan) override { Pan = pan; }

  bool Playing = true;
  bool Paused = false;
  int Stops = 0;
  float Position = 0.0f;
  float Volume = -1.0f;
  float Pan = -9.0f;
};

}  // namespace Calyxa::Testing
