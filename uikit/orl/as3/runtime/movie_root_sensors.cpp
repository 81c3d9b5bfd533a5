// The movie root's lists of live sensors and extension contexts: the objects register (sensors by
// id, contexts by their extension id and context type) and leave as they go, so that the host's
// readings and extension events reach only objects that still exist.

#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"

#include <cstring>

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

bool MovieRoot::AddExtensionContext(Object* context, const char* extensionId, const char* contextType) {
  if (!context) return false;
  for (size_t i = 0; i < extensionContexts_.GetSize(); ++i) {
    if (extensionContexts_[i].context == context) return true;
  }
  ExtensionContextEntry entry;
  entry.context = context;
  entry.extensionId = String(extensionId ? extensionId : "");
  entry.contextType = String(contextType ? contextType : "");
  return extensionContexts_.PushBack(entry);
}

void MovieRoot::RemoveExtensionContext(Object* context) {
  for (size_t i = 0; i < extensionContexts_.GetSize(); ++i) {
    if (extensionContexts_[i].context == context) extensionContexts_[i].context = nullptr;
  }
}

Object* MovieRoot::FindExtensionContext(const char* extensionId, const char* contextType) {
  const char* id = extensionId ? extensionId : "";
  const char* type = contextType ? contextType : "";
  for (size_t i = extensionContexts_.GetSize(); i-- > 0;) {
    ExtensionContextEntry& entry = extensionContexts_[i];
    if (!entry.context) {
      for (size_t j = i + 1; j < extensionContexts_.GetSize(); ++j) {
        extensionContexts_[j - 1].context = extensionContexts_[j].context;
        extensionContexts_[j - 1].extensionId = extensionContexts_[j].extensionId;
        extensionContexts_[j - 1].contextType = extensionContexts_[j].contextType;
      }
      extensionContexts_.Resize(extensionContexts_.GetSize() - 1);
      continue;
    }
    if (std::strcmp(entry.extensionId.ToCStr(), id) != 0) continue;
    const char* stored = entry.contextType.ToCStr();
    if (std::strcmp(stored, type) == 0 || (!*type && std::strcmp(stored, "null") == 0)) return entry.context;
  }
  return nullptr;
}

bool MovieRoot::DispatchExtensionEvent(const char* extensionId, const char* contextType, const EventId& event) {
  Object* context = FindExtensionContext(extensionId, contextType);
  if (!context) return false;
  GetClassServices().DispatchMovieEvent(context, event, nullptr);
  if (vm_ && vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
  return true;
}

}  // namespace Calyxa::Orl::AS3
