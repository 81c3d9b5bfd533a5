/*
 * Shared state for one native write. BeginWrite resets the ids, references, type table and cancel
 * state, so every export numbers its objects afresh, and EndWrite drops the document and scene.
 * Sections write through mStream and learn of failure through mStatus; SectionFailed runs at a
 * section's end. FindReferenceName finds only objects that WriteReferencesSection has already
 * listed. The layout flag chooses between the 7.x and 6.x forms of properties, document paths and
 * reference objects.
 */
#include "sdk/io/native/writer/znx_native_write_context.h"

#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/io/native/writer/znx_native_property_writer.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_property_type_code.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

ZnxNativeWriteContext::ZnxNativeWriteContext(ZnxManager* manager, ZnxStatus* status, bool sevenLayout)
    : mManager(manager), mStatus(status), mSeven(sevenLayout) {}

void ZnxNativeWriteContext::BeginWrite(ZnxDocument* document) {
  mDocument = document;
  // For a document that is not a scene mScene is null, so no object receives the root's id 0.
  mScene = ZnxObjectCast<ZnxScene>(document);
  mObjectTypes.Clear();
  mReferences.clear();
  mIds.clear();
  mNextId = 1;
  mCancelled = false;
  // Progress starts paused, so ProgressStep does nothing until a caller clears the pause.
  mProgressPaused = true;
  mDeferredFailure = ZnxString();
}

void ZnxNativeWriteContext::EndWrite() {
  mDocument = nullptr;
  mScene = nullptr;
}

// Ids are given out lazily in the order of first request. Asking for A, B, then A again gives 1,
// 2, 1. Null and the root node give 0 and use up no number.
int64_t ZnxNativeWriteContext::GetObjectId(const ZnxObject* object) {
  if (!object) return 0;
  if (mScene && object == mScene->GetRootNode()) return 0;
  auto [at, added] = mIds.emplace(object, mNextId);
  if (added) ++mNextId;
  return at->second;
}

void ZnxNativeWriteContext::ProgressStep(const ZnxObject* object) {
  if (!mProgress || mProgressPaused) return;
  mProgress->Update(1.0f, object ? object->GetName() : "");
  // Only 7.x copies the cancel flag here; under 6.x mCancelled does not change.
  if (mSeven) mCancelled = mProgress->IsCancelled();
}

void ZnxNativeWriteContext::WriteObjectProperties(ZnxObject* object) {
  if (mSeven)
    ZnxWriteProperties70(mStream, object, &mObjectTypes);
  else
    ZnxWriteProperties60(mStream, object, mCompatible);
}

bool ZnxNativeWriteContext::WriteObjectWithProgress(ZnxObject* object) {
  ProgressStep(object);
  WriteObjectProperties(object);
  // False whenever the status holds an error, including one left by an earlier section.
  return !StreamFailed();
}

bool ZnxNativeWriteContext::WriteNodeWithProgress(ZnxNode* node) {
  if (!node) return WriteObjectWithProgress(node);
  // The file carries the pivot set and the limit records as the node's properties, but the
  // scene keeps the properties it had: syncing them for good would change what the caller and
  // every later write read (a scaling maximum of 1 would become 0).
  enum Kind { eBool, eInt, eVector };
  struct Saved {
    ZnxProperty mProperty;
    Kind mKind;
    bool mLocal;
    bool mBool;
    int32_t mInt;
    ZnxVector3 mVector;
  };
  ZnxArray<ZnxProperty> properties;
  node->GetPivotInfoProperties(properties);
  std::vector<Saved> saved;
  // Invalid properties are neither saved nor restored. Every property that is not a bool or a
  // vector is treated as an integer, which covers enumerations.
  for (int32_t i = 0; i < properties.GetCount(); ++i) {
    ZnxProperty& p = properties[i];
    if (!p.IsValid()) continue;
    const int32_t type = p.GetPropertyDataType().GetType();
    const Kind kind = type == ZnxPropertyTypeCode<bool>::kCode         ? eBool
                      : type == ZnxPropertyTypeCode<ZnxVector3>::kCode ? eVector
                                                                       : eInt;  // enumerations
    // Value origin 0 is taken to mean a value set on the node itself.
    saved.push_back(Saved{p, kind, p.GetValueOrigin() == 0, p.Get<bool>(), p.Get<int32_t>(), p.Get<ZnxVector3>()});
  }
  // The sync comes after the snapshot so that the snapshot holds the scene's own values.
  node->UpdatePropertiesFromPivotInfo();
  const bool written = WriteObjectWithProgress(node);
  for (Saved& s : saved) {
    if (!s.mLocal) {
      // An inherited value is not rewritten; its origin is switched back, so it follows its source
      // again. Restoring happens even when the write failed.
      s.mProperty.SetValueOrigin(1);  // the inherited value again
    } else if (s.mKind == eBool) {
      s.mProperty.Set(s.mBool);
    } else if (s.mKind == eVector) {
      s.mProperty.Set(s.mVector);
    } else {
      s.mProperty.Set(s.mInt);
    }
  }
  return written;
}

bool ZnxNativeWriteContext::StreamFailed() const { return mStatus && mStatus->Error(); }

bool ZnxNativeWriteContext::SectionFailed() {
  if (!StreamFailed()) return false;
  // The stream's own reason says more than a full disk would; only a failure without one is
  // reported as the disk being full.
  if (mStatus->GetMessage().IsEmpty())
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, mSeven ? "out of disk space" : "Out of disk space");
  return true;
}

bool ZnxNativeWriteContext::Option(const char* name, bool fallback) const {
  return ZnxNativeBoolOption(mIOSettings, name, fallback);
}

// ---- Documents ------------------------------------------------------------------------------

bool ZnxNativeWriteContext::WriteDocumentDescription(ZnxDocument* document) {
  // Returns false without touching the status when there is no stream or no document.
  if (!mStream || !document) return false;
  ZnxWriteNativeSectionComment(mStream, " Document Description");
  mStream->BeginField("Document");
  mStream->BeginBlock();
  mStream->WriteStringField("Name", document->GetName());
  mStream->EndBlock();
  mStream->EndField();
  return !SectionFailed();
}

bool ZnxNativeWriteContext::WriteDocumentsSection(ZnxDocument* document) {
  if (!mStream || !document) return false;
  std::vector<ZnxDocument*> documents;
  ZnxCollectDocumentTree(document, documents);
  ZnxWriteNativeSectionComment(mStream, " Documents Description");
  mStream->BeginField("Documents");
  mStream->BeginBlock();
  mStream->WriteIntField("Count", static_cast<int32_t>(documents.size()));
  // Count is written before the loop, which stops at the first stream error; that error is then
  // reported by SectionFailed.
  for (size_t i = 0; i < documents.size() && !StreamFailed(); ++i) {
    ZnxDocument* at = documents[i];
    mStream->BeginField("Document");
    mStream->WriteInt64(GetObjectId(at));
    mStream->WriteString(at->GetName());
    mStream->WriteString(ZnxRuntimeTypeName(at));
    mStream->BeginBlock();
    // Reported whatever the pause: a cancel before the objects ends the write early.
    if (mProgress) {
      mProgress->Update(1.0f, at->GetName());
      mCancelled = mProgress->IsCancelled();
    }
    WriteObjectProperties(at);
    if (ZnxScene* scene = ZnxObjectCast<ZnxScene>(at))
      mStream->WriteInt64Field("RootNode", scene->GetRootNode() ? GetObjectId(scene->GetRootNode()) : 0);
    // The first collected document gets no scene information here.
    if (i > 0 && at->GetDocumentInfo()) WriteSceneInfo(at->GetDocumentInfo());
    mStream->EndBlock();
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
  return !SectionFailed();
}

// ---- References -----------------------------------------------------------------------------

namespace {

// 7.x writes one "DocumentPath" field holding every name. 6.x nests one "Document" block per path
// entry and then closes them all, so the path A, B becomes Document "A" { Document "B" { } }.
void ReferencesWriteDocumentPath(ZnxFieldStream* s, bool seven, ZnxDocument* document) {
  ZnxArray<ZnxObject*> path;
  ZnxDocument::GetDocumentPath(document, path);
  if (seven) {
    s->BeginField("DocumentPath");
    for (ZnxObject* at : path) s->WriteZnxString(at->GetNameWithoutNameSpace());
    s->EndField();
    return;
  }
  for (ZnxObject* at : path) {
    s->BeginField("Document");
    s->WriteZnxString(at->GetNameWithoutNameSpace());
    s->BeginBlock();
  }
  for (int32_t i = 0; i < path.GetCount(); ++i) {
    s->EndBlock();
    s->EndField();
  }
}

}  // namespace

// A linear search in which the first recorded match wins.
const ZnxString* ZnxNativeWriteContext::FindReferenceName(const ZnxObject* object) const {
  for (const auto& [referenced, name] : mReferences) {
    if (referenced == object) return &name;
  }
  return nullptr;
}

bool ZnxNativeWriteContext::WriteReferencesSection(ZnxDocument* document) {
  if (!mStream || !document) return false;
  ZnxWriteNativeSectionComment(mStream, " Document References");
  mStream->BeginField("References");
  mStream->BeginBlock();
  ZnxArray<ZnxDocument*> documents;
  document->GetReferencedDocuments(documents);
  for (ZnxDocument* referenced : documents) {
    ZnxDocumentInfo* info = referenced ? referenced->GetDocumentInfo() : nullptr;
    const ZnxString url = info ? info->SrcDocumentUrl.Get<ZnxString>() : ZnxString();
    // Referenced documents without a source URL are skipped. Others are written resolved and
    // relative to the output file.
    if (url.IsEmpty()) continue;
    mStream->BeginField("FilePathUrl");
    mStream->WriteZnxString(mStream->GetRelativeToFile(ZnxPathUtils::Resolve(url.CStr()).CStr()));
    mStream->BeginBlock();
    const bool library = referenced->GetCreationClass() == ZnxLibrary::ClassId;
    mStream->WriteStringField("ObjectType", library ? "Library" : ZnxRuntimeTypeName(referenced));
    ReferencesWriteDocumentPath(mStream, mSeven, referenced);
    mStream->EndBlock();
    mStream->EndField();
  }
  // The counter runs across every referenced document, so names are unique within the write: two
  // objects from the first document and one from the second get Reference_1, Reference_2 and
  // Reference_3.
  int32_t counter = 1;
  for (ZnxDocument* referenced : documents) {
    ZnxArray<ZnxObject*> objects;
    document->GetReferencedObjects(referenced, objects);
    ZnxArray<ZnxObject*> path;
    ZnxDocument::GetDocumentPath(referenced, path);
    bool internal = false;
    // A reference is internal when the document being written lies on the referenced document's
    // path.
    for (ZnxObject* at : path) internal = internal || at == document;
    for (ZnxObject* object : objects) {
      ZnxString name = "Reference_";
      name += ZnxString(counter++);
      // Recorded before its field is written, so FindReferenceName finds it even if the stream
      // fails afterwards.
      mReferences.emplace_back(object, name);
      mStream->BeginField("Reference");
      mStream->WriteZnxString(name);
      mStream->WriteString(internal ? "Internal" : "External");
      mStream->BeginBlock();
      mStream->BeginField("Object");
      // 7.x internal references also carry the object's id, which assigns one if the object had
      // none yet.
      if (mSeven && internal) mStream->WriteInt64(GetObjectId(object));
      mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
      // The 6.x form gives the "Object" field an empty block.
      if (!mSeven) {
        mStream->BeginBlock();
        mStream->EndBlock();
      }
      mStream->EndField();
      ReferencesWriteDocumentPath(mStream, mSeven, referenced);
      mStream->EndBlock();
      mStream->EndField();
    }
  }
  mStream->EndBlock();
  mStream->EndField();
  return !SectionFailed();
}
