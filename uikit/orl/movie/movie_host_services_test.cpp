/*
 * Exercises MovieImpl's host services on the ThreeFrameMovieTest fixture, reaching the movie
 * through movie_, its script root through support_ and its definition through def_. Tests build
 * small fakes (a filtering log state over a recording log, an instance service, a named callback
 * that counts its live copies, a keyboard listener and an input method), install them through the
 * movie's setters, drive them and check what the fakes recorded. Tests that install states with
 * SetState put nullptr back before dropping their own references.
 */
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/keyboard_state.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/host_string_cache.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/named_callbacks.h"
#include "uikit/orl/movie/platform_states.h"
#include "uikit/orl/movie/profile_stats.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace movie_host_services_test {

class MovieHostServicesTest : public Testing::ThreeFrameMovieTest {};

// A registration moves between objects with RetargetTopmostRegistration and leaves the movie with
// TakeTopmostRegistration, which hands it to the caller to release.
TEST_F(MovieHostServicesTest, TopmostRegistrationsAreTakenAndRetargeted) {
  AS3::MovieRoot* root = support_->root;
  auto* level = new Testing::RecordingObject(root);
  ASSERT_TRUE(movie_->AddLevel(1, level, nullptr));
  auto* item = new Testing::RecordingObject(root, level);
  ASSERT_TRUE(Render::AppendChildNode(level->GetRenderNode(), item->GetRenderNode()));
  auto* twin = new Testing::RecordingObject(root, level);
  movie_->AddTopmost(item);
  ASSERT_EQ(movie_->GetTopmostRegistrationCount(), 1u);

  // Taking from an object with no registration returns an empty record whose PathLength is -1.
  MovieImpl::TopmostRegistration none = movie_->TakeTopmostRegistration(twin);
  EXPECT_EQ(none.Object, nullptr);
  EXPECT_EQ(none.PathLength, -1);

  // A capture runs before the retarget so the registration has been through one.
  movie_->Capture(false);
  // Retargeting works only from an object that holds a registration.
  EXPECT_FALSE(movie_->RetargetTopmostRegistration(level, twin)) << "level has no registration";
  ASSERT_TRUE(movie_->RetargetTopmostRegistration(item, twin));
  EXPECT_EQ(movie_->TakeTopmostRegistration(item).Object, nullptr) << "the registration left the item";
  MovieImpl::TopmostRegistration taken = movie_->TakeTopmostRegistration(twin);
  EXPECT_EQ(taken.Object, twin);
  // The taken record still names the item's parent, both as render node and as display object.
  EXPECT_EQ(taken.FormerParent, level->PeekRenderNode());
  EXPECT_EQ(taken.FormerParentObject, level);
  EXPECT_EQ(taken.PathLength, -1) << "recomputed at the next capture";
  EXPECT_EQ(movie_->GetTopmostRegistrationCount(), 0u);
  // Releasing the record clears its object pointer.
  MovieImpl::ReleaseTopmostRegistration(&taken);
  EXPECT_EQ(taken.Object, nullptr);

  // The item still leaves the layer cleanly without its registration.
  movie_->RemoveTopmost(item);
  EXPECT_EQ(movie_->GetTopmostCount(), 0u);
  for (auto* o : {item, twin, level}) o->Release();
}

// Passes every script error but those whose format mentions "secret".
class FilteringLogState : public LogState {
 public:
  using LogState::LogState;
  // Returns true to let a message through; the va_list is the one LogScriptError was called with.
  bool FilterScriptError(const char* format, va_list args) override {
    // The filter reads the arguments of a format it knows.
    if (std::strcmp(format, "limit %d") == 0) lastLimit = va_arg(args, int);
    return std::strstr(format, "secret") == nullptr;
  }
  // Last value read from a "limit %d" message.
  int lastLimit = 0;
};

// Covers where LogScriptError sends a message with and without a log state, and that a filter's
// refusal stops it everywhere.
TEST_F(MovieHostServicesTest, ScriptErrorsPassTheLogFilter) {
  auto* movieLog = new Testing::RecordingLog;
  auto* globalLog = new Testing::RecordingLog;
  Log::SetGlobalLog(globalLog);

  // Without a log state of its own the movie writes to the state's log of its definition, or
  // the process-wide log; a movie log state with a filter decides alone.
  movie_->LogScriptError("plain %s", "one");
  // Counted after the first message, so the checks below hold whichever log that message reached.
  const size_t globalBefore = globalLog->messages.size();
  auto* state = new FilteringLogState(movieLog);
  movie_->SetState(State_Log, state);
  // Refused: the format contains "secret". Of these three messages only the second and third reach
  // movieLog.
  movie_->LogScriptError("the %s is secret", "key");
  movie_->LogScriptError("limit %d", 42);
  movie_->LogScriptError("label '%s' unknown", "intro");
  ASSERT_EQ(movieLog->messages.size(), 2u);
  EXPECT_EQ(movieLog->messages[0].text, "limit 42");
  EXPECT_EQ(movieLog->messages[0].id, int32_t(LogMessageId::ScriptError));
  EXPECT_EQ(movieLog->messages[1].text, "label 'intro' unknown");
  // The filter read 42 from the same arguments the message was formatted from.
  EXPECT_EQ(state->lastLimit, 42);
  EXPECT_EQ(globalLog->messages.size(), globalBefore) << "a refused message goes nowhere";

  // A log state without a log of its own writes to the process-wide log.
  auto* bare = new FilteringLogState(nullptr);
  movie_->SetState(State_Log, bare);
  movie_->LogScriptError("to %s", "global");
  // Refused by the filter, so the global log grows by one message only.
  movie_->LogScriptError("secret %s", "global");
  ASSERT_EQ(globalLog->messages.size(), globalBefore + 1);
  EXPECT_EQ(globalLog->messages.back().text, "to global");

  movie_->SetState(State_Log, nullptr);
  bare->Release();
  state->Release();
  Log::SetGlobalLog(nullptr);
  globalLog->Release();
  movieLog->Release();
}

// Fake service that records its calls; it reports itself active only when installed under
// State_InstanceServiceB, and reports only instance 3 as active.
class Service : public InstanceService {
 public:
  using InstanceService::InstanceService;
  void RegisterInstance(uint32_t instance) override { calls.push_back("register " + std::to_string(instance)); }
  bool IsAvailable() override { return true; }
  bool IsActive() override { return GetStateType() == State_InstanceServiceB; }
  bool IsInstanceActive(uint32_t instance) override { return instance == 3; }
  void SetInstanceValue(uint32_t instance, int32_t value) override {
    calls.push_back("set " + std::to_string(instance) + " " + std::to_string(value));
  }
  std::vector<std::string> calls;
};

// Each Service call names the kind to reach, and only a service installed under an
// instance-service kind answers.
TEST_F(MovieHostServicesTest, InstanceServicesAreReachedOnlyThroughTheirKinds) {
  EXPECT_FALSE(movie_->IsServiceAvailable(State_InstanceService));
  // With nothing installed, availability is false and registering does nothing.
  movie_->RegisterServiceInstance(State_InstanceService, 1);  // nothing installed: nothing happens

  auto* a = new Service(State_InstanceService);
  auto* b = new Service(State_InstanceServiceB);
  movie_->SetState(State_InstanceService, a);
  movie_->SetState(State_InstanceServiceB, b);
  // A service installed under another kind is never called through this form.
  auto* wrongKind = new Service(State_VirtualKeyboard);
  movie_->SetState(State_VirtualKeyboard, wrongKind);

  movie_->RegisterServiceInstance(State_InstanceService, 3);
  movie_->SetServiceInstanceValue(State_InstanceServiceB, 3, -5);
  EXPECT_TRUE(movie_->IsServiceAvailable(State_InstanceService));
  // a sits under State_InstanceService, so its IsActive answers false.
  EXPECT_FALSE(movie_->IsServiceActive(State_InstanceService));
  EXPECT_TRUE(movie_->IsServiceActive(State_InstanceServiceB));
  EXPECT_TRUE(movie_->IsServiceInstanceActive(State_InstanceServiceB, 3));
  EXPECT_FALSE(movie_->IsServiceInstanceActive(State_InstanceServiceB, 4));
  // wrongKind is a Service object, but the movie does not reach it through the kind it was
  // installed under.
  EXPECT_FALSE(movie_->IsServiceAvailable(State_VirtualKeyboard));
  movie_->RegisterServiceInstance(State_VirtualKeyboard, 9);
  EXPECT_EQ(a->calls, std::vector<std::string>{"register 3"});
  EXPECT_EQ(b->calls, std::vector<std::string>{"set 3 -5"});
  EXPECT_TRUE(wrongKind->calls.empty());

  for (StateType t : {State_InstanceService, State_InstanceServiceB, State_VirtualKeyboard}) {
    movie_->SetState(t, nullptr);
  }
  for (Service* s : {a, b, wrongKind}) s->Release();
}

// Named callback record that raises *alive on creation and lowers it on destruction, so the test
// can count live records.
class Callback : public NamedCallback {
 public:
  Callback(const void* target, int data, int* alive) : NamedCallback(target), data(data), alive(alive) { ++*alive; }
  // Called on the kept record when a second one for the same target is added; it takes the newer
  // record's data.
  void TakeOver(NamedCallback* newer) override { data = static_cast<Callback*>(newer)->data; }
  int data;
  int* alive;

 protected:
  ~Callback() override { --*alive; }
};

// Adding a record for a target already listed under a key keeps the old record in place with the
// new data.
TEST_F(MovieHostServicesTest, NamedCallbacksKeepOneRecordPerTarget) {
  ASStringManager* strings = support_->root->GetStringManager();
  ASStringNode* click = strings->CreateString("click");
  ASStringNode* key = strings->CreateString("key");
  int alive = 0;
  int a = 0, b = 0, c = 0;
  ASSERT_TRUE(movie_->AddNamedCallback(click, new Callback(&a, 1, &alive)));
  ASSERT_TRUE(movie_->AddNamedCallback(click, new Callback(&b, 2, &alive)));
  ASSERT_TRUE(movie_->AddNamedCallback(click, new Callback(&c, 3, &alive)));
  ASSERT_TRUE(movie_->AddNamedCallback(click, new Callback(&b, 20, &alive)));
  ASSERT_TRUE(movie_->AddNamedCallback(key, new Callback(&a, 4, &alive)));
  // A null key is refused and its record released.
  EXPECT_FALSE(movie_->AddNamedCallback(nullptr, new Callback(&a, 5, &alive)));
  EXPECT_EQ(alive, 4) << "the newer record for b and the keyless one went";

  // The first record stays first; later ones go in right after it.
  std::vector<int> order;
  for (NamedCallback* r = movie_->GetNamedCallbacks(click); r; r = r->GetNext()) {
    order.push_back(static_cast<Callback*>(r)->data);
  }
  // Trace: a(1) alone; b(2) goes after it: 1,2; c(3) goes after the first: 1,3,2; b(20) lands on
  // b's record, which takes data 20: 1,3,20. Six records were made, the second b and the keyless
  // one went, leaving alive at 4.
  EXPECT_EQ(order, (std::vector<int>{1, 3, 20}));
  EXPECT_EQ(static_cast<Callback*>(movie_->GetNamedCallbacks(key))->data, 4);
  EXPECT_EQ(movie_->GetNamedCallbacks(strings->CreateString("none")), nullptr);

  // movie_ is nulled so the fixture's teardown does not release it again.
  movie_->Release();
  movie_ = nullptr;
  EXPECT_EQ(alive, 0) << "the movie's teardown deletes every record";
}

// The cache holds a reference to each kept node, so the text it returns stays valid until Clear or
// a restart.
TEST_F(MovieHostServicesTest, HostStringsLiveUntilTheCacheIsCleared) {
  HostStringCache* cache = movie_->GetHostStringCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(movie_->GetHostStringCache(), cache);
  ASStringManager* strings = support_->root->GetStringManager();
  ASStringNode* node = strings->CreateString("kept text");
  node->AddRef();
  const char* text = cache->Keep(node);
  node->Release();  // the cache's reference keeps it
  EXPECT_STREQ(text, "kept text");
  // A null node yields an empty string and is not counted.
  EXPECT_STREQ(cache->Keep(nullptr), "");
  EXPECT_EQ(cache->GetCount(), 1u);
  cache->Clear();
  EXPECT_EQ(cache->GetCount(), 0u);

  // A restart frees the cache with what it holds; the next request makes a new one.
  cache->Keep(strings->CreateString("until restart"));
  // The restart frees the cache holding "until restart"; the getter then builds an empty one.
  movie_->Restart(false);
  ASSERT_NE(movie_->GetHostStringCache(), nullptr);
  EXPECT_EQ(movie_->GetHostStringCache()->GetCount(), 0u);
}

// The text allocator comes from the script root and is the one its heap limit uses; the drawable
// image context is made once and counts toward display readiness.
TEST_F(MovieHostServicesTest, SharedServicesAreMadeOnce) {
  TextAllocator* allocator = movie_->GetTextAllocator();
  ASSERT_NE(allocator, nullptr);
  EXPECT_EQ(movie_->GetTextAllocator(), allocator);
  EXPECT_EQ(support_->root->GetHeapLimit().GetTextCache(), allocator) << "the script heap's collections see it";

  EXPECT_TRUE(movie_->IsDisplayReady());
  Render::DrawableImageContext* images = movie_->GetDrawableImageContext();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(movie_->GetDrawableImageContext(), images);
  EXPECT_TRUE(movie_->IsDisplayReady());
  // Shutting down the drawable images' own context alone makes the display not ready.
  images->GetOwnContext()->Shutdown(false);
  EXPECT_FALSE(movie_->IsDisplayReady()) << "the drawable images' context counts too";

  // The option value is passed straight to the render context's options.
  movie_->SetRenderContextOption(0x4);
  EXPECT_EQ(movie_->GetRenderContext()->GetOptions(), 0x4u);
}

// Listener that counts key-down events.
class OwnerProbe : public KeyboardListener {
 public:
  void OnKeyDown(const KeyEvent&) override { ++downs; }
  void OnKeyUp(const KeyEvent&) override {}
  int downs = 0;
};

TEST_F(MovieHostServicesTest, ScriptBindingAndKeyboardOwner) {
  OwnerProbe owner;
  movie_->SetKeyboardStatesOwner(&owner);
  const KeyEvent down{KeyEvent::KeyDown, 65, 'A', 0};
  // Each of the kKeyboardCount keyboard states forwards to the owner, so downs equals that count.
  for (uint32_t i = 0; i < MovieImpl::kKeyboardCount; ++i) movie_->GetKeyboardState(i)->NotifyListener(down);
  EXPECT_EQ(owner.downs, int(MovieImpl::kKeyboardCount));
  movie_->SetKeyboardStatesOwner(nullptr);
  // With the owner cleared, a key-down reaches nobody.
  movie_->GetKeyboardState(0)->NotifyListener(down);
  EXPECT_EQ(owner.downs, int(MovieImpl::kKeyboardCount));

  int target = 0, scriptOwner = 0;
  // The binding stores target, owner and value as given; passing nulls clears it.
  movie_->SetBinding(&target, &scriptOwner, 7);
  EXPECT_EQ(movie_->GetBinding().Target, &target);
  EXPECT_EQ(movie_->GetBinding().Owner, &scriptOwner);
  EXPECT_EQ(movie_->GetBinding().Value, 7);
  movie_->SetBinding(nullptr, nullptr, 0);
  EXPECT_EQ(movie_->GetBinding().Target, nullptr);
}

TEST_F(MovieHostServicesTest, AnImageBecomesAOneFrameMovie) {
  // A null image yields no definition.
  EXPECT_EQ(movie_->CreateImageMovieDef(nullptr, 1, "pic.png", nullptr), nullptr);
  // A 2 by 2 RGBA image is enough to build a definition.
  Render::RawImage* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {2, 2}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  MovieDefImpl* shown = movie_->CreateImageMovieDef(image, 1, "pic.png", nullptr);
  ASSERT_NE(shown, nullptr);
  MovieDataDef* data = shown->GetDataDef();
  EXPECT_EQ(data->GetFrameCount(), 1u);
  ResourceHandle handle;
  // Resource handle 0 holds the image resource with the image and use given at creation; handle 1
  // is the shape that shows it.
  ASSERT_TRUE(data->GetResourceHandle(0, &handle));
  auto* resource = static_cast<ImageResource*>(handle.GetResource());
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetImage(), image);
  EXPECT_EQ(resource->GetUse(), 1u);
  EXPECT_TRUE(data->GetResourceHandle(1, &handle)) << "the shape that shows it";
  // The handle's reference goes before the definition and image are released.
  handle.Clear();
  shown->Release();
  image->Release();
}

TEST_F(MovieHostServicesTest, LevelZeroNamesTheStatistics) {
  ProfileStats* stats = movie_->GetProfileStats();
  ASSERT_NE(stats, nullptr);
  const std::string url = def_->GetFileURL();
  // The expected name is the URL after its last slash or backslash, so "assets/menu" gives "menu"
  // and a URL with neither is used whole.
  const size_t slash = url.find_last_of("/\\");
  EXPECT_STREQ(stats->GetMovieName().ToCStr(), url.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  EXPECT_FLOAT_EQ(stats->GetMovieInfo().FrameRate, def_->GetFrameRate());
}

// Input method fake that records composition ends and input toggles, and takes a mouse press only
// when buttons equals 1.
class TestInputMethod : public InputMethodState {
 public:
  std::vector<std::string> calls;

 protected:
  void OnEndComposition() override { calls.push_back("end"); }
  void OnInputEnabledChanged(bool enabled) override { calls.push_back(enabled ? "on" : "off"); }
  bool TakesMousePress(MovieImpl*, uint32_t buttons) override { return buttons == 1; }
};

// Composition ends only on a taken press on the composition field itself.
TEST_F(MovieHostServicesTest, InputMethodCompositionEndsOnAPressOfItsField) {
  auto* ime = new TestInputMethod;
  AS3::MovieRoot* root = support_->root;
  auto* field = new Testing::RecordingObject(root);
  auto* other = new Testing::RecordingObject(root);
  ime->BeginComposition(field);
  // Button 1 on another object: the composition stays.
  ime->OnMousePress(movie_, 1, other);
  // Button 2 on the field: the press is not taken, so the composition stays.
  ime->OnMousePress(movie_, 2, field);
  EXPECT_EQ(ime->GetCompositionField(), field) << "another object, or a press the manager does not take";
  ime->OnMousePress(movie_, 1, field);
  EXPECT_EQ(ime->GetCompositionField(), nullptr);
  // Notifications come only on a change: true while already on, then false, false again, then
  // true, give "off" and "on" once each after "end".
  ime->SetInputEnabled(true);  // already on
  ime->SetInputEnabled(false);
  ime->SetInputEnabled(false);
  ime->SetInputEnabled(true);
  EXPECT_EQ(ime->calls, (std::vector<std::string>{"end", "off", "on"}));
  // A manager that goes while composing lets its field go.
  ime->BeginComposition(other);
  ime->Release();
  field->Release();
  other->Release();
}

}  // namespace movie_host_services_test
}  // namespace Calyxa::Orl
