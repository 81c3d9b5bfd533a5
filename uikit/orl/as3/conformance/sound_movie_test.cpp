// Sound and SoundChannel as a movie meets them: the compiled haxe program SoundHost plays once
// with a recording audio library (samples from WAV files beside the movie and from the movie's
// DefineSound, channels that play for as long as their sample lasts, advanced 1/32 s before each
// frame) and once without any, as the viewer runs it.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/conformance/test_recording_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

namespace fs = std::filesystem;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kSoundProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/SoundHost.swf";
#else
const std::string kSoundProgram;
#endif

// The trace lines without haxe's "File.hx:line: " prefix.
std::vector<std::string> SoundTexts(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const size_t at = line.find(": ");
    out.push_back(at == std::string::npos ? line : line.substr(at + 2));
  }
  return out;
}

class SoundMovieTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kSoundProgram.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/soundhost_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::copy_file(kSoundProgram, top + "/SoundHost.swf");
    fs::copy_file(fs::path(kSoundProgram).parent_path() / "SoundChild.swf", top + "/SoundChild.swf");
    // 1000 frames of 16-bit mono at 8000 Hz: 0.125 s, 2044 bytes with the header.
    const ChildResult wav = RunChildProcess(
        {Python3(), "-c",
         "import sys, wave\nw = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\nw.setsampwidth(2)\nw.setframerate(8000)\n"
         "w.writeframes(bytes(2000))\nw.close()\n",
         top + "/tone.wav"});
    ASSERT_EQ(wav.ExitCode, 0) << wav.Output;
  }
  void TearDown() override {
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }
  std::string top;
};

// What the program traces up to its first play, the same with or without a library but for the
// events and the numbers the library gives.
TEST_F(SoundMovieTest, LoadsPlaysAndEndsThroughARecordingLibrary) {
  auto* audio = new RecordingAudio;
  std::vector<std::string> lines, errors;
  {
    TestMoviePlayer player;
    player.SetLoaderState(State_Audio, audio);
    ASSERT_EQ(player.Open(top + "/SoundHost.swf"), "");
    player.PlayUntil([&] {
      for (TickedChannel* c : audio->renderer->Channels) c->Tick();
      return !player.Lines().empty() && player.Lines().back().find("child beep") != std::string::npos;
    }, 40);
    lines = SoundTexts(player.Lines());
    errors = player.Errors();
  }
  const std::vector<std::string> expected = {
      "context 1000 false",
      "s open",
      "s complete",
      "s tone.wav 2044 2044 125",
      "m open",
      "m ioError soundIOError",
      "m open",
      "m ioError soundIOError",
      "m missing.wav 0",
      "c2 transform 0.5 -1",
      "stopped 0 0",
      "beep 200 0",
      "id3 null buffering false peak NaN",
      "microphone null camera null",
      "wrong transform TypeError: Error #1034",
      "closed true 0 0 1",
      "after close 0 0",
      // A tick of 1/32 s comes before each frame, and a frame's ends are heard before its
      // enterFrame. b starts 40 ms in, so its 0.125 s end falls in the third tick (0.04 + 3/32),
      // a's in the fourth (4/32); only the last channel, b, hears the ends, one for each sound.
      "frame 1 a 31.25",
      "frame 2 a 62.5",
      "b soundComplete at frame 2",
      "frame 3 a 93.75",
      "b soundComplete at frame 3",
      "frame 4 a 0",
      "frame 5 a 0",
      "frame 6 a 0",
      "child beep 400",
  };
  EXPECT_EQ(lines, expected);
  // The first load streamed (bufferTime 1000), the null request kept the url, bufferTime 0 did
  // not stream, nor do loads without a context (p's and q's).
  EXPECT_EQ(audio->renderer->Loads,
            (std::vector<std::string>{"tone.wav streaming", "missing.wav", "missing.wav", "tone.wav", "tone.wav"}));
  // c1, c2, a, b, two of beep and the four plays of p (the wrong transform was refused before
  // play ran), then q's.
  std::vector<TickedChannel*>& channels = audio->renderer->Channels;
  EXPECT_EQ(channels.size(), 11u);
  if (channels.size() < 11) {
    audio->Release();
    return;
  }
  EXPECT_TRUE(channels[0]->IsStopped() && channels[1]->IsStopped()) << "c1.stop() stops c2";
  EXPECT_FLOAT_EQ(channels[1]->Volume, 0.5f);
  EXPECT_FLOAT_EQ(channels[1]->Pan, -1.0f);
  EXPECT_TRUE(channels[4]->IsStopped() && channels[5]->IsStopped()) << "both sounds of the defined sound";
  // (start time, loops) → the channel's loops and start offset: none set for a negative loop
  // count from the start, 1 for 0, the offset in whole milliseconds.
  struct Play {
    bool set;
    int32_t loops;
    float offset;
  } plays[] = {{false, 1, 0.0f}, {true, 3, 0.010f}, {true, -2, 0.25f}, {true, 1, 0.0f}};
  for (size_t i = 0; i < std::size(plays); ++i) {
    const TickedChannel* c = channels[6 + i];
    EXPECT_EQ(c->LoopsSet, plays[i].set) << i;
    EXPECT_EQ(c->GetLoops(), plays[i].loops) << i;
    EXPECT_FLOAT_EQ(c->GetOffset(), plays[i].offset) << i;
    EXPECT_TRUE(c->IsStopped()) << i;
  }
  EXPECT_TRUE(channels[10]->IsStopped()) << "close stops q's sound";
  for (const char* stub : {"The method Sound::id3Get() is not implemented", "The method Sound::isBufferingGet() is not implemented",
                           "The method SoundChannel::leftPeakGet() is not implemented"}) {
    EXPECT_NE(std::find(errors.begin(), errors.end(), stub), errors.end()) << stub;
  }
  audio->Release();
}

TEST_F(SoundMovieTest, WithoutALibraryNothingLoadsAndChannelsStaySilent) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(top + "/SoundHost.swf"), "");
  player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back().find("child beep") != std::string::npos; }, 40);
  const std::vector<std::string> expected = {
      "context 1000 false",
      "s tone.wav 0 0 0",
      "m missing.wav 0",
      "c2 transform 0.5 -1",
      "stopped 0 0",
      "beep 0 0",
      "id3 null buffering false peak NaN",
      "microphone null camera null",
      "wrong transform TypeError: Error #1034",
      "closed true 0 0 1",
      "after close 0 0",
      "frame 1 a 0",
      "frame 2 a 0",
      "frame 3 a 0",
      "frame 4 a 0",
      "frame 5 a 0",
      "frame 6 a 0",
      "child beep 0",
  };
  const std::vector<std::string>& errors = player.Errors();
  std::string log;
  for (const std::string& e : errors) log += e + "\n";
  EXPECT_EQ(SoundTexts(player.Lines()), expected) << log;
  for (const char* stub : {"The method getMicrophone() is not implemented", "The method getCamera() is not implemented",
                           "The method stopAll() is not implemented"}) {
    EXPECT_NE(std::find(errors.begin(), errors.end(), stub), errors.end()) << stub;
  }
}

}  // namespace
}  // namespace Calyxa::Testing
