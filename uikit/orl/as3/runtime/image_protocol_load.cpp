/*
 * Loads the image named by a kit image URL through the host's image creator and wraps it in an
 * image movie definition. IsProtocolImage decides whether the branch applies. It also yields the
 * isImg value that is handed to CreateImageMovieDef. Every failure is logged through the given
 * log, or through the load states' log when none is given, and returns null.
 */
#include "uikit/orl/as3/runtime/image_protocol_load.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr LogMessageId kLoadReport{LogMessageId::ScriptWarning};

}  // namespace

bool IsImageProtocolUrl(const String& url) { return IsProtocolImage(url, nullptr, nullptr); }

MovieDefImpl* LoadProtocolImageMovie(MovieImpl* movie, const String& url, LoadStates* loadStates, Log* log) {
  int32_t isImg = 0;
  if (!movie || !IsProtocolImage(url, &isImg, nullptr)) return nullptr;
  if (!log && loadStates) log = loadStates->GetLog();
  Render::ImageCreator* creator = loadStates ? loadStates->GetImageCreator() : nullptr;
  if (!creator) {
    Log::LogMessageById(log, kLoadReport, "ImageCreator is not installed, failed to load image \"%s\"", url.ToCStr());
    return nullptr;
  }
  Render::ImageCreateInfo info;
  info.Heap = movie->GetHeap();
  info.Use = 1;
  // loadStates is known to be non-null here, because the creator was found through it. The file
  // opener and handler registry give the creator the means to read image files.
  info.Opener = loadStates->GetBindStates()->GetFileOpener();
  info.Registry = static_cast<Render::ImageFileHandlerRegistry*>(loadStates->GetImageFileRegistry());
  // A creator that opens files by the name keeps to the movie's folder.
  movie->GetMovieDirectory(&info.BaseFolder);
  Render::Image* image = creator->LoadProtocolImage(info, url);
  if (!image) {
    Log::LogMessageById(log, kLoadReport, "ImageCreator::LoadProtocolImage failed to load image \"%s\"", url.ToCStr());
    return nullptr;
  }
  MovieDefImpl* def = movie->CreateImageMovieDef(image, uint32_t(isImg), url.ToCStr(), loadStates);
  // Only this function's reference to the image is dropped here. The definition goes back to the
  // caller as it was made.
  image->Release();
  return def;
}

}  // namespace Calyxa::Orl::AS3
