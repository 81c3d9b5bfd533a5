/*
 * Turns image files and image URLs into what the loader needs. IsProtocolImage recognises the two
 * image URL schemes. FileFormatToImageFormat and DefaultImageLoader pick a reader from the
 * registry in the load states and read the file with it. InitImageMovie fills a definition's load
 * data with the image, a shape showing it, and one frame that places the shape.
 */
#include "uikit/orl/image/image_movie.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/display/display_list_tags.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/shape/image_shape_character_def.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"

#include <cctype>
#include <new>

namespace Calyxa::Orl {

bool IsProtocolImage(const char* url, int32_t* isImg, int32_t* prefixed) {
  if (!url) return false;
  size_t length = 0;
  while (url[length] && length < 7) ++length;
  if (length < 7) return false;
  const char first = char(std::tolower(static_cast<unsigned char>(url[0])));
  if (first != 'i' && first != 's') return false;
  const char* at = url + (first == 's' ? 1 : 0);
  auto matches = [at](const char* text) {
    for (size_t i = 0; text[i]; ++i) {
      // The terminator is checked before the compare, so a URL shorter than the scheme ends the
      // match without reading past its end.
      if (!at[i] || std::tolower(static_cast<unsigned char>(at[i])) != text[i]) return false;
    }
    return true;
  };
  int32_t img;
  if (matches("img://")) {
    img = 1;
  } else if (matches("imgps://")) {
    img = 0;
  } else {
    return false;
  }
  if (isImg) *isImg = img;
  if (prefixed) *prefixed = first == 's' ? 1 : 0;
  return true;
}

bool IsProtocolImage(const String& url, int32_t* isImg, int32_t* prefixed) {
  return IsProtocolImage(url.ToCStr(), isImg, prefixed);
}

int32_t FileFormatToImageFormat(int32_t fileFormat) {
  switch (fileFormat) {
    case FileFormat_JPEG: return 2;
    case FileFormat_PNG: return 4;
    case FileFormat_TGA: return 5;
    case FileFormat_DDS: return 3;
    case FileFormat_PVR: return 6;
    case 23: return 11;
    case FileFormat_GXT: return 8;
    case FileFormat_KTX: return 7;
    default: return 1;
  }
}

Render::Image* DefaultImageLoader(File* file, int32_t fileFormat, LoadStates* loadStates, Log* log, MemoryHeap* heap) {
  (void)log;  // messages go through the load states, which know their log
  const char* path = file ? file->GetFilePath() : "";
  const int32_t format = FileFormatToImageFormat(fileFormat);
  // Format 1 means there is no reader, so unmapped formats fail here before the registry is
  // consulted.
  if (format == 1) {
    loadStates->LogMessage(0x1000, "Default image loader failed to load '%s'", path);
    return nullptr;
  }
  auto* registry = static_cast<Render::ImageFileHandlerRegistry*>(loadStates->GetImageFileRegistry());
  if (!registry) {
    loadStates->LogError("Image file handler registry is not installed - can't load image data");
    return nullptr;
  }
  Render::ImageFileReader* reader = registry->GetReader(Render::ImageFileFormat(format));
  if (!reader) {
    loadStates->LogError("Can't load image %s - appropriate reader is not installed.", path);
    return nullptr;
  }
  Render::ImageCreateArgs args;
  args.Heap = heap;
  return reader->Read(file, args);
}

bool InitImageMovie(MovieDataDef* dataDef, uint32_t fileLength, ImageResource* image, Render::ImageCreator* creator,
                    Log* log, bool smooth) {
  MovieLoadData* data = dataDef->GetLoadData();
  MovieHeaderInfo header;
  header = data->GetHeader();
  // The file length is written back before any check, so the header keeps it even when the image
  // then fails.
  header.FileLength = fileLength;
  data->SetHeader(header);
  const uint32_t frames = header.FrameCount;
  auto fail = [&] {
    Log::LogError(log ? log : Log::GetGlobalLog(), "Can't create or decode image.");
    data->SetLoadState(frames, MovieLoadData::Load_Finished);
    return false;
  };
  if (!image || !image->GetImage()) return fail();
  // This AddRef and the Release after the shape is made balance, so the caller's count on the
  // image is unchanged on return.
  image->AddRef();
  dataDef->AddResource(0, image);
  auto* shape = new (data->GetHeap()) ImageShapeCharacterDef(image, creator, smooth);
  image->Release();
  if (!shape) return fail();
  shape->SetId(1);
  dataDef->AddResource(1, shape);
  shape->Release();

  PlaceData place;
  place.Depth = 1;
  place.CharacterId = 1;
  place.Flags = 0x04;
  // The 16 spare bytes let the tag start on a 16-byte boundary: memory at 0x1008 rounds up to
  // 0x1010, 8 bytes in and still inside the block.
  void* tagMemory = data->AllocTagMemory(sizeof(PreparedPlaceTag) + 16);
  void* listMemory = data->AllocTagMemory(sizeof(ExecuteTag*));
  if (!tagMemory || !listMemory) return fail();
  auto* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(tagMemory) + 15) & ~uintptr_t(15));
  auto* tag = new (aligned) PreparedPlaceTag(place);
  auto** list = static_cast<ExecuteTag**>(listMemory);
  list[0] = tag;
  // At least one frame list is made, so frame 0 can take the placement even when the header counts
  // no frames.
  data->ResizeFrameLists(frames ? frames : 1);
  FrameTagList tags;
  tags.Tags = list;
  tags.Count = 1;
  data->SetPlaylistFrame(tags, log);
  data->SetLoadState(frames, MovieLoadData::Load_Finished);
  return true;
}

}  // namespace Calyxa::Orl
