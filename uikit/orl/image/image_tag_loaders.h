#pragma once
// The loaders of image tags: JPEG tables and JPEG images with or without an alpha plane,
// lossless bitmaps, and the kit's tags that name image files (whole images, gradient images,
// rectangles of other images, and the glyph textures of fonts). Each reads its tag from the load
// task's stream and registers what it made through the task.

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

void JPEGTablesLoader(MovieLoadTask* task, const TagInfo& info);
void DefineBitsLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineBitsJpeg2Loader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineBitsJpeg3Loader(MovieLoadTask* task, const TagInfo& info);
void DefBitsLossless2(MovieLoadTask* task, const TagInfo& info);
void DefineExternalImage(MovieLoadTask* task, const TagInfo& info);
void DefineExternalGradientImage(MovieLoadTask* task, const TagInfo& info);
void DefineSubImageLoader(MovieLoadTask* task, const TagInfo& info);
void FontTextureInfo(MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
