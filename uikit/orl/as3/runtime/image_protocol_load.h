#pragma once
// The branch of a movie's load requests for the kit's image URLs ("img://name", "imgps://name"):
// the host's image creator resolves the name to an image, which becomes a one-frame image movie
// that the load request shows as a Bitmap. Names are the host's to resolve: the runtime only
// hands them over.

#include <cstdint>

namespace Calyxa {
class Log;
class String;
}  // namespace Calyxa

namespace Calyxa::Orl {
class LoadStates;
class MovieDefImpl;
class MovieImpl;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

// Whether a load request's URL takes this branch.
bool IsImageProtocolUrl(const String& url);

// The image movie of `url` (counted), or null with the reason reported (0x24000) through `log`,
// else the load states' log: no image creator installed, or the creator found no image. The
// caller tells the Loader that the URL failed then.
MovieDefImpl* LoadProtocolImageMovie(MovieImpl* movie, const String& url, LoadStates* loadStates, Log* log);

}  // namespace Calyxa::Orl::AS3
