/*
 * Computes an axis-aligned box around the scene's shown nodes, optionally only the selected ones,
 * at a given time. Both public methods hand their outputs to WidenByShownNodes. It first gathers
 * the shown nodes, then grows min and max by each node's global box, or by its global position
 * when positions are asked for. Outputs are written only once a shown node exists, and the answer
 * is false when no node added anything.
 */
#include <cfloat>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Orders each x, y, z pair before widening, so corners given in either order work; the fourth
// component is left alone.
void Widen(ZnxVector4& min, ZnxVector4& max, const ZnxVector4& a, const ZnxVector4& b) {
  for (int i = 0; i < 3; ++i) {
    const double smaller = a[i] < b[i] ? a[i] : b[i];
    const double larger = a[i] < b[i] ? b[i] : a[i];
    if (smaller < min[i]) min[i] = smaller;
    if (larger > max[i]) max[i] = larger;
  }
}

// The shown nodes' boxes and, when asked, the positions of shown nodes without geometry.
bool WidenByShownNodes(ZnxScene* scene, ZnxVector4& min, ZnxVector4& max, ZnxVector4& center,
                       bool selectedOnly, const ZnxTime& time, bool withPositions, const ZnxNode* excluded) {
  ZnxArray<ZnxNode*> shown;
  for (int32_t i = 0, n = scene->GetNodeCount(); i < n; ++i) {
    ZnxNode* node = scene->GetNode(i);
    if (node && node->Show.Get<bool>() && (!selectedOnly || node->GetSelected())) shown.Add(node);
  }
  // Returning here leaves the caller's vectors untouched.
  if (shown.IsEmpty()) return false;
  center = ZnxVector4(0.0, 0.0, 0.0, 0.0);
  // Opposite extremes let the first widened point set both bounds.
  min = ZnxVector4(DBL_MAX, DBL_MAX, DBL_MAX, 0.0);
  max = ZnxVector4(-DBL_MAX, -DBL_MAX, -DBL_MAX, 0.0);
  bool found = false;
  for (ZnxNode* node : shown) {
    ZnxVector4 low, high, middle;
    if (node->EvaluateGlobalBoundingBoxMinMaxCenter(low, high, middle, time)) {
      Widen(min, max, low, high);
      found = true;
    } else if (withPositions && node != excluded && node != scene->GetRootNode() &&
               node->GetNodeAttributeCount() > 0) {
      // A node that has a box never also adds its position.
      const ZnxVector4 position = node->EvaluateGlobalTransform(time).GetTranslation();
      Widen(min, max, position, position);
      found = true;
    }
  }
  if (!found) return false;
  // Midpoint per component: min (1, 2, 3) and max (3, 4, 5) give (2, 3, 4), and the fourth stays
  // 0.
  for (int i = 0; i < 4; ++i) center[i] = (min[i] + max[i]) / 2.0;
  return true;
}

}  // namespace

bool ZnxScene::ComputeBoundingBoxMinMaxCenter(ZnxVector4& min, ZnxVector4& max, ZnxVector4& center,
                                              bool selectedOnly, const ZnxTime& time) {
  return WidenByShownNodes(this, min, max, center, selectedOnly, time, false, nullptr);
}

bool ZnxScene::ComputeContentBoundingBox(ZnxVector4& min, ZnxVector4& max, ZnxVector4& center, bool selectedOnly,
                                         const ZnxTime& time, const ZnxNode* excluded) {
  return WidenByShownNodes(this, min, max, center, selectedOnly, time, true, excluded);
}
