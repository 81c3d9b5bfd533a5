/*
 * Writes a scene as version-5 content, either into a file or stream the writer creates and owns,
 * or into a stream a caller lends. FileCreate makes the owned stream on first use and stamps the
 * header 5800 with no time stamp. Write then runs WriteScene under the "C" numeric locale, and
 * FileClose closes that stream and deletes it. WriteScene swaps a borrowed stream in and out
 * around the sections and clears its per-call maps at both ends. It writes the sections in a fixed
 * order, testing the status after each, and adds the Summary only to a stream it owns.
 */
#include "sdk/io/native/znx_legacy_v5_writer.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_c_numeric_locale.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

// PrepareCreate stamps this version over any version the exporter's header information held.
constexpr int32_t kV5WriterFileVersion = 5800;

}  // namespace

ZnxLegacyV5Writer::ZnxLegacyV5Writer(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status), mExporter(exporter) {
  if (mExporter) SetIOSettings(mExporter->GetIOSettings());
}

ZnxLegacyV5Writer::~ZnxLegacyV5Writer() {
  if (mStream && mOwnStream) FileClose();
}

// For example, Option("Texture", true) reads "Export|AdvOptGrp|Znx|Texture", or returns true when
// there are no settings.
bool ZnxLegacyV5Writer::Option(const char* name, bool fallback) const {
  if (!mIOSettings) return fallback;
  const ZnxString path = ZnxString("Export|AdvOptGrp|Znx|") + name;
  return mIOSettings->GetBoolProp(path.CStr(), fallback);
}

namespace {

// The stream a file of the writer's own is created on: the old layout's, with the cache the
// options ask for.
ZnxFieldStream* V5WriterNewStream(ZnxStatus* status, ZnxIOSettings* settings) {
  ZnxFieldStream* stream = ZnxNew<ZnxFieldStream>(status, false);
  if (!stream) return nullptr;
  // The cache size defaults to 8, both when there are no settings and when the property is absent.
  stream->SetCacheSize(settings ? settings->GetIntProp("Export|AdvOptGrp|Cache|CacheSize", 8) : 8);
  stream->SetNoDefinitionsFlag(true);
  return stream;
}

}  // namespace

// The stream made on first use and the header information stamped for a 5800 file; null when
// no stream can be made.
ZnxFileHeaderInfo* ZnxLegacyV5Writer::PrepareCreate(ZnxFileHeaderInfo* local) {
  // An existing stream is reused, so only the first FileCreate makes and owns one.
  if (!mStream) {
    mStream = V5WriterNewStream(mStatus, mIOSettings);
    mOwnStream = true;
  }
  if (!mStream) return nullptr;
  // The exporter's header information is preferred and is changed in place; otherwise the caller's
  // local copy is used, which lives only while FileCreate runs.
  ZnxFileHeaderInfo* info = mExporter && mExporter->GetFileHeaderInfo() ? mExporter->GetFileHeaderInfo() : local;
  info->mFileVersion = kV5WriterFileVersion;
  info->mTimeStampPresent = false;
  return info;
}

bool ZnxLegacyV5Writer::FileCreate(const char* fileName) {
  ZnxFileHeaderInfo local;
  ZnxFileHeaderInfo* info = PrepareCreate(&local);
  if (!info) return false;
  mFileName = ZnxNativeOutputPath(fileName);
  // eBinary and eEncrypted both write binary, only eEncrypted encrypts, and eAscii writes text.
  return mStream->CreateFileWithHeader(mFileName.CStr(), this, mFileKind == eBinary || mFileKind == eEncrypted,
                                       mFileKind == eEncrypted, info);
}

bool ZnxLegacyV5Writer::FileCreate(ZnxUserStream* stream, void* streamData) {
  ZnxFileHeaderInfo local;
  ZnxFileHeaderInfo* info = PrepareCreate(&local);
  if (!info) return false;
  mFileName = "";
  return mStream->CreateStreamWithHeader(stream, streamData, this, mFileKind == eBinary || mFileKind == eEncrypted,
                                         mFileKind == eEncrypted, info);
}

bool ZnxLegacyV5Writer::FileClose() {
  if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // The owned stream is deleted even when Close fails; the Close result is what is returned.
  const bool closed = mStream->Close();
  if (mOwnStream) ZnxDelete(mStream);
  mStream = nullptr;
  mOwnStream = false;
  return closed;
}

bool ZnxLegacyV5Writer::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  const ZnxScopedCNumericLocale numbers;
  // Both the result of PreprocessScene (always false) and that of PostprocessScene are ignored.
  PreprocessScene(scene);
  const bool written = WriteScene(scene, nullptr);
  PostprocessScene(scene);
  return written;
}

bool ZnxLegacyV5Writer::Write(ZnxDocument* document, ZnxFieldStream* stream) {
  if (!ZnxObjectCast<ZnxScene>(document)) return false;
  if (!stream && !mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    return false;
  }
  const ZnxScopedCNumericLocale numbers;
  return WriteScene(document, stream);
}

bool ZnxLegacyV5Writer::PreprocessScene(ZnxScene* /*scene*/) { return false; }

bool ZnxLegacyV5Writer::PostprocessScene(ZnxScene* /*scene*/) { return mVersionName == "ZNX53_TQ55"; }

bool ZnxLegacyV5Writer::WriteScene(ZnxDocument* document, ZnxFieldStream* stream) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) return false;
  int32_t mediaCount = 0;
  // The owned stream is saved so a borrowed one can take its place and be put back at the end.
  ZnxFieldStream* own = mStream;
  bool result = true;
  if (stream) {
    mStream = stream;
  } else if (!mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not created");
    result = false;
  }
  mMediaNames.clear();
  mWrittenTakes.clear();
  mCurrentScene = scene;

  // A failed section keeps its own reason; only a failure that gave none reads as a full disk.
  auto check = [&]() {
    if (!result) return false;
    ZnxStatus* streamStatus = mStream->GetStatus();
    const bool streamFailed = streamStatus && streamStatus->Error();
    if (!(mStatus && mStatus->Error()) && !streamFailed) return true;
    if (mStatus && !mStatus->Error()) {
      const char* cause = streamStatus->GetErrorString();
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", cause && *cause ? cause : "Out of disk space");
    }
    result = false;
    return false;
  };

  if (result) {
    if (Option("Texture", true)) WriteMedia(scene, Option("EMBEDDED", false), &mediaCount);
    if (check()) WriteSwitcherSection(scene);
    if (check()) {
      // The animated-channel maps are filled before the models are written and are cleared below,
      // whatever the outcome.
      CollectAnimatedChannels(scene);
      WriteModels(scene->GetRootNode());
    }
    if (check()) WritePassword();
    if (check() && Option("Animation", true)) WriteTakesAndAnimation(scene);
    check();
  }
  ClearAnimatedChannels();
  if (result) {
    if (Option("Gobo", true)) WriteGoboManager(scene);
    if (check() && Option("Character", true)) WriteCharacters(scene);
    if (check()) WriteSceneGenericPersistence(scene);
    if (check() && Option("Character", true)) WriteConstraints(scene);
    if (check() && Option("Global_Settings", true)) {
      WriteGlobalLightSettings(scene);
      WriteRendererSettings(scene);
    }
    check();
  }
  // A borrowed stream is only put back: no section is closed and no Summary is added.
  if (stream) {
    mStream = own;
  } else if (mStream) {
    mStream->CloseSection();
    WriteSummary(scene, mediaCount);
    // WriteSummary's return value is ignored; only an error it leaves in the status fails the
    // write.
    if (result && mStatus && mStatus->Error()) result = false;
  }
  mMediaNames.clear();
  mWrittenTakes.clear();
  mCurrentScene = nullptr;
  return result;
}
