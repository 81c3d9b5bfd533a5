/*
 * Implements the 7.x native writer as a thin front over a core object (mCore), which holds the
 * stream, file mode, file version, I/O settings and progress and writes most sections itself. The
 * constructor creates the core and installs two callbacks: one routes a section kind either to the
 * plugin parameters or to WriteObjectsOfKind, the other writes a node attribute's content.
 * FileCreate picks the file version from the version name and opens the stream. Write then runs
 * WriteDocument, which fails with "File not created" unless a stream is open or passed in.
 * PrepareSceneForWrite hides properties and clears objects by file version, recording each change
 * in mHidden and mChanges so that RestoreSceneAfterWrite can undo it.
 */
#include "sdk/io/native/writer/znx_native_writer_b.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_version_adaptations.h"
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
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_procedural_texture.h"

// The core is allocated here and freed in the destructor. Both callbacks capture or receive this
// writer, so they must only run while it is alive.
ZnxNativeWriterB::ZnxNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t mode, int32_t id,
                                   ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status), mCore(ZnxNew<ZnxNativeWriterBCore>(manager, exporter, this, status)) {
  // Mode 0 is ASCII, 1 is binary, 2 is binary and encrypted; FileCreate turns this value into the
  // stream's two flags.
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
  // Closing must come before ZnxDelete, since FileClose reads the core's stream.
  if (mCore->mStream) FileClose();
  ZnxDelete(mCore);
}

int32_t ZnxNativeWriterB::GetMode() const { return mCore->mFileMode; }
ZnxExporter* ZnxNativeWriterB::GetExporter() const { return mCore->mExporter; }
bool ZnxNativeWriterB::IsFileOpen() { return mCore->mStream != nullptr; }

void ZnxNativeWriterB::SetIOSettings(ZnxIOSettings* settings) {
  ZnxFormatWriter::SetIOSettings(settings);
  // The settings are kept in both the base and the core, because the core reads its options from
  // its own copy.
  mCore->mIOSettings = settings;
}

void ZnxNativeWriterB::SetProgress(ZnxProgress* progress) { mCore->mProgress = progress; }

bool ZnxNativeWriterB::PrepareStream(int32_t* fileVersion) {
  *fileVersion = ZnxNativeSevenFileVersion(GetVersionName());
  // Zero means the version name is not a 7.x name, and no stream is created.
  if (*fileVersion == 0) {
    // A 6.x or unknown name would give a file that claims a version it does not follow.
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported file version %s", GetVersionName());
    return false;
  }
  if (mVersionName.IsEmpty()) mVersionName = "ZNX201600";
  mCore->mFileVersion = *fileVersion;
  // The stream is created once and reused by later FileCreate calls; the second constructor
  // argument is true from file version 7500 on.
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
  mCore->mOutputPath = ZnxNativeOutputPath(fileName);
  // Mode 1 or 2 sets the first flag and only mode 2 sets the second; mode 0 sets neither.
  return mCore->mStream->CreateFile(mCore->mOutputPath.CStr(), this, version, mode == 1 || mode == 2, mode == 2);
}

bool ZnxNativeWriterB::FileCreate(ZnxUserStream* stream, void* streamData) {
  int32_t version = 0;
  if (!PrepareStream(&version)) return false;
  const int32_t mode = mCore->mFileMode;
  // A user stream has no path, so any path left from an earlier file is cleared.
  mCore->mOutputPath = ZnxString();
  return mCore->mStream->CreateStream(stream, streamData, this, version, mode == 1 || mode == 2, mode == 2);
}

bool ZnxNativeWriterB::FileClose() {
  if (!mCore->mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // The stream is deleted even when Close fails; the returned value reports that failure.
  const bool closed = mCore->mStream->Close();
  ZnxDelete(mCore->mStream);
  mCore->mStream = nullptr;
  return closed;
}

void ZnxNativeWriterB::GetWriteOptions() {
  ZnxIOSettings* settings = GetIOSettings();
  if (!settings) return;
  // These three options are forced on, whatever the settings held before.
  for (const char* name : {"EMBEDDED", "COLLAPSE EXTERNALS", "Compress_Arrays"})
    settings->SetBoolProp(ZnxNativeOptionPath(name).CStr(), true);
  ZnxProperty skipped = settings->GetOption(ZnxNativeOptionPath("Embedded_Skipped_Properties").CStr());
  if (!skipped.IsValid()) return;
  // The old children are destroyed, so repeated calls leave exactly three children.
  skipped.DestroyChildren();
  const char* const names[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
  for (int32_t i = 0; i < 3; ++i) {
    // The children are named "#0", "#1" and "#2", each holding the name with the same index, for
    // example "#1" holding "DescAbsoluteURL".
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

void ZnxNativeWriterB::PrepareSceneForWrite(ZnxScene* scene) {
  const int32_t fileVersion = ZnxNativeSevenFileVersion(GetVersionName());
  // A non-7.x name and versions from 7500 on need no changes.
  if (!scene || fileVersion == 0 || fileVersion >= 7500) return;
  // The tiers add up downwards: 7100 and below gets all three blocks; 7200 gets the second and the
  // constraint references; 7300 and 7400 get only the constraint references.
  if (fileVersion <= 7100) {
    ZnxMirrorBlendShapeWeights(scene, mChanges, mHidden, true);
    for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
      ZnxObject* object = scene->GetMember(i);
      if (ZnxObjectCast<ZnxBlendShape>(object) || ZnxObjectCast<ZnxBlendShapeChannel>(object) ||
          ZnxObjectCast<ZnxShape>(object) || ZnxObjectCast<ZnxLine>(object) ||
          ZnxObjectCast<ZnxProceduralTexture>(object)) {
        mChanges.ClearSavable(object);
      } else if (ZnxObjectCast<ZnxNode>(object)) {
        HideProperty(object, "Visibility Inheritance");
      } else if (ZnxObjectCast<ZnxVideo>(object)) {
        HideProperty(object, "ImageSequence");
        HideProperty(object, "ImageSequenceOffset");
      } else if (ZnxObjectCast<ZnxLight>(object)) {
        for (const char* name : {"AreaLightShape", "LeftBarnDoor", "RightBarnDoor", "TopBarnDoor", "BottomBarnDoor",
                                 "EnableBarnDoor"})
          HideProperty(object, name);
      }
    }
    ZnxAdaptNativeAreaLights(scene, mChanges);
  }
  if (fileVersion <= 7200) {
    ZnxAddNativeLegacyLightCones(scene, mChanges);
    for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxLight>(); ++i) {
      HideProperty(scene->GetSourceObject<ZnxLight>(i), "InnerAngle");
      HideProperty(scene->GetSourceObject<ZnxLight>(i), "OuterAngle");
    }
    ZnxHideNativeCharacterRollProperties(scene, mHidden, false);
  }
  if (fileVersion <= 7400) ZnxReverseNativeConstraintReferences(scene, mChanges);
}

void ZnxNativeWriterB::RestoreSceneAfterWrite(ZnxScene* scene) {
  // Hidden properties may sit on objects made for the write; they are shown again first.
  mHidden.UnhideAll();
  mChanges.Restore(scene);
}

bool ZnxNativeWriterB::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  // An error already in the status stops the write before anything goes out.
  if (mStatus && mStatus->Error()) return false;
  if (ZnxNativeSevenFileVersion(GetVersionName()) == 0) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported file version %s", GetVersionName());
    return false;
  }
  const bool written = ZnxRunNativeWriteFrame(*this, document, [&] { return WriteDocument(document, nullptr); });
  // EndWrite runs whether or not the write succeeded.
  mCore->EndWrite();
  return written;
}

bool ZnxNativeWriterB::WriteFileHead(ZnxDocument* document) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxFileHeaderInfo info;
  // The header extension always states 7500, whatever file version the core holds.
  info.mFileVersion = 7500;
  bool ok = s->FinishCreate() && s->BeginHeaderExtension() && s->WriteHeaderExtension(&info);
  if (ok && document->GetDocumentInfo()) mCore->WriteSceneInfo(document->GetDocumentInfo());
  // The scene info and global settings are written without feeding ok; their failures are caught
  // through the status check below.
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

bool ZnxNativeWriterB::WriteTakesSection(ZnxDocument* document) { return mCore->WriteTakesSection(document); }

bool ZnxNativeWriterB::SectionFailed() { return mCore->SectionFailed(); }

bool ZnxNativeWriterB::WriteDocument(ZnxDocument* document, ZnxFieldStream* stream) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* own = c.mStream;
  // BeginWrite runs before a passed stream replaces the core's own, which is put back at the end.
  c.BeginWrite(document);
  if (stream) c.mStream = stream;
  bool ok = true;
  if (!c.mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    ok = false;
  } else {
    // Compression settings are applied to whichever stream will be written, passed or owned.
    ApplyCompressionOptions();
  }
  if (ok) ok = WriteFileHead(document);
  const bool collapse = c.Option("COLLAPSE EXTERNALS", true);
  // The externals go back however the write is left.
  ZnxNativeWriterBRestoreGuard guard(this, collapse);
  if (ok && collapse) ok = CollapseExternals(document);
  // Layer materials and textures, and the videos of media files, for the write only.
  ZnxNativeWriteConnections connections;
  // The connections are made even after a failure and are always taken back at the end.
  connections.Make(document);
  // Each step runs only when every earlier one succeeded. SectionFailed is checked after each
  // section, and cancellation after the objects section.
  if (ok) ok = WriteEmbeddedFiles(c.mScene);
  if (ok) ok = c.WriteDocumentsSection(document);
  if (ok) ok = c.WriteReferencesSection(document);
  if (ok) ok = c.WriteDefinitionsSection(document) && !SectionFailed();
  if (ok) ok = c.WriteObjectsSection(document) && !SectionFailed() && !c.mCancelled;
  if (ok) ok = c.WriteConnectionsSection(document) && !SectionFailed();
  // The takes section is written only when the "Animation" option is on, which it is by default.
  if (ok && c.Option("Animation", true)) ok = WriteTakesSection(document) && !SectionFailed();
  // A passed stream is handed back without closing its section; only the writer's own stream gets
  // CloseSection.
  if (stream)
    c.mStream = own;
  else if (c.mStream)
    c.mStream->CloseSection();
  connections.TakeBack();
  return ok;
}

void ZnxNativeWriterB::ApplyCompressionOptions() {
  ZnxFieldStream* s = mCore->mStream;
  if (!s) return;
  const ZnxIOSettings* settings = mCore->mIOSettings;
  // Without settings, or without the options in them, arrays are compressed from 1024 upward at
  // level 1.
  s->SetCompression(mCore->Option("Compress_Arrays", true));
  s->SetCompressionThreshold(settings ? settings->GetIntProp(ZnxNativeOptionPath("Compress_Minsize").CStr(), 1024)
                                      : 1024);
  s->SetCompressionLevel(settings ? settings->GetIntProp(ZnxNativeOptionPath("Compress_Level").CStr(), 1) : 1);
}
