#pragma once
// Sounds that events start (a button's transitions): which defined sound, how it is to play, and
// the audio support's side that turns them into playing channels.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/sound_channel.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDefImpl;

struct SoundEnvelopePoint {
  uint32_t Position44 = 0;  // in 44.1 kHz samples
  uint16_t LeftLevel = 0;
  uint16_t RightLevel = 0;
};

// A SOUNDINFO record.
struct SoundInfo {
  enum Flags : uint8_t {
    Flag_HasInPoint = 0x01,
    Flag_HasOutPoint = 0x02,
    Flag_HasLoops = 0x04,
    Flag_HasEnvelope = 0x08,
    Flag_SyncNoMultiple = 0x10,
    Flag_SyncStop = 0x20,
  };
  uint8_t Flags = 0;
  uint32_t InPoint = 0;
  uint32_t OutPoint = 0;
  uint16_t LoopCount = 0;
  ArrayBuf<SoundEnvelopePoint> Envelope;
};

// The sound to start: the character id of a DefineSound, 0 for none.
struct EventSound {
  uint16_t SoundId = 0;
  SoundInfo Info;
};

class EventSoundStarter {
 public:
  // Starts (or, for sync-stop, stops) the sound `sound.SoundId` of `movieDef`. The channel that
  // plays it comes back with a reference, or null when nothing plays (unknown id, stopped).
  virtual SoundChannel* StartEventSound(MovieDefImpl* movieDef, const EventSound& sound) = 0;

 protected:
  ~EventSoundStarter() = default;
};

}  // namespace Calyxa::Orl
