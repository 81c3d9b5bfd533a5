/*
 * ZnxNativeWriterA writes the 6.x native layout. FileCreate checks the version name, makes a field
 * stream and writes a 6100 header to a file or user stream. Write checks the version again, then
 * runs WriteDocument inside ZnxRunNativeWriteFrame. WriteDocument drives the shared write context
 * through the sections in a fixed order, and the context calls back through mKindWriter for each
 * object kind. FileCreate must come before Write, and FileClose deletes the stream.
 */
#include "sdk/io/native/writer/znx_native_writer_a.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_write_frame.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"

ZnxNativeWriterA::ZnxNativeWriterA(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status), mExporter(exporter), mContext(manager, status, false) {
  if (exporter) SetIOSettings(exporter->GetIOSettings());
  // The context calls this for each kind. "PluginParameters" goes to WritePluginParameters on the
  // context's stream; any other kind goes to WriteObjectsOfKind for the context's document.
  mContext.mKindWriter = [this](ZnxNativeWriteContext& context, const char* kind) {
    if (std::strcmp(kind, "PluginParameters") == 0)
      WritePluginParameters(context.mStream, false);
    else
      WriteObjectsOfKind(context.mDocument, kind);
  };
}

ZnxNativeWriterA::~ZnxNativeWriterA() {
  // A stream still open at destruction is closed.
  if (mStream) FileClose();
}

bool ZnxNativeWriterA::PrepareStream() {
  // Names the 6.x writer cannot write, such as "ZNX201600", fail here before any stream exists.
  if (!ZnxIsNativeSixVersionName(GetVersionName())) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported file version %s", GetVersionName());
    return false;
  }
  // An existing stream is reused; a new one takes its cache size from the settings, 8 when absent.
  if (!mStream) {
    mStream = ZnxNew<ZnxFieldStream>(mStatus, false);
    mStream->SetCacheSize(ZnxNativeCacheSize(GetIOSettings()));
  }
  return true;
}

bool ZnxNativeWriterA::FileCreate(const char* fileName) {
  if (!PrepareStream()) return false;
  ZnxFileHeaderInfo local;
  // The exporter's header info is used when it has one, otherwise a local one that lasts only for
  // this call. Either way the version becomes 6100 with no time stamp.
  ZnxFileHeaderInfo* info = mExporter && mExporter->GetFileHeaderInfo() ? mExporter->GetFileHeaderInfo() : &local;
  info->mFileVersion = 6100;
  info->mTimeStampPresent = false;
  const ZnxString path = ZnxNativeOutputPath(fileName);
  // Mode 1 passes true and false, mode 2 passes true and true, and any other mode passes false and
  // false.
  return mStream->CreateFileWithHeader(path.CStr(), this, mMode == 1 || mMode == 2, mMode == 2, info);
}

bool ZnxNativeWriterA::FileCreate(ZnxUserStream* stream, void* streamData) {
  if (!PrepareStream()) return false;
  ZnxFileHeaderInfo local;
  ZnxFileHeaderInfo* info = mExporter && mExporter->GetFileHeaderInfo() ? mExporter->GetFileHeaderInfo() : &local;
  info->mFileVersion = 6100;
  info->mTimeStampPresent = false;
  return mStream->CreateStreamWithHeader(stream, streamData, this, mMode == 1 || mMode == 2, mMode == 2, info);
}

bool ZnxNativeWriterA::FileClose() {
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  const bool closed = mStream->Close();
  // The stream is deleted even when Close fails, and Close's result is returned.
  ZnxDelete(mStream);
  mStream = nullptr;
  return closed;
}

void ZnxNativeWriterA::SetProgress(ZnxProgress* progress) { mContext.mProgress = progress; }

void ZnxNativeWriterA::WriteObjectProperties(ZnxObject* object) {
  // Lends mStream to the context only while it has none, then restores it. A call made outside
  // WriteDocument therefore leaves the context without a stream.
  ZnxFieldStream* saved = mContext.mStream;
  if (!mContext.mStream) mContext.mStream = mStream;
  mContext.WriteObjectProperties(object);
  mContext.mStream = saved;
}

bool ZnxNativeWriterA::WriteObjectWithProgress(ZnxObject* object) { return mContext.WriteObjectWithProgress(object); }

bool ZnxNativeWriterA::HideProperty(ZnxObject* object, const char* propertyName) {
  return mHidden.Hide(object, propertyName);
}


bool ZnxNativeWriterA::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  // An empty name becomes "ZNX201000", and the change stays on the writer for later writes.
  if (mVersionName.IsEmpty()) mVersionName = "ZNX201000";
  if (!ZnxIsNativeSixVersionName(mVersionName.CStr())) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported file version %s", mVersionName.CStr());
    return false;
  }
  // Only "ZNX200900v7" turns on the context's compatible mode.
  mContext.mCompatible = mVersionName == "ZNX200900v7";
  return ZnxRunNativeWriteFrame(*this, document, [&] { return WriteDocument(document, nullptr); });
}

bool ZnxNativeWriterA::WriteTakesSection(ZnxDocument* document) { return mContext.WriteTakesSection(document); }

bool ZnxNativeWriterA::HasAnimationInLayer(const ZnxObject* object, ZnxAnimLayer* layer) {
  return ZnxNativeWriteContext::HasAnimationInLayer(object, layer);
}

// True until the context reports a failed section.
bool ZnxNativeWriterA::StatusTest() { return !mContext.SectionFailed(); }

bool ZnxNativeWriterA::WriteDocument(ZnxDocument* document, ZnxFieldStream* stream) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxNativeWriteContext& c = mContext;
  // BeginWrite starts the context's state for this write, and EndWrite below closes it.
  c.BeginWrite(document);
  mLayeredTexturesWritten.clear();
  c.mIOSettings = GetIOSettings();
  // Sub-document objects are lifted here and put back by PutBackSubDocumentObjects after all
  // sections.
  c.LiftSubDocumentObjects(document);
  c.mStream = stream ? stream : mStream;
  bool ok = true;
  // Without a stream no section runs, but the undo steps at the end still do.
  if (!c.mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    ok = false;
  }
  // Layer materials and textures, and the videos of media files, for the write only.
  ZnxNativeWriteConnections connections;
  // Made before any section so they appear in Definitions, Objects and Connections. They are taken
  // back after the sections whether or not writing succeeded.
  connections.Make(document);
  // The password goes first, before any section of the body, so that no field of the body
  // is written before the reader can be asked for it.
  if (ok) ZnxApplyNativePassword(c.mStream, c.mIOSettings);
  // Each section runs only when every earlier one succeeded. A cancel during Objects therefore
  // leaves a file with no Connections or Takes.
  if (ok) ok = c.WriteDocumentDescription(document);
  if (ok) ok = c.WriteReferencesSection(document);
  if (ok) {
    c.CollectObjectTypes(document);
    c.SetObjectTypeFlags();
    // The progress total is the number of collected object types' members, set before the sections
    // that report against it.
    if (c.mProgress) c.mProgress->SetTotal(static_cast<float>(c.mObjectTypes.GetTotal()));
    ok = c.WriteDefinitionsSection(document) && StatusTest();
  }
  if (ok) ok = c.WriteObjectsSection(document) && StatusTest();
  if (ok) ok = c.WriteConnectionsSection(document) && StatusTest();
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  // Takes are written only for scenes, and only when the "Animation" option is on (default true).
  if (ok && scene && c.Option("Animation", true)) ok = WriteTakesSection(document) && StatusTest();
  if (ok && scene && c.Option("Global_Settings", true)) {
    // The result of the version 5 section and its status test do not change ok.
    c.WriteVersion5(scene);
    StatusTest();
  }
  // Only the top-level call, with no stream passed in, closes the section. A summary follows only
  // for a binary scene.
  if (!stream && mStream) {
    mStream->CloseSection();
    if (scene && mStream->IsBinary()) c.WriteSummarySection(scene, 0);
  }
  // A deferred failure becomes the status message only when no error is already set.
  if (!c.mDeferredFailure.IsEmpty() && mStatus && !mStatus->Error())
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", c.mDeferredFailure.CStr());
  // The undo steps run in the reverse order of their setup, whatever ok is.
  c.PutBackSubDocumentObjects(document);
  connections.TakeBack();
  c.EndWrite();
  c.mStream = nullptr;
  return ok;
}
