// The sections of a 7.x file that the read driver walks: "Documents", "References",
// "Definitions", "Objects", "Connections" and "Takes".

#include <algorithm>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_header_info.h"
#include "sdk/io/native/znx_native_import_events.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_reference.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Referenced documents are searched into their sub-documents no deeper than this; documents
// placed inside each other in a loop by a file end the search here.
constexpr int32_t kSectionsDocumentSearchDepth = 64;

// Returns the text after the first "::", or the whole text when there is none; null gives an empty
// string. Only the first separator is cut, so "Model::Cube" gives "Cube" and "A::B::C" gives
// "B::C".
const char* SectionsPlainName(const char* text) {
  if (!text) return "";
  const char* cut = std::strstr(text, "::");
  return cut ? cut + 2 : text;
}

// The first element of a document's path name ("Outer::Inner::Name" gives "Outer").
ZnxString SectionsRootDocument(const ZnxObject* document) {
  const ZnxString path = ZnxDocument::GetPathName(document);
  const char* text = path.CStr();
  const char* cut = std::strstr(text, "::");
  return cut ? ZnxString(text, static_cast<uint64_t>(cut - text)) : path;
}

// Recurses into each nested document before matching that document's own objects, one level deeper
// per call, and stops once depth passes 64. Each object's namespaced name, paired with the path of
// the document holding it, is compared against every reference entry. Every matching entry gets
// the object and is marked external, so a later match overwrites an earlier one.
void SectionsSearchDocument(ZnxNativeReferenceList& references, ZnxDocument* other, bool forced,
                            int32_t depth) {
  if (!other || depth > kSectionsDocumentSearchDepth) return;
  const ZnxString otherPath = ZnxDocument::GetPathName(other);
  const int32_t count = other->GetSourceObjectCount<ZnxObject>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxObject* object = other->GetSourceObject<ZnxObject>(i);
    if (!object) continue;
    if (ZnxDocument* inner = ZnxObjectCast<ZnxDocument>(object)) {
      SectionsSearchDocument(references, inner, forced, depth + 1);
    }
    const ZnxString objectName = object->GetNameWithNameSpacePrefix();
    for (int32_t r = 0; r < references.GetCount(); ++r) {
      ZnxNativeReference* entry = references.GetAt(r);
      if (entry && entry->mDocumentPath == otherPath && entry->mObjectName == objectName) {
        entry->mObject = object;
        entry->mExternal = 1;
      }
    }
  }
}

}  // namespace

// Advances the progress by one step labelled with the name, and does nothing when there is no
// progress object or it is suppressed.
void ZnxNativeReaderB::ProgressStep(const char* name) {
  if (mContext->mProgress && !mContext->mProgressSuppressed) mContext->mProgress->Update(1.0f, name);
}

// Id 0 stands for the root node when the document is a scene. Any other id, or 0 for a document
// that is not a scene, is looked up in the context's id map and gives null when unknown.
ZnxObject* ZnxNativeReaderB::ResolveObjectId(int64_t id, const ZnxDocument* document) const {
  if (id == 0) {
    if (const ZnxScene* scene = ZnxObjectCast<ZnxScene>(document)) return scene->GetRootNode();
  }
  return mContext->FindObject(id);
}

// ---- Documents ------------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadDocuments(ZnxDocument* document) {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  // A file without a "Documents" section, or with one that has no block, is not an error and reads
  // as success.
  if (!stream->OpenField("Documents")) return true;
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  bool ok = true;
  // A missing or non-positive count marks the file invalid and prevents any Document from being
  // read. The block and field are still left and closed below so the stream stays balanced.
  if (stream->ReadIntField("Count", 0) <= 0) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "File is corrupted %s", stream->GetFileName().CStr());
    ok = false;
  }
  // The loop ends at the first document that cannot be made, because the failure clears ok.
  for (int32_t index = 0; ok && stream->OpenField("Document"); ++index) {
    const int64_t id = stream->ReadInt64();
    const ZnxString name(stream->ReadString());
    const ZnxString typeName(stream->ReadString());
    const bool entered = stream->EnterBlock();
    // -1 means no root node, both when the field is absent and when the Document has no block.
    const int64_t rootNodeId = entered ? stream->ReadInt64Field("RootNode", -1) : -1;
    ZnxDocument* target = nullptr;
    // The first Document describes the caller's own document, which is reused and renamed rather
    // than created.
    if (index == 0) {
      target = document;
      target->SetInitialName(name.CStr());
      target->SetName(name.CStr());
    } else {
      ZnxClassId classId = FindOrRegisterObjectClass<ZnxObject>(typeName.CStr(), "", mManager);
      // An unknown or unregistrable type falls back to a scene when a root node id was given,
      // otherwise to a plain document.
      if (!classId.IsValid()) classId = rootNodeId != -1 ? ZnxScene::ClassId : ZnxDocument::ClassId;
      ZnxObject* created = mManager->CreateObjectOfClass(classId, name.CStr(), nullptr, nullptr);
      target = ZnxObjectCast<ZnxDocument>(created);
      // Only documents are kept; anything else the type named is not left behind.
      if (!target && created) created->Destroy();
    }
    if (target) {
      c.RegisterObject(id, target);
      // The root node id maps to the scene's own root node. A document that is not a scene gets a
      // new node named "RootNode" to stand in for it.
      if (rootNodeId != -1) {
        if (ZnxScene* scene = ZnxObjectCast<ZnxScene>(target)) {
          c.RegisterObject(rootNodeId, scene->GetRootNode());
        } else {
          c.RegisterObject(rootNodeId, ZnxNode::Create(target, "RootNode"));
        }
      }
      if (entered) {
        ProgressStep(target->GetName());
        // Scene information is looked for only after the document's properties read successfully.
        if (ReadProperties70(stream, target)) {
          // Like the importer's, the information belongs to its document alone.
          if (ZnxDocumentInfo* info = ReadSceneInfo()) target->SetDocumentInfo(info);
        }
      }
    } else {
      ok = false;
    }
    // The block is left only if it was entered, and always before the field is closed, keeping the
    // stream's nesting in step.
    if (entered) stream->LeaveBlock();
    stream->CloseField();
  }
  stream->LeaveBlock();
  stream->CloseField();
  return ok;
}

ZnxDocumentInfo* ZnxNativeReaderB::ReadSceneInfo() {
  ZnxNativeReadContext& c = *mContext;
  // Returns null when there is no stream or no "SceneInfo" field; the progress is passed on only
  // when it is not suppressed.
  if (!c.mStream || !c.mStream->OpenField("SceneInfo")) return nullptr;
  ZnxDocumentInfo* info =
      ReadNativeSceneInfo(c.mStream, mManager, c.mProgressSuppressed ? nullptr : c.mProgress);
  c.mStream->CloseField();
  return info;
}

// ---- References -----------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadReferences(ZnxDocument* document, ZnxNativeReferenceList& references) {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  // As with Documents, an absent or empty "References" section is treated as success.
  if (!stream->OpenField("References")) return true;
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  while (stream->OpenField("Reference")) {
    const ZnxString referenceName(stream->ReadString());
    // Any second value other than "External" makes the reference internal.
    const bool external = std::strcmp(stream->ReadString(), "External") == 0;
    if (stream->EnterBlock()) {
      // An entry is created only for a Reference that has a block; a Reference without a block is
      // skipped.
      auto* entry = ZnxNew<ZnxNativeReference>();
      entry->mExternal = external ? 1 : 0;
      entry->mReferenceName = referenceName;
      // -1 marks "no id" and stays in place unless an internal 7.x reference supplies one.
      entry->mObjectId = -1;
      if (stream->OpenField("Object")) {
        // 6.x references name their object only; 7.x internal ones give its id first.
        if (!external && !IsNativeSixLayout(stream)) entry->mObjectId = stream->ReadInt64();
        entry->mObjectName = stream->ReadString();
        stream->CloseField();
      }
      ZnxString last;
      // The last path element is not kept, and the document name is set to the root element.
      c.ReadDocumentPath(entry->mRootDocument, entry->mDocumentPath, last);
      entry->mDocumentName = entry->mRootDocument;
      references.Add(entry);
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  // All "FilePathUrl" fields are read after all "Reference" fields.
  while (stream->OpenField("FilePathUrl")) {
    ZnxEventReferencedDocument event;
    event.mFilePathUrl = stream->ReadString();
    if (stream->EnterBlock()) {
      event.mObjectType = stream->ReadStringField("ObjectType", "");
      ZnxString root;
      ZnxString path;
      c.ReadDocumentPath(root, path, event.mDocumentName);
      // The parent path is the path without its last element and the "::" before it.
      const int64_t parentLength = static_cast<int64_t>(path.GetLen()) -
                                   static_cast<int64_t>(event.mDocumentName.GetLen()) - 2;
      event.mParentPath = parentLength > 0 ? ZnxString(path.CStr(), static_cast<uint64_t>(parentLength)) : ZnxString();
      ZnxString full(event.mParentPath);
      if (!full.IsEmpty()) full += "::";
      full += event.mDocumentName;
      // The 6.x layout announces every referenced document.
      if (document && (IsNativeSixLayout(stream) || references.HasExternalDocument(full.CStr()))) {
        document->GetEmitter().Emit(event);
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  stream->LeaveBlock();
  stream->CloseField();
  return true;
}

void ZnxNativeReaderB::ResolveReferences(ZnxNativeReferenceList& references, ZnxDocument* document,
                                         ZnxDocument* other, bool forced) {
  (void)document;
  SectionsSearchDocument(references, other, forced, 0);
}

void ZnxNativeReaderB::ResolveReferences(ZnxNativeReferenceList& references, ZnxDocument* document) {
  // Nothing is searched without a document or when there are no references.
  if (!document || references.GetCount() == 0) return;
  const ZnxString ownRoot = SectionsRootDocument(document);
  const bool ownIsLibrary = ZnxObjectCast<ZnxLibrary>(document) != nullptr;
  for (int32_t i = 0; i < mManager->GetDocumentCount(); ++i) {
    ZnxDocument* other = mManager->GetDocument(i);
    if (!other || other == document) continue;
    // Documents under another root document are always searched. Documents under the same root are
    // searched only when both are libraries and the other is not the root, system or user library.
    if (SectionsRootDocument(other) != ownRoot) {
      ResolveReferences(references, document, other, false);
    } else if (ownIsLibrary && ZnxObjectCast<ZnxLibrary>(other) &&
               other != static_cast<ZnxDocument*>(mManager->GetRootLibrary()) &&
               other != static_cast<ZnxDocument*>(mManager->GetSystemLibrary()) &&
               other != static_cast<ZnxDocument*>(mManager->GetUserLibrary())) {
      ResolveReferences(references, document, other, true);
    }
  }
  // Any external entry left without an object after the search sets one UnknownError status, and
  // the break keeps it from being set more than once.
  for (int32_t r = 0; r < references.GetCount(); ++r) {
    const ZnxNativeReference* entry = references.GetAt(r);
    if (entry && entry->mExternal && !entry->mObject) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unresolved external references");
      break;
    }
  }
}

// ---- Definitions ----------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadDefinitions(ZnxDocument* /*document*/, ZnxNativeTypeList& types) {
  // Adapts ReadProperties70 to the callback shape that ReadNativeDefinitions expects, ignoring the
  // reader argument.
  auto readProperties = [](void* /*reader*/, ZnxFieldStream* stream, ZnxObject* templ) {
    return ReadProperties70(stream, templ);
  };
  return ReadNativeDefinitions(mContext->mStream, mManager, types, mContext->mTemplates, readProperties,
                               nullptr);
}

// Moves each named type of the first list to the front in turn, so the later names end up first:
// NodeAttribute, Model, Material, ProceduralTexture, Texture, Video. The second list goes to the
// back in its own order, ending with Folder. For example [Folder, Geometry, Video, Model] becomes
// [Model, Video, Geometry, Folder]. Absent names are skipped, and only the first occurrence of a
// duplicate is moved.
void ZnxNativeReaderB::OrderObjectTypes(ZnxNativeTypeList& types) {
  for (const char* name : {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"}) {
    auto it = std::find(types.begin(), types.end(), ZnxString(name));
    if (it != types.end()) std::rotate(types.begin(), it, it + 1);
  }
  for (const char* name : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) {
    auto it = std::find(types.begin(), types.end(), ZnxString(name));
    if (it != types.end()) std::rotate(it, it + 1, types.end());
  }
}

// ---- Objects --------------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadObjects(ZnxDocument* document, ZnxNativeTypeList& types,
                                   ZnxNativeReferenceList& references) {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  // Without an "Objects" section the result only reflects a cancellation made earlier.
  if (!stream->OpenField("Objects")) return !c.mCancelled;
  if (stream->EnterBlock()) {
    OrderObjectTypes(types);
    for (const ZnxString& type : types) {
      if (c.mCancelled) break;
      while (!c.mCancelled && stream->OpenField(type.CStr())) {
        const int64_t id = stream->ReadInt64();
        const ZnxString fullName(stream->ReadString());
        const ZnxString subType(stream->ReadString());
        const char* name = SectionsPlainName(fullName.CStr());
        ZnxObject* reference = nullptr;
        ZnxDocument* container = document;
        // The values after the subtype are optional: "ReferenceTo" with a reference name, then
        // "Doc" with a document id. Each one is read only while values remain.
        ZnxString token(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
        if (token == "ReferenceTo") {
          const ZnxString referenceName(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
          for (int32_t r = 0; r < references.GetCount(); ++r) {
            const ZnxNativeReference* entry = references.GetAt(r);
            if (!entry || entry->mReferenceName != referenceName) continue;
            // The first entry with a matching name decides. An external entry gives the object
            // found by the document search, which may be null, and an internal one is looked up by
            // its id.
            reference = entry->mExternal ? entry->mObject : ResolveObjectId(entry->mObjectId, document);
            break;
          }
          token = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
        }
        // The object goes into the document with the given id only when that id resolves to a
        // document; otherwise it stays in the caller's document.
        if (token == "Doc" && stream->GetRemainingValueCount() > 0) {
          if (ZnxDocument* holder = ZnxObjectCast<ZnxDocument>(ResolveObjectId(stream->ReadInt64(), document))) {
            container = holder;
          }
        }
        // An object field without a block is skipped entirely.
        if (stream->HasBlock()) {
          if (stream->EnterBlock()) {
            ReadObject(container, type.CStr(), subType.CStr(), name, id, reference, references);
            // Cancellation requested through the progress is checked after each object and ends
            // both loops.
            if (c.mProgress && c.mProgress->IsCancelled()) c.mCancelled = true;
            stream->LeaveBlock();
          } else if (mStatus && mStatus->GetCode() == ZnxStatus::InvalidFile) {
            c.mCancelled = true;
          }
        }
        stream->CloseField();
      }
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  return !c.mCancelled;
}

// ---- Connections ----------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadConnections(ZnxDocument* document) {
  ZnxFieldStream* stream = mContext->mStream;
  if (!stream->OpenField("Connections")) return true;
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  // The named property of an object; invalid when either is missing.
  auto propertyOf = [](ZnxObject* object, const char* name) {
    return object ? object->FindPropertyByPath(name, true) : ZnxProperty();
  };
  while (stream->OpenField("C")) {
    // The kind is copied into a zeroed 32-byte buffer and cut to 31 characters, so it always stays
    // terminated.
    char kind[32] = {0};
    std::strncpy(kind, stream->ReadString(), sizeof(kind) - 1);
    ZnxObject* sourceObject = nullptr;
    ZnxObject* destinationObject = nullptr;
    ZnxProperty sourceProperty;
    ZnxProperty destinationProperty;
    bool known = true;
    // "OO" and "OD" are handled alike: the source id comes first, then the destination id.
    if (std::strcmp(kind, "OO") == 0 || std::strcmp(kind, "OD") == 0) {
      sourceObject = ResolveObjectId(stream->ReadInt64(), document);
      destinationObject = ResolveObjectId(stream->ReadInt64(), document);
    } else if (std::strcmp(kind, "PO") == 0) {
      ZnxObject* owner = ResolveObjectId(stream->ReadInt64(), document);
      sourceProperty = propertyOf(owner, stream->ReadString());
      destinationObject = ResolveObjectId(stream->ReadInt64(), document);
    } else if (std::strcmp(kind, "OP") == 0) {
      sourceObject = ResolveObjectId(stream->ReadInt64(), document);
      ZnxObject* owner = ResolveObjectId(stream->ReadInt64(), document);
      destinationProperty = propertyOf(owner, stream->ReadString());
    } else if (std::strcmp(kind, "PP") == 0) {
      ZnxObject* sourceOwner = ResolveObjectId(stream->ReadInt64(), document);
      sourceProperty = propertyOf(sourceOwner, stream->ReadString());
      ZnxObject* destinationOwner = ResolveObjectId(stream->ReadInt64(), document);
      destinationProperty = propertyOf(destinationOwner, stream->ReadString());
    } else if (std::strcmp(kind, "EP") == 0) {
      // "EP" has no source id; the document itself is the source.
      sourceObject = document;
      ZnxObject* owner = ResolveObjectId(stream->ReadInt64(), document);
      destinationProperty = propertyOf(owner, stream->ReadString());
    } else {
      // Unknown kinds still have their field closed and are then skipped.
      known = false;
    }
    stream->CloseField();
    if (!known) continue;
    // Object-to-object links that IsNativeNeverAChild rejects for this document are dropped.
    if (sourceObject && destinationObject && IsNativeNeverAChild(document, sourceObject)) continue;
    if (sourceProperty.IsValid()) {
      // A property source connects to the destination property when one was given, otherwise to
      // the destination object's root property.
      ZnxProperty target = destinationProperty.IsValid()
                               ? destinationProperty
                               : (destinationObject ? destinationObject->GetRootProperty() : ZnxProperty());
      if (target.IsValid() && !target.IsConnectedSourceProperty(sourceProperty)) {
        target.ConnectSourceProperty(sourceProperty);
      }
    } else if (sourceObject && destinationProperty.IsValid()) {
      if (!destinationProperty.IsConnectedSource(sourceObject)) destinationProperty.ConnectSource(sourceObject);
    } else if (sourceObject && destinationObject) {
      ZnxProperty& root = destinationObject->GetRootProperty();
      // A repeated object link is normally ignored. A repeat is added again only for a texture
      // into a layered texture or a material onto a node.
      if (!root.IsConnectedSource(sourceObject)) {
        root.ConnectSource(sourceObject);
      } else if ((ZnxObjectCast<ZnxLayeredTexture>(destinationObject) && ZnxObjectCast<ZnxTexture>(sourceObject)) ||
                 (ZnxObjectCast<ZnxNode>(destinationObject) && ZnxObjectCast<ZnxSurfaceMaterial>(sourceObject))) {
        // A layered texture may hold one texture in several layers, a node one material on
        // several of its polygon groups.
        root.ConnectSource(sourceObject);
      }
    }
  }
  stream->LeaveBlock();
  stream->CloseField();
  return true;
}

// ---- Takes ----------------------------------------------------------------------------------

bool ZnxNativeReaderB::ReadTakes(ZnxDocument* document) {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  // Takes apply only to scenes; any other document skips the section and reads as success.
  if (!ZnxObjectCast<ZnxScene>(document) || !stream->OpenField("Takes")) return true;
  if (stream->EnterBlock()) {
    while (stream->OpenField("Take")) {
      const char* name = stream->ReadString();
      // Empty take names are ignored. The first take info with the same name is used, and only a
      // selected one is applied, so among several selected takes the last one read wins.
      if (name && *name) {
        for (const ZnxTakeInfo* take : c.mTakeInfos) {
          if (take && take->mName == name) {
            if (take->mSelected) document->SetTakeInfo(*take);
            break;
          }
        }
      }
      stream->CloseField();
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  return true;
}
