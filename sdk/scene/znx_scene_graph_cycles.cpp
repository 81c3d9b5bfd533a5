#include "sdk/scene/znx_scene_graph_cycles.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

enum class SceneCycleMark { kOpen, kDone };

// Depth-first walk over child links from every node of the scene, iterative so that deep
// hierarchies cannot overflow the stack. A link to a node that is still open on the walk
// closes a cycle; cut, when given, removes that link and the walk goes on.
int32_t WalkSceneGraphCycles(const ZnxScene* scene, bool cut) {
  if (!scene) return 0;
  std::unordered_map<const ZnxNode*, SceneCycleMark> marks;
  std::vector<std::pair<ZnxNode*, int32_t>> path;  // node and its next child index
  int32_t found = 0;
  std::vector<ZnxNode*> starts;
  if (scene->GetRootNode()) starts.push_back(scene->GetRootNode());
  for (int32_t i = 0, n = scene->GetNodeCount(); i < n; ++i) starts.push_back(scene->GetNode(i));
  for (ZnxNode* start : starts) {
    if (!start || marks.count(start)) continue;
    marks[start] = SceneCycleMark::kOpen;
    path.emplace_back(start, 0);
    while (!path.empty()) {
      auto& [node, next] = path.back();
      if (next >= node->GetChildCount()) {
        marks[node] = SceneCycleMark::kDone;
        path.pop_back();
        continue;
      }
      ZnxNode* child = node->GetChild(next);
      auto mark = marks.find(child);
      if (!child || (mark != marks.end() && mark->second == SceneCycleMark::kDone)) {
        ++next;
        continue;
      }
      if (mark != marks.end()) {
        ++found;
        if (!cut) return found;
        // After a cut the next child moves into this slot, so the index stays.
        if (!node->GetRootProperty().DisconnectSource(child)) ++next;
        continue;
      }
      ++next;
      marks[child] = SceneCycleMark::kOpen;
      path.emplace_back(child, 0);
    }
  }
  return found;
}

}  // namespace

int32_t BreakSceneGraphCycles(ZnxScene* scene) { return WalkSceneGraphCycles(scene, true); }
