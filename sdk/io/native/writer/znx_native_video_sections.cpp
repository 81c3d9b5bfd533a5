// The "Video" sections of both layouts, with the media file embedded on request. A video
// names its file through its properties, so only files inside the output's folder are ever
// copied into the output; the video itself is not changed by the write.

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/scene/znx_video.h"

namespace {

// The notification entry "Embed Media:".
constexpr int32_t kVideoSectionsEmbedEntry = 6;

// The folder of the file being written; empty for a stream without a file.
ZnxString VideoSectionsOutputFolder(ZnxFieldStream* stream) {
  const ZnxString probe = stream ? stream->GetFullPath("probe") : ZnxString();
  return probe == "probe" ? ZnxString() : ZnxPathUtils::GetFolderName(probe.CStr());
}

bool VideoSectionsWrite(ZnxNativeWriteContext& c, ZnxVideo* video, bool embed) {
  if (!video || !c.WriteObjectHeader(video, "Video", "Clip")) return false;
  ZnxFieldStream* s = c.mStream;
  s->BeginBlock();
  bool result = true;
  if (video->GetPageSource()) {
    // An instance of another video: its own values are all in the property block.
    c.WriteObjectWithProgress(video);
  } else {
    s->WriteStringField("Type", "Clip");
    const ZnxString folder = VideoSectionsOutputFolder(s);
    ZnxString file = video->GetFileName();
    if (file.IsEmpty() && !c.IsSevenLayout() && *video->GetRelativeFileName())
      file = s->GetFullPath(video->GetRelativeFileName());
    const ZnxString relative =
        file.IsEmpty() || folder.IsEmpty() ? ZnxString(video->GetRelativeFileName())
                                           : ZnxPathUtils::GetRelativeFilePath((folder + "/").CStr(), file.CStr());
    c.WriteObjectWithProgress(video);
    s->WriteIntField("UseMipMap", video->GetUseMipMap() ? 1 : 0);
    if (embed && !c.IsSevenLayout()) {
      s->WriteIntField("Version", 101);
      s->WriteIntField("OriginalFormat", 1);
      s->WriteStringField("OriginalFilename", file.CStr());
    }
    s->WriteStringField("Filename", file.CStr());
    s->WriteStringField("RelativeFilename", relative.CStr());
    if (embed) {
      const ZnxString resolvedRelative = relative.IsEmpty() ? ZnxString() : s->GetFullPath(relative.CStr());
      const bool fileOk = !file.IsEmpty() && ZnxFileUtils::Exist(file.CStr()) && c.MayEmbedFile(file);
      const bool relativeOk = !resolvedRelative.IsEmpty() && ZnxFileUtils::Exist(resolvedRelative.CStr()) &&
                              c.MayEmbedFile(resolvedRelative);
      if (fileOk || relativeOk) {
        s->BeginField("Content");
        result = s->EmbedFile(fileOk ? file.CStr() : resolvedRelative.CStr(), nullptr);
        s->EndField();
      } else {
        // Missing, or outside the output's folder: the user is told, nothing is copied.
        if (ZnxUserNotification* notification = c.mManager ? c.mManager->GetUserNotification() : nullptr)
          notification->AddDetail(kVideoSectionsEmbedEntry, file.CStr());
        result = false;
      }
    }
  }
  s->EndBlock();
  s->EndField();
  return result;
}

}  // namespace

bool ZnxNativeWriterA::WriteVideo(ZnxVideo* video) {
  return VideoSectionsWrite(mContext, video, mContext.Option("EMBEDDED", false) && mContext.mStream->IsBinary());
}

bool ZnxNativeWriterA::WriteVideos(ZnxDocument* document) {
  if (!document) return true;
  ZnxCollectedObjects list;
  ZnxCollectObjectsOfClass(document, ZnxVideo::ClassId, list);
  for (const ZnxCollectedObject& entry : list)
    if (ZnxIsSavableObject(entry.mObject)) WriteVideo(static_cast<ZnxVideo*>(entry.mObject));
  return true;
}

bool ZnxNativeWriterB::WriteVideo(ZnxVideo* video) {
  return VideoSectionsWrite(*mCore, video, mCore->Option("EMBEDDED", false) && video && !video->GetImageSequence());
}

bool ZnxNativeWriterB::WriteVideos(ZnxDocument* document) {
  return WriteObjectsOfClass(document, ZnxVideo::ClassId,
                             [this](ZnxObject* object) { return WriteVideo(static_cast<ZnxVideo*>(object)); });
}
