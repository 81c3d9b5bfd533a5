#pragma once
// Shared by the targets that fuzz one SWF definition tag (fonts, shapes, texts): the kit and a
// loader made once, and the one-frame movie around the fuzzed tag, loaded from memory.

#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_swf_writer.h"

#include <vector>

namespace SwfTagFuzz {

// A loader with zlib support, made with the kit on the first call and kept for the run.
inline Calyxa::Loader* GetLoader() {
  static Calyxa::System system;
  static Calyxa::Loader* const loader = [] {
    auto* zlib = new Calyxa::ZlibSupport;
    auto* made = new Calyxa::Loader(nullptr, zlib);
    zlib->Release();
    return made;
  }();
  return loader;
}

// A movie of file attributes, the tags before, the fuzzed tag and the tags after, then one
// frame, loaded by GetLoader(); null when it does not load.
inline Calyxa::Orl::MovieDefImpl* LoadTagMovie(const std::vector<Calyxa::Testing::SwfBytes>& before,
                                               const Calyxa::Testing::SwfBytes& tag,
                                               const std::vector<Calyxa::Testing::SwfBytes>& after = {}) {
  using namespace Calyxa;
  Testing::SwfMovie movie;
  movie.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  movie.Tags.insert(movie.Tags.end(), before.begin(), before.end());
  movie.Tags.push_back(tag);
  movie.Tags.insert(movie.Tags.end(), after.begin(), after.end());
  movie.Tags.push_back(Testing::SwfShowFrameTag());
  movie.Tags.push_back(Testing::SwfEndTag());
  const Testing::SwfBytes bytes = movie.Bytes();
  Orl::LoaderImpl* impl = GetLoader()->GetLoaderImpl();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, bytes.data(), bytes.size(), 0, nullptr, 0);
  states->Release();
  return def;
}

}  // namespace SwfTagFuzz
