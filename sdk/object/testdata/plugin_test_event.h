#pragma once
// The event that the test plug-in library's plug-ins listen to.

#include "sdk/object/znx_event.h"

class PluginTestEvent : public ZnxEvent<PluginTestEvent> {
 public:
  static constexpr const char* kTypeName = "PluginTestEvent";
};
