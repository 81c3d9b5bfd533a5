#include <cfloat>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

bool ZnxScene::ComputeBoundingBoxMinMaxCenter(ZnxVector4& min, ZnxVector4& max, ZnxVector4& center,
                                              bool selectedOnly, const ZnxTime& time) {
  ZnxArray<ZnxNode*> shown;
  for (int32_t i = 0, n = GetNodeCount(); i < n; ++i) {
    ZnxNode* node = GetNode(i);
    if (node && node->Show.Get<bool>() && (!selectedOnly || node->GetSelected())) shown.Add(node);
  }
  if (shown.IsEmpty()) return false;
  center = ZnxVector4(0.0, 0.0, 0.0, 0.0);
  min = ZnxVector4(DBL_MAX, DBL_MAX, DBL_MAX, 0.0);
  max = ZnxVector4(-DBL_MAX, -DBL_MAX, -DBL_MAX, 0.0);
  bool found = false;
  for (ZnxNode* node : shown) {
    ZnxVector4 low, high, middle;
    if (!node->EvaluateGlobalBoundingBoxMinMaxCenter(low, high, middle, time)) continue;
    for (int i = 0; i < 3; ++i) {
      const double smaller = low[i] < high[i] ? low[i] : high[i];
      const double larger = low[i] < high[i] ? high[i] : low[i];
      if (smaller < min[i]) min[i] = smaller;
      if (larger > max[i]) max[i] = larger;
    }
    found = true;
  }
  if (!found) return false;
  for (int i = 0; i < 4; ++i) center[i] = (min[i] + max[i]) / 2.0;
  return true;
}
