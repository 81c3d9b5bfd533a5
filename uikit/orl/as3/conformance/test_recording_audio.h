#pragma once
// Test support: a recording audio library for movies that play sounds. Samples come from WAV files
// (their length from the header) and from the movie's DefineSound tags (their length from the
// sample count and the rate code); channels play for as long as their sample lasts, moved on only
// by TickedChannel::Tick (1/32 s), and the renderer keeps every channel it made.

#include "uikit/orl/media_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/sound_channel.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Testing {

constexpr float kTick = 1.0f / 32.0f;

class SoundHostSample : public Orl::AudioSample {
 public:
  SoundHostSample(uint32_t bytes, float seconds) : bytes_(bytes), seconds_(seconds) {}
  uint32_t GetBytesLoaded() const override { return bytes_; }
  int32_t GetBytesTotal() const override { return int32_t(bytes_); }
  float GetDuration() const override { return seconds_; }

 private:
  uint32_t bytes_;
  float seconds_;
};

// Plays its sample once per loop from the start offset, moved on only by Tick.
class TickedChannel : public Orl::SoundChannel {
 public:
  explicit TickedChannel(float seconds) : seconds_(seconds) {}
  void Stop() override { stopped_ = true; }
  void Pause(bool) override {}
  bool IsPlaying() const override { return started_ && !stopped_ && offset_ + elapsed_ < seconds_ * float(loops_); }
  float GetPosition() const override { return std::min(offset_ + elapsed_, seconds_); }
  void SetVolume(float volume) override { Volume = volume; }
  void SetPan(float pan) override { Pan = pan; }
  void SetLoopCount(int32_t loops) override {
    loops_ = loops;
    LoopsSet = true;
  }
  void SetStartOffset(float seconds) override { offset_ = seconds; }
  int32_t GetLoops() const { return loops_; }
  float GetOffset() const { return offset_; }
  void Start() override { started_ = true; }
  void Tick() {
    if (IsPlaying()) elapsed_ += kTick;
  }
  bool IsStopped() const { return stopped_; }

  float Volume = -1.0f;
  float Pan = -9.0f;
  bool LoopsSet = false;

 private:
  float seconds_;
  int32_t loops_ = 1;
  float offset_ = 0.0f;
  float elapsed_ = 0.0f;
  bool started_ = false;
  bool stopped_ = false;
};

// A DefineSound of the movie: its length from the sample count and the rate code.
class DefinedSound : public Orl::SoundDefResource {
 public:
  explicit DefinedSound(float seconds) : Seconds(seconds), sound_(new Orl::SoundResource(nullptr)) {}
  Orl::SoundResource* GetSoundResource() override { return sound_; }
  const float Seconds;

 protected:
  ~DefinedSound() override { sound_->Release(); }

 private:
  Orl::SoundResource* sound_;
};

class RecordingAudio : public Orl::AudioSupport, public Orl::SoundTagLoader {
 public:
  class Renderer : public Orl::SoundRenderer {
   public:
    float GetTimeToNext() const override { return kTick; }
    Orl::AudioSample* CreateSample(const char* url, bool streaming) override {
      Loads.push_back(std::filesystem::path(url).filename().string() + (streaming ? " streaming" : ""));
      std::ifstream file(url, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), {});
      // A canonical PCM WAV: rate at 24, bytes per second at 28, data size at 40.
      if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return nullptr;
      auto u32 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                                         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24; };
      return new SoundHostSample(uint32_t(bytes.size()), float(u32(40)) / float(u32(28)));
    }
    Orl::AudioSample* CreateSample(Orl::Resource* resource) override {
      auto* defined = dynamic_cast<DefinedSound*>(resource);
      return defined ? new SoundHostSample(0, defined->Seconds) : nullptr;
    }
    Orl::SoundChannel* CreateChannel(Orl::AudioSample* sample) override {
      auto* channel = new TickedChannel(sample->GetDuration());
      channel->AddRef();
      Channels.push_back(channel);
      return channel;
    }
    ~Renderer() override {
      for (TickedChannel* c : Channels) c->Release();
    }
    std::vector<std::string> Loads;
    std::vector<TickedChannel*> Channels;
  };

  RecordingAudio() : renderer(new Renderer) {}
  ~RecordingAudio() override { renderer->Release(); }
  Orl::SoundTagLoader* GetSoundTagLoader() override { return this; }
  Orl::SoundRenderer* GetRenderer() override {
    renderer->AddRef();
    return renderer;
  }

  void DefineSound(Orl::MovieLoadTask* task, const Orl::TagInfo&) override {
    const uint16_t id = task->ReadU16();
    const uint8_t flags = task->ReadU8();
    const uint32_t samples = task->ReadU32();
    const float rates[4] = {5512.5f, 11025.0f, 22050.0f, 44100.0f};
    auto* sound = new DefinedSound(float(samples) / rates[(flags >> 2) & 3]);
    sound->SetId(id);
    task->GetDataDef()->AddResource(id, sound);
    sound->Release();
  }
  void StartSound(Orl::MovieLoadTask*, const Orl::TagInfo&) override {}
  void ButtonSound(Orl::MovieLoadTask*, const Orl::TagInfo&) override {}
  void SoundStreamHead(Orl::MovieLoadTask*, const Orl::TagInfo&) override {}
  void SoundStreamBlock(Orl::MovieLoadTask*, const Orl::TagInfo&) override {}
  void DefineExternalSound(Orl::MovieLoadTask*, const Orl::TagInfo&) override {}
  void DefineExternalStreamSound(Orl::MovieLoadTask*, const Orl::TagInfo&) override {}

  Renderer* renderer;
};

}  // namespace Calyxa::Testing
