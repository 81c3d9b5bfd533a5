// The movie root's lists of live sensors: the objects register by id as they are made and leave
// as they go, so that the host's readings reach only objects that still exist.

#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"

namespace Calyxa::Orl::AS3 {

bool MovieRoot::AddSensor(SensorKind kind, Object* sensor, uint32_t id) {
  if (!sensor) return false;
  auto& list = sensors_[kind];
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].sensor == sensor) return true;
  }
  return list.PushBack(SensorEntry{sensor, id});
}

void MovieRoot::RemoveSensor(SensorKind kind, Object* sensor) {
  auto& list = sensors_[kind];
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].sensor == sensor) list[i].sensor = nullptr;
  }
}

bool MovieRoot::DispatchSensorEvent(SensorKind kind, uint32_t id, const EventId& event) {
  auto& list = sensors_[kind];
  // From the last entry to the first, dropping the emptied ones on the way.
  for (size_t i = list.GetSize(); i-- > 0;) {
    if (!list[i].sensor) {
      for (size_t j = i + 1; j < list.GetSize(); ++j) list[j - 1] = list[j];
      list.Resize(list.GetSize() - 1);
      continue;
    }
    if (list[i].id != id) continue;
    GetClassServices().DispatchMovieEvent(list[i].sensor, event, nullptr);
    if (vm_ && vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
    return true;
  }
  return false;
}

void MovieRoot::DispatchGeolocationEventToAll(const EventId& event) {
  auto& list = sensors_[Sensor_Geolocation];
  // A listener may make or drop sensors: the entries are read afresh each step.
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (Object* sensor = list[i].sensor) GetClassServices().DispatchMovieEvent(sensor, event, nullptr);
    if (vm_ && vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
  }
}

}  // namespace Calyxa::Orl::AS3
