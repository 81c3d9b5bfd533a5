#pragma once
// Test helper: a scene as stable text, so that a read scene can be compared with an expected
// one. One line per node in hierarchy order (indented by depth) with its attribute's class and
// translation, then one line per object-to-object link between scene members, then the takes.

#include <charconv>
#include <string>

#include "sdk/foundation/znx_take_info.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

inline std::string DumpNumber(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

inline void DumpNode(const ZnxNode* node, int depth, std::string& out) {
  out += std::string(static_cast<size_t>(depth) * 2, ' ');
  out += node->GetName();
  if (const ZnxNodeAttribute* attribute = node->GetNodeAttribute()) {
    out += " [";
    out += attribute->GetClassId().GetName();
    out += " ";
    out += attribute->GetName();
    out += "]";
  }
  const ZnxVector4 t = node->LclTranslation.GetDouble4();
  if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0) {
    out += " T=" + DumpNumber(t[0]) + "," + DumpNumber(t[1]) + "," + DumpNumber(t[2]);
  }
  out += "\n";
  if (depth > 32) return;
  for (int32_t i = 0; i < node->GetChildCount(); ++i) DumpNode(node->GetChild(i), depth + 1, out);
}

inline std::string DumpScene(const ZnxScene* scene) {
  std::string out;
  DumpNode(scene->GetRootNode(), 0, out);
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    const ZnxObject* member = scene->GetMember(i);
    if (!member || ZnxObjectCast<ZnxNode>(member) || ZnxObjectCast<ZnxNodeAttribute>(member)) continue;
    const ZnxProperty& root = member->GetRootProperty();
    for (int32_t d = 0; d < root.CountDestinations(); ++d) {
      const ZnxObject* destination = root.GetDestination(d);
      if (!destination || destination == scene) continue;
      out += std::string("link ") + member->GetName() + " -> " + destination->GetName() + "\n";
    }
    for (int32_t d = 0; d < root.CountDestinationProperties(); ++d) {
      const ZnxProperty property = root.GetDestinationProperty(d);
      if (!property.IsValid() || !property.GetParent().IsValid()) continue;
      out += std::string("link ") + member->GetName() + " -> " + property.GetOwner()->GetName() + "." +
             property.GetName() + "\n";
    }
  }
  if (scene->GetTakeInfoCount() > 0) out += "takes " + std::to_string(scene->GetTakeInfoCount()) + "\n";
  return out;
}
