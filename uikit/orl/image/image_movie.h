#pragma once
// Images that come as whole files, or by the kit's image URLs: the test for "img://" and
// "imgps://" URLs (which the host resolves itself), the reader of an image file through the
// image file handler registry, and the one-frame movie that shows such an image.

#include <cstdint>

namespace Calyxa {
class File;
class Log;
class MemoryHeap;
class String;
namespace Render {
class Image;
class ImageCreator;
}  // namespace Render
}  // namespace Calyxa

namespace Calyxa::Orl {

class ImageResource;
class LoadStates;
class MovieDataDef;

// "img://..." (isImg 1) or "imgps://..." (isImg 0), either case, perhaps after an 's' (prefixed
// 1). Either output may be null.
bool IsProtocolImage(const String& url, int32_t* isImg, int32_t* prefixed);
bool IsProtocolImage(const char* url, int32_t* isImg, int32_t* prefixed);

// The registry's image format of a loader file format; 1 (no reader) for the rest, GIF too.
int32_t FileFormatToImageFormat(int32_t fileFormat);

// The image of an open image file, or none with the reason logged.
Render::Image* DefaultImageLoader(File* file, int32_t fileFormat, LoadStates* loadStates, Log* log, MemoryHeap* heap);

// Turns the definition into a one-frame movie showing the image at depth 1: the image under
// character id 0, an image shape under id 1, and frame 0 placing it. False, with the frame
// count as loaded frames and "Can't create or decode image." logged, when no image can be had.
bool InitImageMovie(MovieDataDef* dataDef, uint32_t fileLength, ImageResource* image, Render::ImageCreator* creator,
                    Log* log, bool smooth);

}  // namespace Calyxa::Orl
