/*
 * Builds Accelerometer and Geolocation on one SensorInstance base and tells them apart only by the
 * state that GetService returns. Construction takes the next process-wide id of the class. When a
 * movie root exists, the sensor joins that root's list of its kind, and when a movie exists, the
 * id is registered with the movie's host service. The destructor undoes both only when the sensor
 * joined a root and the movie is still there. The thunks answer isSupported from the service's
 * availability and muted from its active state, and setRequestedUpdateInterval passes an integer
 * to the service under the sensor's id. Both classes share one instance method table and differ in
 * class methods, instance size and factory.
 */
#include "uikit/orl/as3/classes/media/sensor_classes.h"

#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"

#include <atomic>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// One counter per class, shared by every movie of the process.
std::atomic<uint32_t> gAccelerometerIds{0};
// fetch_add hands out each value once, even when construction happens concurrently. Ids start at 0
// and wrap around at 2^32.
std::atomic<uint32_t> gGeolocationIds{0};

// Accelerometers belong to State_InstanceService, and the constructor uses that state to pick the
// accelerometer counter and list.
class AccelerometerInstance : public SensorInstance {
 public:
  explicit AccelerometerInstance(InstanceTraits* traits) : SensorInstance(traits) {}
  StateType GetService() const override { return State_InstanceService; }
};

// Any service other than State_InstanceService counts as Geolocation in the constructor and
// destructor.
class GeolocationInstance : public SensorInstance {
 public:
  explicit GeolocationInstance(InstanceTraits* traits) : SensorInstance(traits) {}
  StateType GetService() const override { return State_InstanceServiceB; }
};

}  // namespace

void SensorInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The base dispatcher is set up before the sensor joins any list.
  EventDispatcherInstance::AS3Constructor(argc, argv);
  const bool accelerometer = GetService() == State_InstanceService;
  // For example, the first accelerometer in the process gets 0 and the next gets 1, however many
  // geolocations exist in between.
  Id = (accelerometer ? gAccelerometerIds : gGeolocationIds).fetch_add(1);
  // Without a root, registered_ stays false, so the destructor does nothing.
  if (MovieRoot* root = MovieRootOf(GetVM())) {
    registered_ = accelerometer ? root->AddAccelerometer(this, Id) : root->AddGeolocation(this, Id);
    // Saved here because the destructor has no GetService to call.
    registeredService_ = GetService();
  }
  // Host registration depends only on the movie, not on the root. The destructor, though,
  // unregisters only a sensor that joined a root.
  if (MovieImpl* movie = MovieImplOf(GetVM())) movie->RegisterServiceInstance(GetService(), Id);
}

SensorInstance::~SensorInstance() {
  // Does nothing while the machine is unloading or when the sensor never joined a root list.
  if (!registered_ || GetVM().IsUnloading()) return;
  MovieRoot* root = MovieRootOf(GetVM());
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  // A movie that is going takes its lists with it and tells its host itself.
  if (!movie) return;
  // The list is chosen from the saved service: State_InstanceService means the accelerometer list,
  // anything else the geolocation list.
  if (registeredService_ == State_InstanceService) {
    root->RemoveAccelerometer(this);
  } else {
    root->RemoveGeolocation(this);
  }
  // Unregisters under the same service and id that the constructor registered.
  movie->UnregisterServiceInstance(registeredService_, Id);
}

namespace {

// One instantiation per sensor kind; the answer is false when the machine has no movie.
template <StateType Service>
void SensorSupportedGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieImplOf(vm);
  result.SetBool(movie && movie->IsServiceAvailable(Service));
}

void SensorMutedGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  // The receiver must be an object that is a SensorInstance. Anything else throws TypeError 1034
  // and leaves the result untouched.
  auto* sensor = t.IsObject() && t.GetObject() ? dynamic_cast<SensorInstance*>(t.GetObject()) : nullptr;
  if (!sensor) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  MovieImpl* movie = MovieImplOf(vm);
  // Answers false when there is no movie; otherwise it answers the service's IsServiceActive for
  // this sensor's kind.
  result.SetBool(movie && movie->IsServiceActive(sensor->GetService()));
}

void SensorSetInterval(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  auto* sensor = t.IsObject() && t.GetObject() ? dynamic_cast<SensorInstance*>(t.GetObject()) : nullptr;
  if (!sensor) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  int32_t interval = 0;
  // With no argument, or when ToInt32 fails, the call returns silently. For example, 1500.9
  // converts to 1500.
  if (!argc || !argv[0].ToInt32(interval)) return;
  // The interval reaches the host only when a movie exists, keyed by the sensor's kind and id.
  if (MovieImpl* movie = MovieImplOf(vm)) movie->SetServiceInstanceValue(sensor->GetService(), sensor->Id, interval);
}

const ClassTypeRecord* const kSensorBoolean[1] = {&kBooleanType};
constexpr uint32_t kSensorGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);

// Shared by both classes. setRequestedUpdateInterval is packed with 0,1,1.
const MethodThunkEntry kSensorMethods[] = {
    {&SensorMutedGet, kSensorBoolean, "muted", nullptr, kSensorGetter, nullptr},
    {&SensorSetInterval, kUntypedArgs, "setRequestedUpdateInterval", nullptr, PackMethod(0, 1, 1), nullptr},
};
const MethodThunkEntry kAccelerometerClassMethods[] = {
    {&SensorSupportedGet<State_InstanceService>, kSensorBoolean, "isSupported", nullptr, kSensorGetter, nullptr},
};
const MethodThunkEntry kGeolocationClassMethods[] = {
    {&SensorSupportedGet<State_InstanceServiceB>, kSensorBoolean, "isSupported", nullptr, kSensorGetter, nullptr},
};

// One instantiation per concrete instance type and info record; it builds native instances of T.
template <typename T, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& SensorFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

// Unlike the media stubs, these classes are not marked final. Each is sized by its own concrete
// instance class.
const ClassTypeRecord kAccelerometerType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(AccelerometerInstance)),
                                            uint16_t(std::size(kAccelerometerClassMethods)), 0, uint16_t(std::size(kSensorMethods)), 0,
                                            "Accelerometer", "flash.sensors", &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kGeolocationType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(GeolocationInstance)),
                                          uint16_t(std::size(kGeolocationClassMethods)), 0, uint16_t(std::size(kSensorMethods)), 0,
                                          "Geolocation", "flash.sensors", &kEventDispatcherType, kNoInterfaces};

}  // namespace

// These two records sit outside the anonymous namespace so that the header's extern declarations
// refer to them.
const ClassInfoRecord kAccelerometerClassInfo = {&kAccelerometerType, &SensorFactory<AccelerometerInstance, kAccelerometerClassInfo>,
                                                 kAccelerometerClassMethods, nullptr, kSensorMethods, nullptr};
const ClassInfoRecord kGeolocationClassInfo = {&kGeolocationType, &SensorFactory<GeolocationInstance, kGeolocationClassInfo>,
                                               kGeolocationClassMethods, nullptr, kSensorMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
