// Accelerometer and Geolocation on a movie's machine: ids from one counter per class, the host's
// service asked only when installed, intervals as signed 32-bit integers.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/media/sensor_classes.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/platform_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Records register, unregister and interval calls as strings in the order they arrive, and reports
// every query as available and active.
class RecordingService : public InstanceService {
 public:
  explicit RecordingService(StateType type) : InstanceService(type) {}
  void RegisterInstance(uint32_t instance) override { calls.push_back("created " + std::to_string(instance)); }
  void UnregisterInstance(uint32_t instance) override { calls.push_back("destroyed " + std::to_string(instance)); }
  bool IsAvailable() override { return true; }
  bool IsActive() override { return true; }
  bool IsInstanceActive(uint32_t) override { return true; }
  void SetInstanceValue(uint32_t instance, int32_t value) override {
    calls.push_back("interval " + std::to_string(instance) + " " + std::to_string(value));
  }
  std::vector<std::string> calls;
};

// keep holds every constructed sensor value until TearDown empties it.
class SensorClassesTest : public EventsTest {
 protected:
  void TearDown() override {
    keep.clear();
    EventsTest::TearDown();
  }
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString(name), nullptr); }
  // Assumes the class exists. It answers null when the built object is not a SensorInstance.
  SensorInstance* Make(const char* name) {
    Value made;
    ClassOf(name)->Construct(made, 0, nullptr);
    keep.push_back(made);
    return dynamic_cast<SensorInstance*>(made.GetObject());
  }
  bool Supported(const char* name) {
    Value v;
    ClassOf(name)->GetProperty(Public("isSupported"), v);
    return v.ToBoolean();
  }
  std::vector<Value> keep;
};

TEST_F(SensorClassesTest, IdsCountPerClassAndTheServiceIsOptional) {
  // Runs before any service is installed.
  for (const char* name : {"flash.sensors.Geolocation", "flash.sensors.Accelerometer"}) {
    SensorInstance* a = Make(name);
    SensorInstance* b = Make(name);
    SensorInstance* c = Make(name);
    ASSERT_TRUE(a && b && c) << name;
    // Counters are process-wide, so only the differences between consecutive ids are checked, not
    // their absolute values.
    EXPECT_EQ(b->Id, a->Id + 1) << name;
    EXPECT_EQ(c->Id, a->Id + 2) << name;
    // With no service, isSupported and muted read false and the interval call is dropped without
    // an exception.
    EXPECT_FALSE(Supported(name));
    Value muted, result, interval(1500.9);
    a->GetProperty(Public("muted"), muted);
    EXPECT_FALSE(muted.ToBoolean());
    a->CallProperty(Public("setRequestedUpdateInterval"), result, 1, &interval);
    EXPECT_FALSE(vm->IsExceptionPending());
  }

  // Installs only Geolocation's service, so Accelerometer stays unsupported.
  auto* service = new RecordingService(State_InstanceServiceB);
  movie->GetStateBag()->SetState(State_InstanceServiceB, service);
  EXPECT_TRUE(Supported("flash.sensors.Geolocation"));
  EXPECT_FALSE(Supported("flash.sensors.Accelerometer"));
  SensorInstance* g = Make("flash.sensors.Geolocation");
  Value result, interval(1500.9);
  g->CallProperty(Public("setRequestedUpdateInterval"), result, 1, &interval);
  // The constructor's registration comes before the interval, and 1500.9 arrives as 1500.
  EXPECT_EQ(service->calls, (std::vector<std::string>{"created " + std::to_string(g->Id),
                                                      "interval " + std::to_string(g->Id) + " 1500"}));
  service->Release();
}

TEST_F(SensorClassesTest, TheMovieRootListsLiveSensorsUntilTheyGo) {
  auto* service = new RecordingService(State_InstanceService);
  movie->GetStateBag()->SetState(State_InstanceService, service);
  // Counted first because sensors from earlier work may still be listed.
  const size_t before = root->GetSensorCount(false);
  SensorInstance* a = Make("flash.sensors.Accelerometer");
  SensorInstance* b = Make("flash.sensors.Accelerometer");
  ASSERT_TRUE(a && b);
  const uint32_t aId = a->Id, bId = b->Id;
  EXPECT_EQ(root->GetSensorCount(false), before + 2);
  EventId reading;
  // A reading for a listed id reaches its sensor and answers true.
  EXPECT_TRUE(root->DispatchAccelerometerEvent(aId, reading));

  // The last reference to a goes: it leaves the list and the host hears it.
  keep.erase(keep.begin() + ptrdiff_t(keep.size() - 2));
  // A full collection runs a's destructor, which takes it off the root list and unregisters it
  // with the service.
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  EXPECT_FALSE(root->DispatchAccelerometerEvent(aId, reading)) << "a reading for a gone sensor reaches nothing";
  EXPECT_TRUE(root->DispatchAccelerometerEvent(bId, reading));
  EXPECT_EQ(service->calls, (std::vector<std::string>{"created " + std::to_string(aId), "created " + std::to_string(bId),
                                                      "destroyed " + std::to_string(aId)}));
  // The state is cleared before the test's reference to the service is released.
  movie->GetStateBag()->SetState(State_InstanceService, nullptr);
  service->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
