#pragma once
// The sensor classes that register with a host service by a process-wide id:
// flash.sensors.Accelerometer (the service of state 10) and flash.sensors.Geolocation (state
// 11). Without the service isSupported and muted are false and nothing is asked of the host;
// this program installs neither.

#include "uikit/kernel/state_bag.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class SensorInstance : public EventDispatcherInstance {
 public:
  explicit SensorInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {}
  // Leaves the movie root's list and tells the host's service, unless the movie is gone.
  ~SensorInstance() override;
  // Takes the next id of its class's counter, joins the movie root's list of its kind (which
  // delivers the host's readings) and registers it with the host's service.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  virtual StateType GetService() const = 0;
  uint32_t Id = 0;

 private:
  bool registered_ = false;
  // Kept from the constructor: the destructor cannot ask GetService.
  StateType registeredService_ = State_None;
};

extern const ClassInfoRecord kAccelerometerClassInfo;
extern const ClassInfoRecord kGeolocationClassInfo;

}  // namespace Calyxa::Orl::AS3
