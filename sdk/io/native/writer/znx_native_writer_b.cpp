#include "sdk/io/native/writer/znx_native_writer_b.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_write_frame.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"

ZnxNativeWriterB::ZnxNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t mode, int32_t id,
                                   ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status), mCore(ZnxNew<ZnxNativeWriterBCore>(manager, exporter, this, status)) {
  mCore->mFileMode = mode;
  if (exporter) SetIOSettings(exporter->GetIOSettings());
  mCore->mKindWriter = [this](ZnxNativeWriteContext& context, const char* kind) {
    if (std::strcmp(kind, "PluginParameters") == 0)
      WritePluginParameters(context.mStream, true);
    else
      WriteObjectsOfKind(context.mDocument, kind);
  };
  mNodeAttributeContentWriter = [](ZnxNativeWriterB& writer, ZnxNodeAttribute* attribute) {
    writer.WriteNodeAttributeContent(attribute);
  };
}

ZnxNativeWriterB::~ZnxNativeWriterB() {
  if (mCore->mStream) FileClose();
  ZnxDelete(mCore);
}

int32_t ZnxNativeWriterB::GetMode() const { return mCore->mFileMode; }
ZnxExporter* ZnxNativeWriterB::GetExporter() const { return mCore->mExporter; }
bool ZnxNativeWriterB::IsFileOpen() { return mCore->mStream != nullptr; }

void ZnxNativeWriterB::SetIOSettings(ZnxIOSettings* settings) {
  ZnxFormatWriter::SetIOSettings(settings);
  mCore->mIOSettings = settings;
}

void ZnxNativeWriterB::SetProgress(ZnxProgress* progress) { mCore->mProgress = progress; }

bool ZnxNativeWriterB::PrepareStream(int32_t* fileVersion) {
  *fileVersion = ZnxNativeSevenFileVersion(GetVersionName());
  if (*fileVersion == 0) {
    // A 6.x or unknown name would give a file that claims a version it does not follow.
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported file version %s", GetVersionName());
    return false;
  }
  if (mVersionName.IsEmpty()) mVersionName = "ZNX201600";
  mCore->mFileVersion = *fileVersion;
  if (!mCore->mStream) {
    mCore->mStream = ZnxNew<ZnxFieldStream>(mStatus, *fileVersion >= 7500);
    mCore->mStream->SetCacheSize(ZnxNativeCacheSize(GetIOSettings()));
  }
  mCore->mStream->SetVersion7Mode(true);
  return true;
}

bool ZnxNativeWriterB::FileCreate(const char* fileName) {
  int32_t version = 0;
  if (!PrepareStream(&version)) return false;
  const int32_t mode = mCore->mFileMode;
  return mCore->mStream->CreateFile(ZnxNativeOutputPath(fileName).CStr(), this, version, mode == 1 || mode == 2,
                                    mode == 2);
}

bool ZnxNativeWriterB::FileCreate(ZnxUserStream* stream, void* streamData) {
  int32_t version = 0;
  if (!PrepareStream(&version)) return false;
  const int32_t mode = mCore->mFileMode;
  return mCore->mStream->CreateStream(stream, streamData, this, version, mode == 1 || mode == 2, mode == 2);
}

bool ZnxNativeWriterB::FileClose() {
  if (!mCore->mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  const bool closed = mCore->mStream->Close();
  ZnxDelete(mCore->mStream);
  mCore->mStream = nullptr;
  return closed;
}

void ZnxNativeWriterB::GetWriteOptions() {
  ZnxIOSettings* settings = GetIOSettings();
  if (!settings) return;
  for (const char* name : {"EMBEDDED", "COLLAPSE EXTERNALS", "Compress_Arrays"})
    settings->SetBoolProp(ZnxNativeOptionPath(name).CStr(), true);
  ZnxProperty skipped = settings->GetOption(ZnxNativeOptionPath("Embedded_Skipped_Properties").CStr());
  if (!skipped.IsValid()) return;
  skipped.DestroyChildren();
  const char* const names[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
  for (int32_t i = 0; i < 3; ++i) {
    ZnxString childName = "#";
    childName += ZnxString(i);
    const ZnxString value = names[i];
    settings->AddProperty(skipped, childName.CStr(), ZnxWqStringDT, childName.CStr(), &value);
  }
}

void ZnxNativeWriterB::WriteObjectProperties(ZnxObject* object) { mCore->WriteObjectProperties(object); }

bool ZnxNativeWriterB::WriteObjectWithProgress(ZnxObject* object) { return mCore->WriteObjectWithProgress(object); }

bool ZnxNativeWriterB::HideProperty(ZnxObject* object, const char* propertyName) {
  return mHidden.Hide(object, propertyName);
}

void ZnxNativeWriterB::PrepareSceneForWrite(ZnxScene*) {
  // The version-dependent preparation of the 7.x layout hides properties through HideProperty.
}

void ZnxNativeWriterB::RestoreSceneAfterWrite(ZnxScene*) { mHidden.UnhideAll(); }

bool ZnxNativeWriterB::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  if (mStatus && mStatus->Error()) return false;
  if (ZnxNativeSevenFileVersion(GetVersionName()) == 0) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported file version %s", GetVersionName());
    return false;
  }
  const bool written = ZnxRunNativeWriteFrame(*this, document, [&] { return WriteDocument(document, nullptr); });
  mCore->EndWrite();
  return written;
}

bool ZnxNativeWriterB::WriteFileHead(ZnxDocument* document) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  bool ok = s->FinishCreate() && s->BeginHeaderExtension() && s->WriteHeaderExtension(&info);
  if (ok && document->GetDocumentInfo()) mCore->WriteSceneInfo(document->GetDocumentInfo());
  ok = ok && s->EndHeaderExtension() && s->StartFirstSection();
  // The password goes before the first body field, so that no field of the body precedes it.
  if (ok) ZnxApplyNativePassword(s, mCore->mIOSettings);
  int32_t major = 0, minor = 0, revision = 0;
  ZnxFieldStream::SplitVersionNumber(mCore->mFileVersion, &major, &minor, &revision);
  if (ok && (minor != 0 || revision != 0) && mCore->mScene)
    mCore->WriteGlobalSettings(mCore->mScene->GetGlobalSettings());
  if (!ok || (mStatus && mStatus->Error())) {
    // The stream's own reason is kept when it gave one.
    if (mStatus && mStatus->Error() && mStatus->GetMessage().IsEmpty())
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File is corrupted (or invalid)");
    return false;
  }
  return true;
}

bool ZnxNativeWriterB::SectionFailed() { return mCore->SectionFailed(); }

bool ZnxNativeWriterB::WriteDocument(ZnxDocument* document, ZnxFieldStream* stream) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* own = c.mStream;
  c.BeginWrite(document);
  if (stream) c.mStream = stream;
  bool ok = true;
  if (!c.mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    ok = false;
  } else {
    c.mStream->SetCompression(c.Option("Compress_Arrays", true));
    const ZnxIOSettings* settings = c.mIOSettings;
    c.mStream->SetCompressionThreshold(
        settings ? settings->GetIntProp(ZnxNativeOptionPath("Compress_Minsize").CStr(), 1024) : 1024);
    c.mStream->SetCompressionLevel(settings ? settings->GetIntProp(ZnxNativeOptionPath("Compress_Level").CStr(), 1) : 1);
  }
  if (ok) ok = WriteFileHead(document);
  // Collapsing external references and connecting layer materials come here.
  if (ok) ok = c.WriteDocumentsSection(document);
  if (ok) ok = c.WriteReferencesSection(document);
  if (ok) ok = c.WriteDefinitionsSection(document) && !SectionFailed();
  if (ok) ok = c.WriteObjectsSection(document) && !SectionFailed() && !c.mCancelled;
  if (ok) ok = c.WriteConnectionsSection(document) && !SectionFailed();
  // The "Takes" section follows here.
  if (stream)
    c.mStream = own;
  else if (c.mStream)
    c.mStream->CloseSection();
  return ok;
}
