#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Steps of an object to the end of its reference chain, bounded so that a loop of reference
// objects ends.
int32_t ObjectsReferenceDepth(const ZnxObject* object) {
  std::unordered_set<const ZnxObject*> seen;
  int32_t depth = 0;
  for (const ZnxObject* at = object ? object->GetPageSource() : nullptr; at && seen.insert(at).second;
       at = at->GetPageSource())
    ++depth;
  return depth;
}

// The kind steps of the "Objects" section, in the order of each layout. Later sections write
// their kinds through the context's kind writer.
const char* const kObjectsSixSceneKinds[] = {
    "PluginParameters", "Models", "NodeAttributes", "GenericNodes", "Containers", "SceneInfo",
    "Poses", "SelectionNodes", "SelectionSets", "Materials", "Deformers", "Videos", "Textures",
    "Caches", "Implementations", "BindingTables", "BindingOperators", "CharacterPoses",
    "ControlSetPlugs", "Constraints", "GlobalSettings"};
const char* const kObjectsSevenSceneKinds[] = {
    "PluginParameters", "NodeAttributes", "Models", "GenericNodes", "Poses", "Materials",
    "Deformers", "Videos", "Textures", "Caches", "Implementations", "BindingTables",
    "BindingOperators", "LayeredTextures", "ProceduralTextures", "CharacterPoses",
    "ControlSetPlugs", "Containers", "SelectionNodes", "SelectionSets", "SceneReferences",
    "Constraints"};
const char* const kObjectsSixDocumentKinds[] = {
    "SceneInfo", "Materials", "Videos", "Textures", "Implementations", "BindingTables",
    "BindingOperators", "LayeredTextures", "Collections", "Thumbnails", "Models", "NodeAttributes"};
const char* const kObjectsSevenDocumentKinds[] = {
    "Materials", "Videos", "Textures", "Implementations", "BindingTables", "BindingOperators",
    "LayeredTextures", "ProceduralTextures", "Collections", "Thumbnails", "NodeAttributes", "Models"};

}  // namespace

bool ZnxNativeWriteContext::WriteObjectHeader(ZnxObject* object, const char* typeName, const char* subClassName) {
  if (!mStream || !object || !typeName) return false;
  if (mSeven && !subClassName) return false;
  mStream->BeginField(typeName);
  if (mSeven) mStream->WriteInt64(GetObjectId(object));
  mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
  mStream->WriteString(mSeven ? subClassName : (object->GetKindName() ? object->GetKindName() : ""));
  if (const ZnxObject* reference = object->GetPageSource()) {
    const ZnxString* name = FindReferenceName(reference);
    if (!name) return false;
    mStream->WriteString("ReferenceTo");
    mStream->WriteZnxString(*name);
  }
  if (mSeven) {
    ZnxDocument* owner = object->GetDocument();
    if (owner && owner != mDocument) {
      mStream->WriteString("Doc");
      mStream->WriteInt64(GetObjectId(owner));
    }
  }
  return true;
}

void ZnxNativeWriteContext::WriteGenericObjects(ZnxDocument* document) {
  std::vector<ZnxObject*> objects;
  if (mSeven) {
    std::vector<ZnxDocument*> documents;
    ZnxCollectDocumentTree(document, documents);
    for (ZnxDocument* at : documents) {
      const int32_t count = at->GetMemberCount();
      for (int32_t i = 0; i < count; ++i) objects.push_back(at->GetMember(i));
    }
  } else {
    const int32_t count = document->GetMemberCount();
    for (int32_t i = 0; i < count; ++i) objects.push_back(document->GetMember(i));
  }
  objects.erase(std::remove_if(objects.begin(), objects.end(),
                               [&](ZnxObject* o) {
                                 const ZnxObjectTypeEntry* e = mObjectTypes.Find(ZnxRuntimeTypeName(o));
                                 return !ZnxIsSavableObject(o) || !e || !e->mGeneric;
                               }),
                objects.end());
  if (mSeven) {
    std::vector<std::pair<int32_t, ZnxObject*>> ordered;
    for (ZnxObject* o : objects) ordered.emplace_back(ObjectsReferenceDepth(o), o);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < ordered.size(); ++i) objects[i] = ordered[i].second;
  }
  for (ZnxObject* object : objects) {
    if (mSeven && mCancelled) break;
    const char* type = ZnxRuntimeTypeName(object);
    WriteObjectHeader(object, type, object->GetKindName() ? object->GetKindName() : "");
    mStream->BeginBlock();
    if (mSeven) {
      WriteObjectWithProgress(object);
    } else {
      ProgressStep(object);
      WriteObjectProperties(object);
    }
    mStream->EndBlock();
    mStream->EndField();
  }
}

bool ZnxNativeWriteContext::WriteObjectsSection(ZnxDocument* document) {
  if (!mStream || !document) return false;
  ZnxWriteNativeSectionComment(mStream, " Object properties");
  mStream->BeginField("Objects");
  mStream->BeginBlock();
  mProgressPaused = false;
  auto kind = [&](const char* name) {
    if (mSeven && mCancelled) return;
    if (std::string_view(name) == "SceneInfo") {
      if (document->GetDocumentInfo()) WriteSceneInfo(document->GetDocumentInfo());
    } else if (std::string_view(name) == "Containers" && !mSeven) {
      WriteContainers(mScene);
    } else if (std::string_view(name) == "GlobalSettings") {
      if (mScene) WriteGlobalSettings(mScene->GetGlobalSettings());
    } else if (mKindWriter) {
      mKindWriter(*this, name);
    }
  };
  if (!mSeven) kind("Documents");
  if (mScene) {
    if (mSeven) {
      for (const char* name : kObjectsSevenSceneKinds) kind(name);
    } else {
      for (const char* name : kObjectsSixSceneKinds) kind(name);
    }
  } else if (mSeven) {
    for (const char* name : kObjectsSevenDocumentKinds) kind(name);
  } else {
    for (const char* name : kObjectsSixDocumentKinds) kind(name);
  }
  if (mSeven) {
    if (Option("Animation", true)) kind("Animation");
    int32_t major = 0, minor = 0, revision = 0;
    ZnxFieldStream::SplitVersionNumber(mStream->GetFileVersion(), &major, &minor, &revision);
    if (minor == 0 && mScene) kind("GlobalSettings");
  }
  if (!(mSeven && mCancelled)) WriteGenericObjects(document);
  mProgressPaused = true;
  mStream->EndBlock();
  mStream->EndField();
  return !StreamFailed();
}
