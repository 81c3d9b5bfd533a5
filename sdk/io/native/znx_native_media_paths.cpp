/*
 * Finds, names and places the media files of a native read. The beside-scene lookup binds a
 * relative name to the read file's folder and accepts it only inside that folder and only as an
 * existing regular file. The media-folder helper picks the extraction target from the import
 * options. Video placement extracts embedded content into that folder, sets both names, and falls
 * back to the beside-scene lookup when no file exists at the absolute name.
 */
#include "sdk/io/native/znx_native_media_paths.h"

#include <cstring>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_video.h"

ZnxString ZnxNativeFindBesideScene(const ZnxFieldStream* stream, const char* relative) {
  if (!stream || !relative || !*relative || !ZnxPathUtils::IsRelative(relative)) return ZnxString();
  ZnxString folder = stream->GetFullPath(".");
  if (folder.IsEmpty()) return ZnxString();
  // A relative folder is made absolute first, so the prefix check below compares the candidate
  // with a path of the same kind.
  if (ZnxPathUtils::IsRelative(folder.CStr())) folder = ZnxPathUtils::Resolve(folder.CStr());
  const ZnxString candidate = ZnxPathUtils::Clean(ZnxPathUtils::Bind(folder.CStr(), relative).CStr());
  // "../" in the name may not lead out of the scene's folder.
  const size_t length = std::strlen(folder.CStr());
  // With folder "/scenes/a", the name "../b/x.mov" gives "/scenes/b/x.mov", which fails this
  // prefix test.
  if (length == 0 || std::strncmp(candidate.CStr(), folder.CStr(), length) != 0) return ZnxString();
  // This boundary test rejects a sibling folder that only shares the prefix, such as folder
  // "/scenes/a" with candidate "/scenes/ab/x.mov".
  if (candidate.CStr()[length] != '/' && folder.CStr()[length - 1] != '/') return ZnxString();
  // Only a regular file is taken, never a folder of that name.
  if (!ZnxFileUtils::Exist(candidate.CStr()) || ZnxPathUtils::Exist(candidate.CStr())) return ZnxString();
  return candidate;
}

ZnxString ZnxNativeMediaFolder(ZnxFieldStream* stream, const ZnxIOSettings* settings) {
  const ZnxString base = settings ? settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", "")
                                  : ZnxString();
  // An empty option passes null, which leaves the choice of folder to the stream.
  return stream->GetMediaFolder(true, base.IsEmpty() ? nullptr : base.CStr());
}

void ZnxNativePlaceVideoFile(ZnxFieldStream* stream, const ZnxIOSettings* settings, bool extract, ZnxVideo* video,
                             ZnxString fileName, ZnxString relative) {
  if (extract && stream->OpenField("Content")) {
    const ZnxString folder = ZnxNativeMediaFolder(stream, settings);
    bool written = false;
    stream->ExtractEmbeddedFile(fileName, relative, folder.CStr(), &written);
    stream->CloseField();
  }
  video->SetFileName(fileName.CStr());
  video->SetRelativeFileName(relative.CStr());
  // A moved scene keeps its clips beside it; nothing outside its folder is taken.
  if (extract && !ZnxFileUtils::Exist(video->GetFileName().CStr())) {
    const ZnxString beside = ZnxNativeFindBesideScene(stream, relative.CStr());
    if (!beside.IsEmpty()) video->SetFileName(beside.CStr());
  }
}
