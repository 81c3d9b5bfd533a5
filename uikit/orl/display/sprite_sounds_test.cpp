/*
 * Exercises a sprite's sound bookkeeping on a loaded test timeline: the main timeline and the
 * sprite it places at depth 2. The test channels have playing, paused, position and stop fields
 * that the tests set and read. The test sample counts idle notices. The test client counts
 * completions and detachments, can report its own transform, and can stop all sounds from inside
 * its completion callback. The Channels holder releases the test's own references to the channels
 * it makes.
 */
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/sprite_sound_state.h"
#include "uikit/orl/display/test_sound_channel.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/movie/movie_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace sprite_sounds_test {

using Testing::TestSoundChannel;

struct TestSample : SoundSample {
  // Counts the notices that no instance of the sample plays any more.
  void OnNoInstancePlaying() override { ++idle; }
  int idle = 0;
};

struct TestClient : SpriteSoundClient {
  void OnSoundComplete() override {
    ++completed;
    // Stopping everything from inside the callback lets a test check that UpdateActiveSounds
    // survives its list being emptied under it.
    if (stopAllOn) stopAllOn->StopAllSounds();
  }
  bool GetOwnTransform(int32_t* v, int32_t* p) const override {
    *v = volume;
    *p = pan;
    return own;
  }
  MovieDefImpl* GetMovieDef() const override { return def; }
  void DetachFromSprite() override { ++detached; }

  int completed = 0, detached = 0;
  bool own = false;
  int32_t volume = 100, pan = 0;
  MovieDefImpl* def = nullptr;
  Sprite* stopAllOn = nullptr;
};

// Channels the test owns; the sprite holds its own references.
struct Channels {
  ~Channels() {
    // Each test's Channels is destroyed at the end of the test body, before TearDown releases the
    // movie, so sprites may still hold these channels then.
    for (TestSoundChannel* c : list) c->Release();
  }
  TestSoundChannel* Make() {
    list.push_back(new TestSoundChannel);
    return list.back();
  }
  std::vector<TestSoundChannel*> list;
};

class SpriteSoundsTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    // One advance lets the timeline place the nested sprite at depth 2 before the lookup below.
    def_ = FromBytes(Testing::SwfTimelineMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    movie_->Advance(0.1f, 0, true);
    main_ = static_cast<Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
    nested_ = static_cast<Sprite*>(main_->GetDisplayList().GetDisplayObjectAtDepth(2));
    ASSERT_NE(nested_, nullptr);
  }
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  Sprite* main_ = nullptr;
  Sprite* nested_ = nullptr;
};

TEST_F(SpriteSoundsTest, WithoutSoundsTheDefaultsHold) {
  // Clearing a stream on a sprite without sound state creates none, so every getter below reads
  // its default.
  nested_->SetStreamSound(nullptr);
  nested_->UpdateActiveSounds();
  EXPECT_EQ(nested_->GetVolume(), 100);
  EXPECT_EQ(nested_->GetPan(), 0);
  EXPECT_FLOAT_EQ(nested_->GetEffectiveVolume(), 1.0f);
  EXPECT_FLOAT_EQ(nested_->GetSoundPosition(nullptr), 0.0f);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 0u);
}

TEST_F(SpriteSoundsTest, TheSameChannelTwiceMovesToTheNewKeyAndResource) {
  Channels ch;
  TestSoundChannel* c = ch.Make();
  TestSample sampleA, sampleB;
  auto* a = new SoundResource(&sampleA);
  auto* b = new SoundResource(&sampleB);
  TestClient k1, k2;
  nested_->AddActiveSound(c, &k1, a);
  // Registering with a resource takes one of its playing instances.
  EXPECT_EQ(a->GetPlayingInstances(), 1);
  nested_->AddActiveSound(c, &k2, b);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 1u);
  // The instance moved: the first resource plays nothing any more and its sample hears so.
  EXPECT_EQ(a->GetPlayingInstances(), 0);
  EXPECT_EQ(sampleA.idle, 1);
  EXPECT_EQ(b->GetPlayingInstances(), 1);
  c->Position = 2.5f;
  EXPECT_FLOAT_EQ(nested_->GetSoundPosition(&k2), 2.5f);
  // k1 no longer keys any sound, so its position reads as 0.
  EXPECT_FLOAT_EQ(nested_->GetSoundPosition(&k1), 0.0f);

  // It ends: the key is told, the sound goes and gives its instance back.
  c->Playing = false;
  nested_->UpdateActiveSounds();
  EXPECT_EQ(k2.completed, 1);
  EXPECT_EQ(k1.completed, 0);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 0u);
  EXPECT_EQ(b->GetPlayingInstances(), 0);
  EXPECT_EQ(sampleB.idle, 1);
  // At least one stop, because the ActiveSound's destructor stops the channel too.
  EXPECT_GE(c->Stops, 1);
  a->Release();
  b->Release();
}

TEST_F(SpriteSoundsTest, MixingCombinesAncestorsAndKeepsAKeysOwnTransform) {
  Channels ch;
  main_->SetVolume(50);
  main_->SetPan(50);
  nested_->SetVolume(40);
  nested_->SetPan(-100);
  // Volume 0.4 × 0.5 = 0.2, and pan -1.0 × 0.5 = -0.5.
  EXPECT_FLOAT_EQ(nested_->GetEffectiveVolume(), 0.2f);
  EXPECT_FLOAT_EQ(nested_->GetEffectivePan(), -0.5f);

  TestClient own, plain;
  own.own = true;
  own.volume = 80;
  own.pan = 30;
  TestSoundChannel* withOwn = ch.Make();
  TestSoundChannel* without = ch.Make();
  TestSoundChannel* onMain = ch.Make();
  nested_->AddActiveSound(withOwn, &own, nullptr);
  nested_->AddActiveSound(without, &plain, nullptr);
  main_->AddActiveSound(onMain, nullptr, nullptr);
  // One remix from the top reaches the nested sprite. The own-transform key keeps 80 and 30, the
  // plain key takes 0.2 and -0.5, and main's unkeyed sound takes main's own 0.5.
  main_->UpdateVolume();
  main_->UpdatePan();
  EXPECT_FLOAT_EQ(withOwn->Volume, 0.8f);
  EXPECT_FLOAT_EQ(withOwn->Pan, 0.3f);
  EXPECT_FLOAT_EQ(without->Volume, 0.2f);
  EXPECT_FLOAT_EQ(without->Pan, -0.5f);
  EXPECT_FLOAT_EQ(onMain->Volume, 0.5f);
  EXPECT_FLOAT_EQ(onMain->Pan, 0.5f);

  // A stream takes the effective volume when it starts and counts as an active sound.
  TestSoundChannel* stream = ch.Make();
  nested_->SetStreamSound(stream);
  EXPECT_FLOAT_EQ(stream->Volume, 0.2f);
  // Three on nested: withOwn, without and the stream; the onMain sound belongs to main.
  EXPECT_EQ(nested_->GetActiveSoundCount(), 3u);
}

TEST_F(SpriteSoundsTest, AnAncestorWithoutSoundsLeavesThePanAlone) {
  // main never got sound state in this test, so it does not scale the nested 0.6.
  nested_->SetPan(60);
  EXPECT_FLOAT_EQ(nested_->GetEffectivePan(), 0.6f);
}

TEST_F(SpriteSoundsTest, PauseAndStopReachDescendants) {
  Channels ch;
  TestSample sample;
  auto* res = new SoundResource(&sample);
  TestClient key;
  TestSoundChannel* top = ch.Make();
  TestSoundChannel* keyed = ch.Make();
  TestSoundChannel* ofRes = ch.Make();
  TestSoundChannel* other = ch.Make();
  main_->AddActiveSound(top, nullptr, nullptr);
  nested_->AddActiveSound(keyed, &key, nullptr);
  nested_->AddActiveSound(ofRes, nullptr, res);
  nested_->AddActiveSound(other, nullptr, nullptr);

  main_->PauseSounds(true);
  EXPECT_TRUE(top->Paused && keyed->Paused && ofRes->Paused && other->Paused);
  main_->PauseSounds(false);
  EXPECT_FALSE(keyed->Paused);

  // Stopping by key from main reaches into nested and takes only the keyed sound: nested drops
  // from three sounds to two, and main keeps its one.
  main_->StopActiveSounds(&key);
  EXPECT_FALSE(keyed->Playing);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 2u);
  EXPECT_EQ(main_->GetActiveSoundCount(), 1u);
  main_->StopActiveSoundsOf(res);
  EXPECT_FALSE(ofRes->Playing);
  // Stopping by resource also gives back the resource's playing instance.
  EXPECT_EQ(res->GetPlayingInstances(), 0);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 1u);
  EXPECT_TRUE(other->Playing);
  main_->StopAllSounds();
  EXPECT_EQ(main_->GetActiveSoundCount() + nested_->GetActiveSoundCount(), 0u);
  EXPECT_FALSE(top->Playing || other->Playing);
  res->Release();
}

TEST_F(SpriteSoundsTest, AKeyThatStopsEverythingWhenToldLeavesTheListSound) {
  Channels ch;
  TestClient key;
  key.stopAllOn = nested_;
  TestSoundChannel* a = ch.Make();
  TestSoundChannel* b = ch.Make();
  nested_->AddActiveSound(a, &key, nullptr);
  nested_->AddActiveSound(b, nullptr, nullptr);
  a->Playing = false;
  // a's key stops all sounds when told a ended, so the list empties during UpdateActiveSounds and
  // b stops as well.
  nested_->UpdateActiveSounds();
  EXPECT_EQ(key.completed, 1);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 0u);
  EXPECT_FALSE(b->Playing);
}

TEST_F(SpriteSoundsTest, ListenersAndTheStateGoWithTheSprite) {
  Channels ch;
  TestClient a, b, c;
  MovieDefImpl* otherDef = reinterpret_cast<MovieDefImpl*>(&c);  // only compared
  a.def = def_;
  b.def = otherDef;
  c.def = def_;
  nested_->AddSoundListener(&a);
  nested_->AddSoundListener(&b);
  nested_->AddSoundListener(&c);
  TestSoundChannel* keyed = ch.Make();
  nested_->AddActiveSound(keyed, &b, nullptr);
  // Removing b unkeys its sound: the lookup by b finds nothing, and the unkeyed lookup finds the
  // sound.
  nested_->RemoveSoundListener(&b);
  keyed->Position = 1.0f;
  EXPECT_FLOAT_EQ(nested_->GetSoundPosition(&b), 0.0f) << "the listener's sounds lost their key";
  EXPECT_FLOAT_EQ(nested_->GetSoundPosition(nullptr), 1.0f);
  nested_->AddSoundListener(&b);
  // A detached client's sound plays on but no longer reports to it: the client may be gone by
  // the time the sound ends.
  TestSoundChannel* ofA = ch.Make();
  nested_->AddActiveSound(ofA, &a, nullptr);
  // a and c belong to def_ and are detached; b's different definition keeps it listed.
  nested_->DetachSoundListenersOf(def_);
  EXPECT_EQ(a.detached + c.detached, 2);
  EXPECT_EQ(b.detached, 0);
  ofA->Playing = false;
  nested_->UpdateActiveSounds();
  // ofA lost its key when a was detached, so its end reports to nobody.
  EXPECT_EQ(a.completed, 0);

  // Removal frees the state: the stream stops, the remaining listener is detached, the sounds
  // stop.
  TestSoundChannel* stream = ch.Make();
  nested_->SetStreamSound(stream);
  // The extra reference keeps nested readable after main's display list lets go of it.
  nested_->AddRef();
  main_->RemoveDisplayObject(2, 4);
  ASSERT_EQ(main_->GetDisplayList().GetDisplayObjectAtDepth(2), nullptr);
  EXPECT_EQ(b.detached, 1);
  EXPECT_FALSE(stream->Playing);
  EXPECT_FALSE(keyed->Playing);
  EXPECT_EQ(nested_->GetActiveSoundCount(), 0u);
  // Volume reads 100 again because the state is gone, not just emptied.
  EXPECT_EQ(nested_->GetVolume(), 100);
  nested_->Release();
}

TEST_F(SpriteSoundsTest, AJumpOrAStopEndsTheStream) {
  Channels ch;
  TestSoundChannel* first = ch.Make();
  main_->SetStreamSound(first);
  main_->SetStreamSound(first);
  EXPECT_TRUE(first->Playing) << "the same stream again goes on";
  TestSoundChannel* second = ch.Make();
  main_->SetStreamSound(second);
  EXPECT_FALSE(first->Playing) << "a new stream stops the old one";
  // The jump and the stop below are driven through the sprite, not through SetStreamSound, and
  // each ends the current stream.
  main_->GotoFrame(3);
  EXPECT_FALSE(second->Playing);
  TestSoundChannel* third = ch.Make();
  main_->SetStreamSound(third);
  main_->SetPlayState(Sprite::State_Stopped);
  EXPECT_FALSE(third->Playing);
}

}  // namespace sprite_sounds_test
}  // namespace Calyxa::Orl
