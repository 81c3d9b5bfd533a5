#pragma once
// A curve node: the animation of one property in one layer. Its channels are its own
// properties, one per animated component; curves connect to the channels.

#include <cstdint>

#include "sdk/object/znx_object.h"

class ZnxAnimCurveNode : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxAnimCurveNode);

 public:
  // True when a curve with keys drives any channel; with lookIntoChildren the child curve
  // nodes are examined first.
  bool IsAnimated(bool lookIntoChildren = false) const;
  int32_t GetChannelCount() const;
  // The channel's position among the channels (names compared byte-wise); 0 for a null or
  // empty name, -1 when there is none.
  int32_t GetChannelIndex(const char* channelName) const;
  // Invalid past the last channel.
  ZnxProperty GetChannel(int32_t index) const;

 protected:
  ZnxAnimCurveNode(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
