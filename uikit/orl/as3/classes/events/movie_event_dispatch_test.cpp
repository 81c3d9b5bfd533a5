// The movie layer's records as script events: a chain A > B > C of movie-layer objects bound to
// flash.display.Sprite instances, records built here and the movie's mouse states set by hand;
// listeners are C++ code that writes down what reached them.

#include "uikit/kernel/render_matrix.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/orl/extension_events.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/mouse_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

#ifdef VISTREL_PYTHON3
// Path to a Python 3 interpreter, set at build time. When it is null, the NumPy comparison test
// skips.
const char* const kPython = VISTREL_PYTHON3;
#else
const char* const kPython = nullptr;
#endif

// Each test starts with a fresh chain A > B > C of Sprite-bound objects, built in SetUp.
class MovieEventTest : public EventsTest {
 protected:
  // Parents are made before children, because NewSprite hangs each object under an existing
  // parent.
  void SetUp() override {
    EventsTest::SetUp();
    a = NewSprite(nullptr);
    b = NewSprite(a);
    c = NewSprite(b);
  }

  // A movie-layer object under `parent` bound to a new Sprite instance (no constructor runs: the
  // instance takes the object as the movie's placements give it one).
  TestDisplayObject* NewSprite(DisplayObject* parent) {
    auto* object = new (GlobalHeap) TestDisplayObject(root, parent);
    displays.push_back(object);
    Value made;
    // Made through the class's instance traits without running a constructor.
    vm->GetClassTraitsForType(kSpriteType)->GetInstanceTraits()->MakeInstance(made);
    DisplayObjectInstance* instance = AsDisplayObjectInstance(made);
    EXPECT_NE(instance, nullptr);
    // The binding is set both ways. The instance knows its object, and the object's part knows its
    // instance, so DispatcherOf and InstanceOf can go either way.
    instance->SetDisplayObject(object, true);
    object->Part().instance = instance;
    // Kept in held so the fixture holds a reference to the instance for the whole test.
    held.push_back(made);
    return object;
  }
  static EventDispatcherInstance* Script(DisplayObject* object) { return DispatcherOf(object); }

  // Writes "<name>:<phase>" for every call of the listener.
  void Listen(DisplayObject* object, const char* type, bool capture, const std::string& name) {
    // The phase number follows the trails below: 1 for capture, 2 at the target and 3 while
    // bubbling. The listener also keeps the event so a case can inspect it.
    Script(object)->AddEventListener(Type(type), Function([this, name](EventInstance* e) {
      trail.push_back(name + ":" + std::to_string(e->GetEventPhase()));
      last.SetPtr(e);
    }), capture, 0, false);
  }
  // Keeps the last event a listener saw.
  void Keep(DisplayObject* object, const char* type) {
    Script(object)->AddEventListener(Type(type), Function([this](EventInstance* e) { last.SetPtr(e); }), false, 0, false);
  }
  // Only the id and mouse index are set; every other record field keeps its default.
  static EventId Record(uint32_t id, uint8_t mouse = 0) {
    EventId record;
    record.Id = id;
    record.Controller = mouse;
    return record;
  }
  // Dereferences without a check, so callers pass only indexes below kMaxMice.
  MouseState& Mouse(unsigned index) { return *movie->GetMouse(index); }

  void TearDown() override {
    last.Reset();
    // Every mouse state is reset, since tests set positions, buttons and targets by hand.
    for (unsigned i = 0; i < MovieImpl::kMaxMice; ++i) movie->GetMouse(i)->Clear();
    EventsTest::TearDown();
  }

  TestDisplayObject* a = nullptr;
  TestDisplayObject* b = nullptr;
  TestDisplayObject* c = nullptr;
  std::vector<std::string> trail;
  GcPtr<EventInstance> last;
};

TEST_F(MovieEventTest, RecordsReachTheListenersTheirKindOfDispatchNames) {
  struct Case {
    uint32_t id;
    const char* type;
    std::vector<std::string> trail;
  } cases[] = {
      // A roll never bubbles, but the ancestors' capture listeners hear it.
      {EventId::Event_RollOver, "rollOver", {"A capture:1", "B capture:1", "C:2"}},
      {EventId::Event_RollOut, "rollOut", {"A capture:1", "B capture:1", "C:2"}},
      {EventId::Event_Click, "click", {"A capture:1", "B capture:1", "C:2", "B:3", "A:3"}},
      // Frame and stage events: the object's own listeners, at the target.
      {EventId::Event_EnterFrame, "enterFrame", {"C:2"}},
      {EventId::Event_Activate, "activate", {"C:2"}},
      {EventId::Event_Render, "render", {"C:2"}},
  };
  // Each case listens to a different type, so listeners added by earlier cases never join a later
  // trail.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.type);
    trail.clear();
    // A and B each get a capture and a bubbling listener; C gets only one at the target. The trail
    // then shows which phases each kind reaches.
    for (auto [object, name] : {std::pair{a, "A"}, {b, "B"}}) {
      Listen(object, row.type, true, std::string(name) + " capture");
      Listen(object, row.type, false, name);
    }
    Listen(c, row.type, false, "C");
    EXPECT_TRUE(Script(c)->DispatchMovieEvent(Record(row.id), c));
    EXPECT_EQ(trail, row.trail);
  }
  // An id outside the table: nothing made, nothing heard, true.
  trail.clear();
  Listen(c, "keyFocusChange", false, "C");
  // This id has no row in the dispatcher's table, so it must come back true with no listener
  // called.
  EXPECT_TRUE(Script(c)->DispatchMovieEvent(Record(0x1000099), c));
  EXPECT_TRUE(trail.empty());
}

TEST_F(MovieEventTest, MouseOverAndOutNameTheObjectUnderTheMouse) {
  TestDisplayObject* other = NewSprite(a);
  Keep(c, "mouseOver");
  Keep(c, "mouseOut");
  Keep(c, "mouseMove");
  // Mouse 1 is pointed at a sibling of C, so mouseOver has a related object other than C itself.
  Mouse(1).SetTarget(other);
  Mouse(1).Buttons = 0x6;
  Mouse(1).PreviousButtons = 0x5;
  Script(c)->DispatchMovieEvent(Record(EventId::Event_MouseOver, 1), c);
  auto* over = dynamic_cast<MouseEventInstance*>(last.Get());
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->RelatedObject.Get(), DisplayObjectInstance::InstanceOf(other));
  EXPECT_TRUE(over->Bubbles());
  // 0x5 is PreviousButtons. The later move must report the current 0x6.
  EXPECT_EQ(over->Buttons, 0x5u);  // the crossing's mask
  // The object itself is never its own related object.
  Mouse(1).SetTarget(c);
  Script(c)->DispatchMovieEvent(Record(EventId::Event_MouseOut, 1), c);
  auto* out = dynamic_cast<MouseEventInstance*>(last.Get());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->RelatedObject.Get(), nullptr);
  Script(c)->DispatchMovieEvent(Record(EventId::Event_MouseMove, 1), c);
  EXPECT_EQ(static_cast<MouseEventInstance*>(last.Get())->Buttons, 0x6u);
  // A mouse index outside the six: no position, no buttons, no related object.
  Mouse(1).SetTarget(other);
  // Index 6 lies past the six mouse states. 200 is -56 as a signed byte. Neither yields a state,
  // so the event keeps its zero fields.
  for (uint8_t index : {uint8_t(6), uint8_t(200)}) {
    Script(c)->DispatchMovieEvent(Record(EventId::Event_MouseOver, index), c);
    auto* far = static_cast<MouseEventInstance*>(last.Get());
    EXPECT_EQ(far->RelatedObject.Get(), nullptr);
    EXPECT_EQ(far->LocalX, 0);
    EXPECT_EQ(far->Buttons, 0u);
  }
}

TEST_F(MovieEventTest, ModifiersWheelAndTheExtensionsSwitch) {
  Keep(c, "mouseWheel");
  EventId record = Record(EventId::Event_MouseWheel, 2);
  // 0x07 sets Shift, Ctrl and Alt together.
  record.Modifiers = 0x07;
  record.WheelDelta = -3;
  record.Button = 1;
  record.MiceOver = 4;
  Script(c)->DispatchMovieEvent(record, c);
  auto* plain = dynamic_cast<MouseEventInstance*>(last.Get());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<MouseEventExInstance*>(plain), nullptr);
  EXPECT_EQ(plain->Delta, -3);
  EXPECT_TRUE(plain->AltKey && plain->CtrlKey && plain->ShiftKey);
  // Extensions are on for just this dispatch, so the Ex class is made once. They are switched off
  // again so later steps get plain classes.
  vm->SetExtensionsEnabled(true);
  Script(c)->DispatchMovieEvent(record, c);
  vm->SetExtensionsEnabled(false);
  auto* ex = dynamic_cast<MouseEventExInstance*>(last.Get());
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->MouseIdx, 2u);
  EXPECT_EQ(ex->NestingIdx, 4u);
  EXPECT_EQ(ex->ButtonIdx, 1u);
  // A copy keeps the whole mask and the extension's fields.
  ex->Buttons = 0xF6;
  GcPtr<EventInstance> copy;
  ASSERT_TRUE(ex->Clone(copy));
  auto* exCopy = dynamic_cast<MouseEventExInstance*>(copy.Get());
  ASSERT_NE(exCopy, nullptr);
  EXPECT_EQ(exCopy->Buttons, 0xF6u);
  EXPECT_EQ(exCopy->MouseIdx, 2u);
}

TEST_F(MovieEventTest, KeyRecordsGetTheirCharacterFromTheKeyWhenTheyHaveNone) {
  Keep(c, "keyDown");
  struct Row {
    uint32_t key;
    uint8_t modifiers;
    uint32_t ascii;
    uint32_t want;
  } rows[] = {
      {65, 0x00, 0, 'a'}, {65, 0x01, 0, 'A'}, {65, 0x08, 0, 'A'}, {65, 0x09, 0, 'a'},
      {49, 0x01, 0, '!'}, {49, 0x08, 0, '1'}, {186, 0x01, 0, ':'}, {65, 0x00, 'q', 'q'},
  };
  for (const Row& row : rows) {
    EventId record = Record(EventId::Event_KeyDown, 3);
    record.KeyCode = row.key;
    record.Modifiers = row.modifiers;
    record.AsciiCode = row.ascii;
    record.WideChar = 0x141;
    Script(c)->DispatchMovieEvent(record, c);
    auto* key = dynamic_cast<KeyboardEventInstance*>(last.Get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->CharCode, row.want) << row.key << " " << int(row.modifiers);
    // Every key record here has a location of 0, since the dispatcher stores 0 and no modifier in
    // these rows has the right-side bit.
    EXPECT_EQ(key->GetKeyLocation(), 0u);
    EXPECT_EQ(key->KeyboardIndex, 3u);
    EXPECT_TRUE(key->Bubbles());
  }
  // The right-side bit decides a derived location.
  auto* key = static_cast<KeyboardEventInstance*>(last.Get());
  key->Modifiers = KeyboardEventInstance::Mod_Control | KeyboardEventInstance::Mod_Right;
  // 4294967295 stored as int32 is -1. The check shows GetKeyLocation answering 2 from Mod_Right
  // and writing 2 back to the field.
  key->KeyLocation = int32_t(4294967295u);
  EXPECT_EQ(key->GetKeyLocation(), 2u);
  EXPECT_EQ(key->KeyLocation, 2);
}

TEST_F(MovieEventTest, AThrowingListenerFlagsTheObjectAndStopsTheDispatch) {
  for (uint32_t id : {uint32_t(EventId::Event_Click), uint32_t(EventId::Event_EnterFrame)}) {
    SCOPED_TRACE(id);
    // The flag is cleared first, so each id must set it anew.
    c->SetFlags2(DisplayObject::Flag2_ListenerFailed, false);
    const char* type = id == EventId::Event_Click ? "click" : "enterFrame";
    Script(c)->AddEventListener(Type(type), Function([this](EventInstance*) { vm->ThrowTypeError(VM::Error(*vm, 1009)); }),
                                false, 0, false);
    // A TypeError from the listener leaves the dispatch returning true, with no exception pending
    // and the listener-failed flag set on C.
    EXPECT_TRUE(Script(c)->DispatchMovieEvent(Record(id), c));
    EXPECT_FALSE(vm->IsExceptionPending());
    EXPECT_TRUE(c->GetFlags2() & DisplayObject::Flag2_ListenerFailed);
  }
}

TEST_F(MovieEventTest, DeviceRecordsCarryTheirValues) {
  Keep(c, "update");
  Keep(c, "status");
  Keep(c, "gamePadAnalogChange");
  DeviceValues values;
  // Numbers run 1.5, 3, ... 12, so each index maps to a distinct value.
  for (int i = 0; i < 8; ++i) values.Numbers[i] = 1.5 * (i + 1);
  values.Texts[0] = "Sensor.on";
  values.Texts[1] = "status";
  values.Code = 7;
  values.X = 0.5f;
  values.Y = -0.25f;
  EventId record = Record(EventId::Event_AccelerometerUpdate, 1);
  record.Device = &values;
  Script(c)->DispatchMovieEvent(record, c);
  auto* accel = dynamic_cast<AccelerometerEventInstance*>(last.Get());
  ASSERT_NE(accel, nullptr);
  // Numbers[0] (1.5) lands in Values[3], and Numbers[1] (3.0) in Values[0].
  EXPECT_EQ(accel->Values[3], 1.5);  // the timestamp comes first in the record
  EXPECT_EQ(accel->Values[0], 3.0);
  EXPECT_EQ(accel->Values[2], 6.0);
  record.Id = EventId::Event_GeolocationUpdate;
  Script(c)->DispatchMovieEvent(record, c);
  auto* location = dynamic_cast<GeolocationEventInstance*>(last.Get());
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->Values[7], 12.0);
  record.Id = EventId::Event_Status;
  Script(c)->DispatchMovieEvent(record, c);
  auto* status = dynamic_cast<StatusEventInstance*>(last.Get());
  ASSERT_NE(status, nullptr);
  EXPECT_STREQ(status->Code.ToCStr(), "Sensor.on");
  EXPECT_STREQ(status->Level.ToCStr(), "status");
  record.Id = EventId::Event_GamePadAnalogChange;
  Script(c)->DispatchMovieEvent(record, c);
  auto* pad = dynamic_cast<GamePadAnalogEventInstance*>(last.Get());
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->Code, 7u);
  EXPECT_EQ(pad->ControllerIdx, 1u);
  EXPECT_EQ(pad->XValue, 0.5);
  // A device record without its values reads zeros.
  record.Device = nullptr;
  record.Id = EventId::Event_AccelerometerUpdate;
  Script(c)->DispatchMovieEvent(record, c);
  // With no values attached, the record reads the dispatcher's defaults, and the test expects 0.0.
  EXPECT_EQ(static_cast<AccelerometerEventInstance*>(last.Get())->Values[3], 0.0);
}

TEST_F(MovieEventTest, StagePositionFollowsTheTargetsWorldMatrix) {
  // Scaled by 2 and moved by 100 pixels: local x 5 is stage x 110.
  Render::Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = m.M[1][1] = 2;
  // 2000 twips is 100 pixels at 20 twips per pixel.
  m.M[0][3] = 2000;
  c->SetMatrix(m);
  Keep(c, "click");
  // Stage x 2200 twips is 110 pixels. Local x is (2200 - 2000) / 2 = 100 twips. Stage y 40 twips
  // is 2 pixels.
  Mouse(0).X = 2200;
  Mouse(0).Y = 40;
  Script(c)->DispatchMovieEvent(Record(EventId::Event_Click), c);
  auto* click = dynamic_cast<MouseEventInstance*>(last.Get());
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->LocalX, 100.0);  // twips: 5 pixels
  EXPECT_EQ(click->GetStageX(), 110.0);
  EXPECT_EQ(click->GetStageY(), 2.0);
  // A target that is no display object has no positions.
  click->SetTarget(NewDispatcher());
  EXPECT_EQ(click->GetStageX(), 0.0);
  click->SetTarget(nullptr);
  EXPECT_EQ(click->GetStageY(), 0.0);
}

TEST_F(MovieEventTest, LocalPositionsAgreeWithNumpysInverseMapping) {
  if (!kPython) GTEST_SKIP() << "Debian's python3 is missing";
  Keep(c, "mouseDown");
  // A fixed seed makes the 200 matrices the same on every run.
  std::mt19937 random(1193);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::ostringstream input;
  input.precision(9);
  struct Sample {
    double x, y, stageX, stageY;
  };
  std::vector<Sample> got;
  for (int i = 0; i < 200; ++i) {
    // Scales lie in [0.5, 2] and skew in [-0.5, 0.5]. The determinant scaleX * scaleY * cos(skew)
    // therefore stays above about 0.2, so every matrix is invertible.
    const float scaleX = 0.5f + 1.5f * std::fabs(unit(random)), scaleY = 0.5f + 1.5f * std::fabs(unit(random));
    const float angle = 3.14159f * unit(random), skew = 0.5f * unit(random);
    Render::Matrix2x4 m;
    m.M[0][0] = scaleX * std::cos(angle);
    m.M[0][1] = -scaleY * std::sin(angle + skew);
    m.M[1][0] = scaleX * std::sin(angle);
    m.M[1][1] = scaleY * std::cos(angle + skew);
    m.M[0][2] = m.M[1][2] = 0;
    m.M[0][3] = 4000 * unit(random);
    m.M[1][3] = 4000 * unit(random);
    c->SetMatrix(m);
    Mouse(0).X = 8000 * unit(random);
    Mouse(0).Y = 8000 * unit(random);
    Script(c)->DispatchMovieEvent(Record(EventId::Event_MouseDown), c);
    auto* down = dynamic_cast<MouseEventInstance*>(last.Get());
    ASSERT_NE(down, nullptr);
    got.push_back({down->LocalX, down->LocalY, down->GetStageX(), down->GetStageY()});
    // One line per sample: the four linear terms, the two offsets and the mouse point, in the
    // order the script reads them.
    input << m.M[0][0] << ' ' << m.M[0][1] << ' ' << m.M[1][0] << ' ' << m.M[1][1] << ' ' << m.M[0][3] << ' ' << m.M[1][3]
          << ' ' << Mouse(0).X << ' ' << Mouse(0).Y << '\n';
    // The stage point reads back through the forward matrix (single precision).
    EXPECT_NEAR(got.back().stageX, Mouse(0).X * 0.05, 1e-3) << i;
    EXPECT_NEAR(got.back().stageY, Mouse(0).Y * 0.05, 1e-3) << i;
  }
  Calyxa::Testing::TestFolder folder("calyxa_local_points");
  const std::string in = folder.PathOf("points.txt");
  std::ofstream(in) << input.str();
  const std::string command = std::string(kPython) + " " + VISTREL_TESTDATA_DIR + "/local_points.py < " + in;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  size_t i = 0;
  double ex = 0, ey = 0;
  while (std::fscanf(pipe, "%lf %lf", &ex, &ey) == 2 && i < got.size()) {
    // The tolerance is relative, with a floor of 1, so large coordinates are not held to an
    // absolute 1e-6.
    const double scale = std::max({std::fabs(ex), std::fabs(ey), 1.0});
    EXPECT_NEAR(got[i].x, ex, 1e-6 * scale) << i;
    EXPECT_NEAR(got[i].y, ey, 1e-6 * scale) << i;
    ++i;
  }
  pclose(pipe);
  // Fails if the script printed fewer pairs than samples taken.
  EXPECT_EQ(i, got.size());
}

TEST_F(MovieEventTest, FactoriesMakeTheirClassesForTheRuntime) {
  GcPtr<EventInstance> io = Script(c)->CreateIOErrorEvent("Error #2032");
  auto* ioError = dynamic_cast<IOErrorEventInstance*>(io.Get());
  ASSERT_NE(ioError, nullptr);
  EXPECT_STREQ(ioError->GetType()->text, "ioError");
  EXPECT_STREQ(ioError->IOText.ToCStr(), "Error #2032");
  EXPECT_STREQ(ioError->GetText()->text, "Error #2032");
  // The factory leaves ErrorId at 0 and makes the event neither bubbling nor cancelable.
  EXPECT_EQ(ioError->ErrorId, 0);
  EXPECT_FALSE(ioError->Bubbles() || ioError->IsCancelable());

  GcPtr<EventInstance> progress = Script(c)->CreateProgressEvent(Type("progress"));
  ASSERT_NE(dynamic_cast<ProgressEventInstance*>(progress.Get()), nullptr);

  GcPtr<EventInstance> plain = CreateEventInstance(*vm, Type("change"), true, true);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->Bubbles() && plain->IsCancelable());

  Object* related = Script(a);
  // Per the checks below, the arguments give the related object, controller 2, bubbling and key
  // code 9. With extensions off, the plain FocusEvent class is made.
  GcPtr<EventInstance> focus = CreateFocusEvent(*vm, Type("focusIn"), related, 2, true, 9);
  auto* focusEvent = dynamic_cast<FocusEventInstance*>(focus.Get());
  ASSERT_NE(focusEvent, nullptr);
  EXPECT_EQ(dynamic_cast<FocusEventExInstance*>(focusEvent), nullptr);
  EXPECT_EQ(focusEvent->RelatedObject.Get(), related);
  EXPECT_TRUE(focusEvent->Bubbles());
  EXPECT_EQ(focusEvent->KeyCode, 9u);
  vm->SetExtensionsEnabled(true);
  // Extensions are on only for this call, so the Ex class carries controller index 2.
  GcPtr<EventInstance> focusEx = CreateFocusEvent(*vm, Type("focusIn"), nullptr, 2, false, 0);
  vm->SetExtensionsEnabled(false);
  auto* ex = dynamic_cast<FocusEventExInstance*>(focusEx.Get());
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->ControllerIdx, 2u);

  // A cursor event is cancelable and does not bubble. It carries the cursor name and mouse index
  // 3.
  GcPtr<EventInstance> cursor = CreateMouseCursorEvent(*vm, "hand", 3);
  auto* cursorEvent = dynamic_cast<MouseCursorEventInstance*>(cursor.Get());
  ASSERT_NE(cursorEvent, nullptr);
  EXPECT_STREQ(cursorEvent->Cursor.ToCStr(), "hand");
  EXPECT_EQ(cursorEvent->MouseIdx, 3u);
  EXPECT_TRUE(cursorEvent->IsCancelable());
  EXPECT_FALSE(cursorEvent->Bubbles());
  EXPECT_FALSE(vm->IsExceptionPending());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
