// libFuzzer target of a movie in play: the input goes to the UI kit's loader as a byte block
// (with zlib and the ActionScript 3 support, waiting for completion); a loaded movie becomes a
// movie instance, which advances 30 frames with a capture each, the drawing side taking every
// capture, and jumps its main timeline to frames the input's last bytes choose. Timelines place,
// move, replace and remove through the real display lists, nested sprites included. A mouse
// moves, presses and wheels along a path the input's first bytes choose, so that the script side's
// mouse update and event glue run on whatever the movie put under it. At the end the host writes
// values and arrays by paths cut from the input, and the script root shuts down. The loader has the
// image decoders, so that a script's Loader.loadBytes of an image makes its Bitmap.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/image/image_file_handler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Calyxa;

namespace {

Loader* gPlayLoader = nullptr;
ZlibSupport* gPlayZlib = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  gPlayZlib = new ZlibSupport;
  gPlayLoader = new Loader(nullptr, gPlayZlib);
  auto* as3 = new Orl::AS3::AS3Support;
  gPlayLoader->SetState(State_AS3Support, as3);
  as3->Release();
  auto* images = new Render::ImageFileHandlerRegistry(true);
  gPlayLoader->SetState(State_ImageFileRegistry, images);
  images->Release();
  // The loader goes before the heap engine (the static System's destructor, which runs after this
  // handler): large blocks its resource library still holds from the movies that scripts loaded
  // would otherwise outlive their heap, and the leak check at exit would report them.
  std::atexit([] {
    gPlayLoader->Release();
    gPlayZlib->Release();
  });
  return 0;
}

namespace {

// The mouse's record before frame `i`: a position from the input's head, a press or a release
// on some frames, a wheel turn on others.
void MoveMouse(Orl::MovieImpl* movie, const uint8_t* data, size_t size, int i) {
  if (size == 0) return;
  const uint8_t b = data[size_t(i) % size];
  const uint8_t c = data[size_t(i * 7 + 1) % size];
  Orl::InputEvent e;
  e.EventType = Orl::InputEvent::MouseMove;
  e.Mouse = Orl::InputEvent::MouseFields{float(b) * 2.0f, float(c) * 2.0f, 0, 0, 0};
  movie->HandleEvent(e);
  if (b & 0x10) {
    e.EventType = (i & 1) ? Orl::InputEvent::MouseUp : Orl::InputEvent::MouseDown;
    movie->HandleEvent(e);
  }
  if (c & 0x20) {
    e.EventType = Orl::InputEvent::MouseWheel;
    e.Mouse.Wheel = float(int8_t(c)) / 32.0f;
    movie->HandleEvent(e);
  }
}

// The host's writes by path on whatever the movie built: paths cut from the input (below the
// main timeline or as they stand), values, array kinds, first indices (wild ones included) and
// set types from its bytes; then the root shuts down before the movie goes.
void HostCalls(Orl::AS3::MovieRoot* root, const uint8_t* data, size_t size) {
  if (!root || size == 0) return;
  char cut[32];
  const size_t start = size / 3;
  const size_t n = std::min<size_t>(size - start, 24);
  std::memcpy(cut, data + start, n);
  cut[n] = 0;
  const uint8_t b = data[size / 2];
  const std::string path = (b & 1) ? std::string("root.") + cut : std::string(cut);
  const auto type = Orl::AS3::MovieRoot::SetType(b % 3);
  Orl::AS3::HostValue value;
  value.SetString(cut);
  root->SetVariable(path.c_str(), value, type);
  root->SetVariable("root.fuzzed", value, type);
  uint32_t first = 0;
  std::memcpy(&first, data + size - std::min<size_t>(size, 4), std::min<size_t>(size, 4));
  if (!(b & 2)) first &= 0xFF;
  const int32_t ints[3] = {int32_t(b), -1, 7};
  const char* texts[3] = {cut, "", nullptr};
  if (b & 4) {
    root->SetVariableArray(Orl::AS3::MovieRoot::Array_Int, path.c_str(), first, ints, 3, type);
  } else {
    root->SetVariableArray(Orl::AS3::MovieRoot::Array_String, path.c_str(), first, texts, 3, type);
  }
  root->SetVariableArraySize(path.c_str(), first & 0xFFF, type);
  root->Shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::ForgetCheckedTypes();
  Orl::LoaderImpl* impl = gPlayLoader->GetLoaderImpl();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, data, size, Orl::LoaderImpl::Load_WaitCompletion, nullptr, 0);
  states->Release();
  if (!def) return 0;
  Orl::MemoryParams params;
  Orl::MovieImpl* movie = def->CreateInstance(params, false, nullptr, 0);
  if (movie) {
    Render::Testing::RecordingNotify notify;
    Orl::InputEvent focus;
    focus.EventType = Orl::InputEvent::FocusGained;
    movie->HandleEvent(focus);
    for (int i = 0; i < 30; ++i) {
      MoveMouse(movie, data, size, i);
      movie->Advance(0.1f, 0, true);
      Render::Context::NextCapture(movie->GetDisplayHandle(), &notify);
      notify.Clear();
      notify.ClearCaptureHolds();
      // Every third frame a jump: the frame from the input's tail, wild values included.
      if (i % 3 == 2 && size > 0) {
        const uint8_t b = data[size - 1 - size_t(i) % size];
        movie->GotoFrame(b & 0x80 ? 0xFFFFFFF0u + b : uint32_t(b % 16));
        if (b & 1) movie->SetPlayState(0);
        if (b & 2) movie->GotoLabeledFrame("a", int32_t(b) - 128);
      }
    }
    HostCalls(movie->GetScriptRoot(), data, size);
    movie->Release();
  }
  def->Release();
  return 0;
}
