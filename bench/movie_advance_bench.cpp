// A movie's frame advance with its capture, Advance(1/60, 0, true) at 60 frames a second, for a
// main timeline of N sprites (N = 100, 1,000, 10,000), each looping two frames that move its
// shape, so that every sprite changes every frame. Goals:
// - the cost per sprite stays flat within 1.5x from 100 to 10,000 (per_sprite);
// - no heap call per frame in steady state: the calls into the kit's global heap and into
//   operator new per frame are counted (heap_calls, new_calls), and the movie heap's used
//   space must not grow (movie_heap_growth, bytes over the whole run);
// - 10,000 stopped sprites (one-frame timelines, which leave the ordered advance list) cost
//   within 2x of an empty movie's advance (BM_MovieAdvanceStopped against BM_MovieAdvanceEmpty).
// BM_MovieAdvanceDrawn adds the drawing side: every frame the capture goes to the tests'
// recording back end (its log off), whose shape cache nodes keep their layer meshes from the
// mesh keys. After the first frame no layer is meshed again: the moved shapes keep their key
// (meshes counts the meshes the shape nodes hold at the end, made_after_warmup the ones that
// came after the warm-up). BM_MovieAdvanceDrawnComplex draws every layer as a complex mesh, as
// layers of one fill were drawn before they became simple shape items.
// BM_InterfaceMovieIdle plays each of the viewer's six interface movies (built from
// viewer/movies) as its screen does, idle after its start: within 1.2x of an empty movie of the
// same stage, 1024 x 768 at 30 frames a second (BM_InterfaceMovieEmptyStage), since an idle
// interface movie runs no script. It skips a movie that does not start in the kit.

#include "bench/counting_new.h"
#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/shape/shape_cache_node.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/hal/test_recording_hal.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <benchmark/benchmark.h>



namespace {

using namespace Calyxa;


Testing::SwfBytes MovieAdvancePlace(uint16_t depth, int32_t id, int32_t tx, bool move) {
  Testing::SwfPlace p;
  p.depth = depth;
  p.id = id;
  p.matrix = true;
  p.tx = tx;
  p.move = move;
  return Testing::SwfPlaceTag(p);
}

// N sprites on the main timeline; each plays `spriteFrames` frames (2: place then move its
// shape; 1: place it and stop).
Testing::SwfBytes MovieAdvanceMovie(int sprites, int spriteFrames) {
  Testing::SwfMovie m;
  m.FrameRate = 0x3C00;
  m.FrameCount = 1;
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(Testing::SwfSquareShapeTag(1, 0, 0, 200));
  std::vector<Testing::SwfBytes> inner = {MovieAdvancePlace(1, 1, 0, false), Testing::SwfShowFrameTag()};
  if (spriteFrames == 2) {
    inner.push_back(MovieAdvancePlace(1, -1, 40, true));
    inner.push_back(Testing::SwfShowFrameTag());
  }
  inner.push_back(Testing::SwfEndTag());
  m.Tags.push_back(Testing::SwfDefineSpriteTag(2, uint16_t(spriteFrames), inner));
  for (int i = 0; i < sprites; ++i) m.Tags.push_back(MovieAdvancePlace(uint16_t(1 + i), 2, i % 1000, false));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  return m.Bytes();
}

using MovieAdvanceKit = Calyxa::BenchSupport::Kit;

// The meshes the shape nodes below `node` hold now (a shape of several layers holds one per
// layer node).
void CollectShapeMeshes(const Render::TreeNode* node, std::set<const void*>* out) {
  Render::TreeCacheNode* cache = Render::CacheNodeOf(node);
  if (const auto* layer = dynamic_cast<const Orl::TreeCacheShapeLayer*>(cache)) {
    if (layer->GetMesh()) out->insert(layer->GetMesh());
  } else if (dynamic_cast<const Orl::TreeCacheShape*>(cache)) {
    for (Render::TreeCacheNode* c = cache->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (const auto* part = dynamic_cast<const Orl::TreeCacheShapeLayer*>(c); part && part->GetMesh()) out->insert(part->GetMesh());
    }
  }
  const Render::TreeContainer* children = Render::TreeContainer::Of(node);
  if (!children) return;
  for (size_t i = 0; i < children->Children.GetCount(); ++i) CollectShapeMeshes(children->Children.Get(i), out);
}

// How a benchmark plays its movie: the frame's length, and for an interface movie a control that
// must be there once the movie started (the screens' start: "root.Initialize", "root.Resize").
struct MovieAdvanceRun {
  int sprites = 0;
  bool drawn = false;
  float frameSeconds = 1.0f / 60.0f;
  const char* probe = nullptr;
  // For the enterFrame rows: the movie's root.api.setup(listeners, listen) makes that many
  // sprites before the warm-up; the counters then count per listening sprite.
  int listeners = 0;
  bool listen = false;
};

void RunMovieAdvance(benchmark::State& state, const std::vector<uint8_t>& file, const MovieAdvanceRun& run);

void RunMovieAdvance(benchmark::State& state, int sprites, int spriteFrames, bool drawn = false) {
  MovieAdvanceRun run;
  run.sprites = sprites;
  run.drawn = drawn;
  const Testing::SwfBytes file = MovieAdvanceMovie(sprites, spriteFrames);
  RunMovieAdvance(state, std::vector<uint8_t>(file.begin(), file.end()), run);
}

// Starts an interface movie as its screen does; false when the probe is not there.
bool MovieAdvanceStartScreen(Orl::MovieImpl* movie, const char* probe) {
  Orl::MovieViewport view;
  view.BufferWidth = view.Width = 1024;
  view.BufferHeight = view.Height = 768;
  movie->SetViewport(view);
  movie->Invoke("root.Initialize", nullptr, "%d", 0);
  movie->Invoke("root.Resize", nullptr, "%d, %d", 1024, 768);
  Orl::AS3::HostValue control;
  return movie->GetVariable(&control, probe) && (control.GetType() == Orl::AS3::HostValue::Type_Object ||
                                                  control.GetType() == Orl::AS3::HostValue::Type_DisplayObject);
}

// Runs the first frame, then the movie's root.api.setup(n, listen); false when it did not make
// the n sprites.
bool MovieAdvanceSetUpListeners(Orl::MovieImpl* movie, int n, bool listen) {
  movie->Advance(1.0f / 60.0f, 0, true);
  Orl::AS3::HostValue made;
  return movie->Invoke("root.api.setup", &made, "%d, %d", n, listen ? 1 : 0) &&
         made.GetType() == Orl::AS3::HostValue::Type_Int && made.Payload.Int >= n;
}

void RunMovieAdvance(benchmark::State& state, const std::vector<uint8_t>& file, const MovieAdvanceRun& run) {
  const int sprites = run.sprites;
  const bool drawn = run.drawn;
  MovieAdvanceKit kit;
  auto* zlib = new ZlibSupport;
  auto* loader = new Loader(nullptr, zlib);
  auto* support = new Orl::AS3::AS3Support;
  loader->SetState(State_AS3Support, support);
  Orl::LoaderImpl* impl = loader->GetLoaderImpl();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def =
      impl->CreateMovieFromBytes(states, file.data(), file.size(), Orl::LoaderImpl::Load_WaitCompletion, nullptr, 0);
  states->Release();
  Orl::MemoryParams params;
  Orl::MovieImpl* movie = def ? def->CreateInstance(params, run.probe != nullptr, nullptr, 0) : nullptr;
  if (!movie) {
    state.SkipWithError("the movie did not play");
  } else if (run.probe && !MovieAdvanceStartScreen(movie, run.probe)) {
    state.SkipWithError("the interface movie does not start in the kit");
    movie->Release();
  } else if (run.listeners > 0 && !MovieAdvanceSetUpListeners(movie, run.listeners, run.listen)) {
    state.SkipWithError("the enterFrame movie's setup did not run");
    movie->Release();
  } else {
    Render::Testing::RecordingNotify notify;
    Render::Testing::RecordingHal* hal = nullptr;
    if (drawn) {
      Orl::MovieViewport view;
      view.BufferWidth = view.Width = 800;
      view.BufferHeight = view.Height = 600;
      movie->SetViewport(view);
      hal = new Render::Testing::RecordingHal();
      hal->logging = false;
      Render::HalInitParams halParams;
      hal->InitHAL(halParams);
    }
    auto frame = [&] {
      movie->Advance(run.frameSeconds, 0, true);
      if (hal) {
        if (!hal->BeginFrame()) return;
        if (Render::Context::NextCapture(movie->GetDisplayHandle(), hal->GetContextNotify())) {
          hal->Display(movie->GetDisplayHandle()->GetRoot());
        }
        hal->EndFrame();
        return;
      }
      Render::Context::NextCapture(movie->GetDisplayHandle(), &notify);
      notify.Clear();
      notify.ClearCaptureHolds();
    };
    // Warm-up: the lists, snapshots and capture pages reach their steady sizes.
    for (int i = 0; i < 8; ++i) frame();
    std::set<const void*> warm;
    if (hal) CollectShapeMeshes(movie->GetDisplayHandle()->GetRoot(), &warm);
    const uint64_t heapBefore = kit.counting.calls;
    const uint64_t newBefore = BenchSupport::NewCalls();
    const size_t usedBefore = movie->GetHeap()->GetUsedSpace();
    for (auto _ : state) frame();
    const double frames = double(state.iterations());
    state.counters["heap_calls"] = double(kit.counting.calls - heapBefore) / frames;
    state.counters["new_calls"] = double(BenchSupport::NewCalls() - newBefore) / frames;
    state.counters["movie_heap_growth"] = double(int64_t(movie->GetHeap()->GetUsedSpace()) - int64_t(usedBefore));
    if (run.listeners > 0) {
      state.counters[run.listen ? "per_listener" : "per_sprite"] =
          benchmark::Counter(frames * run.listeners, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    if (sprites > 0) {
      state.counters["per_sprite"] =
          benchmark::Counter(frames * sprites, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    if (hal) {
      std::set<const void*> end;
      CollectShapeMeshes(movie->GetDisplayHandle()->GetRoot(), &end);
      size_t fresh = 0;
      for (const void* m : end) fresh += warm.count(m) == 0;
      state.counters["meshes"] = double(end.size());
      state.counters["made_after_warmup"] = double(fresh);
    }
    movie->Release();
    if (hal) {
      hal->ShutdownHAL();
      hal->Release();
    }
  }
  if (def) def->Release();
  loader->SetState(State_AS3Support, nullptr);
  support->Release();
  loader->Release();
  zlib->Release();
}

void BM_MovieAdvancePlaying(benchmark::State& state) { RunMovieAdvance(state, int(state.range(0)), 2); }
void BM_MovieAdvanceStopped(benchmark::State& state) { RunMovieAdvance(state, int(state.range(0)), 1); }
void BM_MovieAdvanceEmpty(benchmark::State& state) { RunMovieAdvance(state, 0, 1); }
void BM_MovieAdvanceDrawn(benchmark::State& state) { RunMovieAdvance(state, int(state.range(0)), 2, true); }
void BM_MovieAdvanceDrawnComplex(benchmark::State& state) {
  Orl::SetPlainLayerMeshes(false);
  RunMovieAdvance(state, int(state.range(0)), 2, true);
  Orl::SetPlainLayerMeshes(true);
}

#ifdef VISTREL_ENTER_FRAME_SWF
// N sprites made by script, each with an enterFrame listener (or none): the frame's cost per
// listener should stay flat from 100 to 10,000, and without listeners a frame should not visit
// the sprites at all.
void RunEnterFrame(benchmark::State& state, bool listen) {
  std::ifstream in(VISTREL_ENTER_FRAME_SWF, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MovieAdvanceRun run;
  run.listeners = int(state.range(0));
  run.listen = listen;
  RunMovieAdvance(state, file, run);
}
void BM_EnterFrameListeners(benchmark::State& state) { RunEnterFrame(state, true); }
void BM_EnterFrameNoListeners(benchmark::State& state) { RunEnterFrame(state, false); }
#endif

#ifdef VISTREL_MOVIES_DIR
const char* const kInterfaceMovies[][2] = {{"hud", "root.CameraList"},        {"settings", "root.SettingsPanel"},
                                           {"loading", "root.ProgressBar"},    {"message", "root.StatisticsLabel"},
                                           {"menu", "root.WebsiteBtn"},        {"about", "root.CloseBtn"}};

void BM_InterfaceMovieIdle(benchmark::State& state) {
  const char* const* movie = kInterfaceMovies[state.range(0)];
  state.SetLabel(movie[0]);
  std::ifstream in(std::string(VISTREL_MOVIES_DIR) + "/" + movie[0] + ".swf", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MovieAdvanceRun run;
  run.frameSeconds = 1.0f / 30.0f;
  run.probe = movie[1];
  RunMovieAdvance(state, file, run);
}

// A movie with nothing in it on the interface movies' stage.
void BM_InterfaceMovieEmptyStage(benchmark::State& state) {
  Testing::SwfMovie m;
  m.XMax = 1024 * 20;
  m.YMax = 768 * 20;
  m.FrameRate = 30 << 8;
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  const Testing::SwfBytes file = m.Bytes();
  MovieAdvanceRun run;
  run.frameSeconds = 1.0f / 30.0f;
  RunMovieAdvance(state, std::vector<uint8_t>(file.begin(), file.end()), run);
}
#endif

}  // namespace

#ifdef VISTREL_MOVIES_DIR
BENCHMARK(BM_InterfaceMovieEmptyStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterfaceMovieIdle)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
#endif
#ifdef VISTREL_ENTER_FRAME_SWF
BENCHMARK(BM_EnterFrameListeners)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnterFrameNoListeners)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_MovieAdvancePlaying)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovieAdvanceStopped)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovieAdvanceEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovieAdvanceDrawn)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovieAdvanceDrawnComplex)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
