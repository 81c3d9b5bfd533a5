/*
 * Writes the "Definitions" section: a version, a total object count, then one "ObjectType" block
 * per collected type with its count and, when wanted, a "PropertyTemplate" holding the class's
 * property subtree. For the 7.x layout WriteDefinitionsSection first fills the type table itself
 * through CollectObjectTypes, which walks into savable sub-documents, and SetObjectTypeFlags,
 * which decides each entry's generic and template flags. For the 6.x layout it writes the table as
 * it already stands. In 6.x, node attributes used by a node get no entry of their own; their
 * templates go inside the first node-class entry instead. When the manager holds plugins, a
 * closing "PluginParameters" type is added and counted in the total.
 */
#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_property_writer.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Classes looked up by name: a class that this build does not register covers nothing.
const char* const kDefinitionsSixOwnClasses[] = {
    "ZnxSurfaceMaterial", "ZnxVideo", "ZnxTexture", "ZnxImplementation", "ZnxBindingTable",
    "ZnxLayeredTexture", "ZnxCollection", "ZnxThumbnail", "ZnxCache", "ZnxDocument", "ZnxGeometry",
    "ZnxMesh", "ZnxNurbs", "ZnxPatch", "ZnxNurbsCurve", "ZnxBoundary", "ZnxNurbsSurface",
    "ZnxGeometryWeightedMap", "ZnxSkin", "ZnxCluster", "ZnxVertexCacheDeformer", "ZnxConstraint",
    "ZnxNode", "ZnxCharacter", "ZnxCharacterPose", "ZnxControlSetPlug", "ZnxPose", "ZnxNodeAttribute",
    "ZnxLayerContainer", "ZnxGenericNode", "ZnxGlobalSettings", "ZnxContainer", "ZnxSelectionNode"};

// The 7.x counterpart of the list above. SetObjectTypeFlags marks an entry generic when its class
// is none of these, as judged by ZnxClassId::Is.
const char* const kDefinitionsSevenOwnClasses[] = {
    "ZnxSurfaceMaterial", "ZnxVideo", "ZnxTexture", "ZnxImplementation", "ZnxBindingTable",
    "ZnxBindingOperator", "ZnxFileTexture", "ZnxLayeredTexture", "ZnxProceduralTexture", "ZnxCollection",
    "ZnxSelectionNode", "ZnxSelectionSet", "ZnxThumbnail", "ZnxCache", "ZnxDocument", "ZnxGeometry",
    "ZnxMesh", "ZnxNurbs", "ZnxPatch", "ZnxNurbsCurve", "ZnxBoundary", "ZnxNurbsSurface",
    "ZnxGeometryWeightedMap", "ZnxSkin", "ZnxBlendShape", "ZnxBlendShapeChannel", "ZnxCluster",
    "ZnxVertexCacheDeformer", "ZnxConstraint", "ZnxNode", "ZnxCharacter", "ZnxCharacterPose",
    "ZnxControlSetPlug", "ZnxPose", "ZnxNodeAttribute", "ZnxLayerContainer", "ZnxGenericNode",
    "ZnxGlobalSettings", "ZnxDocumentInfo", "ZnxAnimCurve", "ZnxAnimCurveNode", "ZnxAnimLayer",
    "ZnxAnimStack", "ZnxContainer", "ZnxSceneReference"};

// In the 7.x layout every entry gets a property template except entries of these classes.
const char* const kDefinitionsNoTemplateClasses[] = {"ZnxDocumentInfo", "ZnxGlobalSettings", "ZnxDocument"};

// True when classId Is one of the named classes. A null manager, or a name the manager does not
// find, gives an invalid id that matches nothing.
template <size_t N>
bool DefinitionsIsAnyOf(ZnxManager* manager, const ZnxClassId& classId, const char* const (&names)[N]) {
  for (const char* name : names) {
    const ZnxClassId listed = manager ? manager->FindClass(name) : ZnxClassId();
    if (listed.IsValid() && classId.Is(listed)) return true;
  }
  return false;
}

bool DefinitionsIsCharacter(const ZnxObject* object) {
  // A constraint whose "ConstraintType" is 7 is a character.
  if (!object || std::string_view(ZnxRuntimeTypeName(object)) != "Constraint") return false;
  const ZnxProperty type = object->FindProperty("ConstraintType");
  int32_t value = -1;
  // A missing property or a failed read gives false, so only a value read as exactly 7 marks a
  // character.
  return type.IsValid() && type.Get(&value, 10) && value == 7;
}

// A node attribute that some node uses and that the 6.x layout writes inside that node.
bool DefinitionsIsMergedAttribute(const ZnxObject* object) {
  const ZnxNodeAttribute* attribute = ZnxObjectCast<ZnxNodeAttribute>(object);
  // An attribute used by no node is not merged, so it keeps its own entry even in the 6.x layout.
  return attribute && attribute->GetNodeCount() > 0 && ZnxIsMergedAttributeKind(object);
}

}  // namespace

// The table is cleared first, so repeated calls do not pile up counts; a null document leaves it
// empty.
void ZnxNativeWriteContext::CollectObjectTypes(ZnxDocument* document) {
  mObjectTypes.Clear();
  if (!document) return;
  // The "Character" option is on unless set otherwise; when it is off, character constraints are
  // counted under their own type.
  const bool characters = Option("Character", true);
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  const ZnxObject* root = scene ? scene->GetRootNode() : nullptr;
  auto add = [&](ZnxObject* object) {
    // The scene's root node is never listed, and neither is any object ZnxIsSavableObject rejects.
    if (object == root || !ZnxIsSavableObject(object)) return;
    // In 6.x, merged attributes are left out here; WriteDefinitionsSection writes their templates
    // inside the node entry instead.
    if (!mSeven && DefinitionsIsMergedAttribute(object)) return;
    if (DefinitionsIsCharacter(object) && characters)
      mObjectTypes.AddObject(object, "Character");
    else
      mObjectTypes.AddObject(object);
  };
  // 6.x: document info first, then the document's direct members in order. Sub-documents are not
  // entered and go through add like any other member. The type order is then fixed by the MoveTo
  // and MoveToEnd calls below.
  if (!mSeven) {
    if (ZnxDocumentInfo* info = document->GetDocumentInfo()) mObjectTypes.AddObject(info);
    const int32_t count = document->GetMemberCount();
    for (int32_t i = 0; i < count; ++i) add(document->GetMember(i));
    mObjectTypes.MoveTo("Model", 0);
    mObjectTypes.MoveTo("Material", 1);
    mObjectTypes.MoveTo("Texture", 2);
    mObjectTypes.MoveTo("Video", 3);
    // MoveToEnd runs in this list's order, so each of these types goes behind the ones moved
    // before it.
    for (const char* last : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"})
      mObjectTypes.MoveToEnd(last);
    return;
  }
  // 7.x: a sub-document stands for its members, at the place where it is met.
  std::vector<std::pair<ZnxDocument*, int32_t>> pending{{document, 0}};
  // Marks documents already entered, so a cycle, or a sub-document reached twice, is walked only
  // once.
  std::unordered_set<const ZnxDocument*> entered{document};
  while (!pending.empty()) {
    // This reference into back() is used only before emplace_back, which may move the vector's
    // elements. Each turn of the loop takes back() afresh.
    auto& [at, index] = pending.back();
    if (index >= at->GetMemberCount()) {
      pending.pop_back();
      continue;
    }
    // The index is advanced before a sub-document is pushed, so the walk resumes after it once the
    // sub-document is done.
    ZnxObject* member = at->GetMember(index++);
    if (ZnxDocument* sub = ZnxObjectCast<ZnxDocument>(member)) {
      // An unsavable sub-document is skipped together with all of its members.
      if (ZnxIsSavableObject(sub) && entered.insert(sub).second) pending.emplace_back(sub, 0);
      continue;
    }
    add(member);
  }
}

// Classes that derive from "ZnxCollectionExclusive" are always generic. Every other entry is
// generic unless its class is in the current layout's list. Templates are given only in 7.x, and
// never to the three classes listed above.
void ZnxNativeWriteContext::SetObjectTypeFlags() {
  const ZnxClassId exclusive = mManager ? mManager->FindClass("ZnxCollectionExclusive") : ZnxClassId();
  for (int32_t i = 0; i < mObjectTypes.GetCount(); ++i) {
    ZnxObjectTypeEntry* entry = mObjectTypes.GetAt(i);
    if (exclusive.IsValid() && entry->mClassId.Is(exclusive))
      entry->mGeneric = true;
    else if (mSeven)
      entry->mGeneric = !DefinitionsIsAnyOf(mManager, entry->mClassId, kDefinitionsSevenOwnClasses);
    else
      entry->mGeneric = !DefinitionsIsAnyOf(mManager, entry->mClassId, kDefinitionsSixOwnClasses);
    entry->mTemplate = mSeven && !DefinitionsIsAnyOf(mManager, entry->mClassId, kDefinitionsNoTemplateClasses);
  }
}

// Returns false and writes nothing when there is no stream, no valid root property for the class,
// or the subtree's first property is missing or not savable. Otherwise it writes PropertyTemplate
// "class" { Properties70 { one line per property } }, and every Begin must be matched by the End
// below it.
bool ZnxNativeWriteContext::WritePropertyTemplate(const ZnxClassId& classId) {
  const ZnxPropertyHandle* rootHandle = mManager ? mManager->GetClassRootProperty(classId) : nullptr;
  if (!mStream || !rootHandle || !rootHandle->IsValid()) return false;
  const ZnxProperty root(*rootHandle);
  const ZnxProperty first = root.FirstInSubtree();
  if (!first.IsValid() || first.HasFlag(ZnxPropertyFlags::eNotSavable)) return false;
  // Only the 6.x layout passes the attribute flag, and only for classes that derive from
  // ZnxNodeAttribute.
  const bool attribute = !mSeven && classId.Is(ZnxNodeAttribute::ClassId);
  const ZnxNativePropertyLayout layout = mSeven ? ZnxNativePropertyLayout::kSeven
                                                : ZnxNativePropertyLayout::kSixCompatible;
  mStream->BeginField("PropertyTemplate");
  mStream->WriteString(classId.GetName());
  mStream->BeginBlock();
  mStream->BeginField("Properties70");
  mStream->BeginBlock();
  for (ZnxProperty p = first; p.IsValid(); p = root.NextInSubtree(p)) ZnxWriteNativeProperty(mStream, p, layout, attribute);
  mStream->EndBlock();
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

bool ZnxNativeWriteContext::WriteDefinitionsSection(ZnxDocument* document) {
  if (!mStream || !document) return false;
  // The 6.x layout skips both steps, so its table has to be filled before this call.
  if (mSeven) {
    CollectObjectTypes(document);
    SetObjectTypeFlags();
    // The progress total is the number of objects across all types.
    if (mProgress) mProgress->SetTotal(static_cast<float>(mObjectTypes.GetTotal()));
  }
  mProgressPaused = true;
  const int32_t plugins = mManager ? mManager->GetPluginCount() : 0;
  ZnxWriteNativeSectionComment(mStream, " Object definitions");
  mStream->BeginField("Definitions");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  // The plugin entry counts as one object. For example, 5 collected objects and 2 plugins give a
  // Count of 6.
  mStream->WriteIntField("Count", mObjectTypes.GetTotal() + (plugins > 0 ? 1 : 0));
  bool attributeTemplatesDone = false;
  for (int32_t i = 0; i < mObjectTypes.GetCount(); ++i) {
    const ZnxObjectTypeEntry* entry = mObjectTypes.GetAt(i);
    mStream->BeginField("ObjectType");
    mStream->WriteZnxString(entry->mTypeName);
    mStream->BeginBlock();
    mStream->WriteIntField("Count", entry->mCount);
    // 7.x follows each entry's own template flag; 6.x writes a template for every entry, but only
    // in compatible mode.
    if (mSeven ? entry->mTemplate : mCompatible) WritePropertyTemplate(entry->mClassId);
    // Only the first entry whose class Is a node gets these templates. The flag keeps a second
    // node-class entry from writing them again.
    if (!mSeven && mCompatible && !attributeTemplatesDone && entry->mClassId.Is(ZnxNode::ClassId)) {
      // The attributes merged into models share the model's entry, one template per class.
      attributeTemplatesDone = true;
      std::vector<ZnxClassId> written;
      // Only the document's direct members are scanned. The written list makes sure each attribute
      // class gets exactly one template.
      const int32_t count = document->GetMemberCount();
      for (int32_t m = 0; m < count; ++m) {
        ZnxObject* member = document->GetMember(m);
        if (!DefinitionsIsMergedAttribute(member)) continue;
        const ZnxClassId classId = member->GetClassId();
        if (std::find(written.begin(), written.end(), classId) != written.end()) continue;
        written.push_back(classId);
        WritePropertyTemplate(classId);
      }
    }
    mStream->EndBlock();
    mStream->EndField();
  }
  if (plugins > 0) {
    mStream->BeginField("ObjectType");
    mStream->WriteString("PluginParameters");
    mStream->BeginBlock();
    mStream->WriteIntField("Count", plugins);
    mStream->EndBlock();
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
  // A template that WritePropertyTemplate refused does not fail the section; only a failed stream
  // does.
  return !StreamFailed();
}
