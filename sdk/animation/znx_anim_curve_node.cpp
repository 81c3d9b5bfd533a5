#include "sdk/animation/znx_anim_curve_node.h"

#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimCurveNode)

// Curves join the channels when the curve classes exist; until then no channel has one.
bool ZnxAnimCurveNode::IsAnimated(bool lookIntoChildren) const {
  (void)lookIntoChildren;
  return false;
}

int32_t ZnxAnimCurveNode::GetChannelCount() const {
  int32_t count = 0;
  for (ZnxProperty channel = GetRootProperty().GetChild(); channel.IsValid();
       channel = channel.GetNextSibling()) {
    ++count;
  }
  return count;
}

int32_t ZnxAnimCurveNode::GetChannelIndex(const char* channelName) const {
  if (!channelName || !*channelName) return 0;
  int32_t index = 0;
  for (ZnxProperty channel = GetRootProperty().GetChild(); channel.IsValid();
       channel = channel.GetNextSibling(), ++index) {
    if (strcmp(channel.GetName(), channelName) == 0) return index;
  }
  return -1;
}

ZnxProperty ZnxAnimCurveNode::GetChannel(int32_t index) const {
  if (index < 0) return ZnxProperty();
  ZnxProperty channel = GetRootProperty().GetChild();
  for (int32_t i = 0; i < index && channel.IsValid(); ++i) channel = channel.GetNextSibling();
  return channel;
}
