/*
 * Writes the "Objects" section of a native file. It opens a commented field and block, walks a
 * fixed list of kind names, and ends with the generic objects. The list is chosen by layout (the
 * 6.x or 7.x form, held in mSeven) and by whether a scene is being written. Every kind name goes
 * through one dispatcher: it writes scene info, 6.x containers and global settings itself and
 * hands each other name to the context's kind writer. WriteObjectHeader opens an object's field,
 * and its caller must then open a block, write the body and close both. After a 7.x cancel, no
 * further kinds or objects are written, but the section's block and field are still closed.
 */
#include <string_view>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The kind steps of the "Objects" section, in the order of each layout. Later sections write
// their kinds through the context's kind writer.
const char* const kObjectsSixSceneKinds[] = {
    "PluginParameters", "Models", "NodeAttributes", "GenericNodes", "Containers", "SceneInfo",
    "Poses", "SelectionNodes", "SelectionSets", "Materials", "Deformers", "Videos", "Textures",
    "Caches", "Implementations", "BindingTables", "BindingOperators", "CharacterPoses",
    "ControlSetPlugs", "Constraints", "GlobalSettings"};
// The 7.x scene order has no SceneInfo or GlobalSettings step, since global settings are appended
// after the list only for some file versions. "Containers" in this list reaches the kind writer,
// not WriteContainers.
const char* const kObjectsSevenSceneKinds[] = {
    "PluginParameters", "NodeAttributes", "Models", "GenericNodes", "Poses", "Materials",
    "Deformers", "Videos", "Textures", "Caches", "Implementations", "BindingTables",
    "BindingOperators", "LayeredTextures", "ProceduralTextures", "CharacterPoses",
    "ControlSetPlugs", "Containers", "SelectionNodes", "SelectionSets", "SceneReferences",
    "Constraints"};
// Used when no scene is set, where "SceneInfo" is the only step the dispatcher writes itself.
const char* const kObjectsSixDocumentKinds[] = {
    "SceneInfo", "Materials", "Videos", "Textures", "Implementations", "BindingTables",
    "BindingOperators", "LayeredTextures", "Collections", "Thumbnails", "Models", "NodeAttributes"};
const char* const kObjectsSevenDocumentKinds[] = {
    "Materials", "Videos", "Textures", "Implementations", "BindingTables", "BindingOperators",
    "LayeredTextures", "ProceduralTextures", "Collections", "Thumbnails", "NodeAttributes", "Models"};

}  // namespace

// Returns false with nothing written when the stream, object or type name is missing, or when the
// 7.x form gets no subclass name. It also refuses an object whose page source has no reference
// name. On true the field is left open for the caller.
bool ZnxNativeWriteContext::WriteObjectHeader(ZnxObject* object, const char* typeName, const char* subClassName) {
  if (!mStream || !object || !typeName) return false;
  if (mSeven && !subClassName) return false;
  // The reference is looked up first: a refused header must leave no half-written field.
  const ZnxObject* reference = object->GetPageSource();
  const ZnxString* referenceName = reference ? FindReferenceName(reference) : nullptr;
  if (reference && !referenceName) return false;
  mStream->BeginField(typeName);
  // Only the 7.x header carries the object's id, placed ahead of the name.
  if (mSeven) mStream->WriteInt64(GetObjectId(object));
  mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
  // The 6.x form ignores subClassName and writes the object's own kind name, or an empty string
  // when it has none.
  mStream->WriteString(mSeven ? subClassName : (object->GetKindName() ? object->GetKindName() : ""));
  if (referenceName) {
    mStream->WriteString("ReferenceTo");
    mStream->WriteZnxString(*referenceName);
  }
  if (mSeven) {
    ZnxDocument* owner = object->GetDocument();
    // An object owned by a document other than the one being written names that document's id.
    // Objects of this document, or of none, get no "Doc" pair.
    if (owner && owner != mDocument) {
      mStream->WriteString("Doc");
      mStream->WriteInt64(GetObjectId(owner));
    }
  }
  return true;
}

// Collects the generic objects first, then writes each one as a header plus a block of its
// properties. An object whose header is refused is skipped without ending the loop.
void ZnxNativeWriteContext::WriteGenericObjects(ZnxDocument* document) {
  std::vector<ZnxObject*> objects;
  if (mSeven) {
    ZnxCollectedObjects collected;
    ZnxCollectGenericObjects(document, mObjectTypes, collected);
    for (const ZnxCollectedObject& entry : collected) objects.push_back(entry.mObject);
  } else {
    // The 6.x form takes the document's members in order and keeps those that are savable and
    // whose runtime type is listed as generic in mObjectTypes.
    const int32_t count = document->GetMemberCount();
    for (int32_t i = 0; i < count; ++i) {
      ZnxObject* o = document->GetMember(i);
      const ZnxObjectTypeEntry* e = mObjectTypes.Find(ZnxRuntimeTypeName(o));
      if (ZnxIsSavableObject(o) && e && e->mGeneric) objects.push_back(o);
    }
  }
  for (ZnxObject* object : objects) {
    // Cancel is checked only in the 7.x form and only before each object, so a started object is
    // always finished.
    if (mSeven && mCancelled) break;
    const char* type = ZnxRuntimeTypeName(object);
    if (!WriteObjectHeader(object, type, object->GetKindName() ? object->GetKindName() : "")) continue;
    mStream->BeginBlock();
    if (mSeven) {
      WriteObjectWithProgress(object);
    } else {
      // The 6.x form reports progress before the object's properties are written.
      ProgressStep(object);
      WriteObjectProperties(object);
    }
    mStream->EndBlock();
    mStream->EndField();
  }
}

// Returns false at once, without writing, when the stream or document is missing. Otherwise the
// result reflects only the stream's failure state.
bool ZnxNativeWriteContext::WriteObjectsSection(ZnxDocument* document) {
  if (!mStream || !document) return false;
  ZnxWriteNativeSectionComment(mStream, " Object properties");
  mStream->BeginField("Objects");
  mStream->BeginBlock();
  // Progress runs only while this section writes and is paused again before the block closes.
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
  // The 6.x form opens with a "Documents" step, which only the kind writer can handle.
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
    // For example, a file version that splits into minor 0 adds a trailing GlobalSettings step
    // when a scene is set. Any other minor writes no global settings in the 7.x form.
    ZnxFieldStream::SplitVersionNumber(mStream->GetFileVersion(), &major, &minor, &revision);
    if (minor == 0 && mScene) kind("GlobalSettings");
  }
  // Generic objects come last, after every named kind.
  if (!(mSeven && mCancelled)) WriteGenericObjects(document);
  mProgressPaused = true;
  mStream->EndBlock();
  mStream->EndField();
  return !StreamFailed();
}
