// Mouse moves over a movie of N interactive objects (N = 100, 1,000, 10,000) in nested
// containers at level 1: ten objects to a sub-group, ten sub-groups to a group. Each
// iteration queues a move with HandleEvent and drains it with ProcessInput, which finds the
// object under the mouse (the first one placed, so the search visits every object above it),
// sends the move to every object of the level and runs the roll-over. Goals:
// - the cost per object of the pass stays flat within 1.5x from 100 to 10,000 (per_object);
// - no heap call per event: the calls into the kit's global heap and into operator new per event
//   are counted (heap_calls, new_calls).

#include "bench/counting_new.h"
#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_swf_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Calyxa;

// A 200 x 200 twip square that takes the mouse.
class InputSquare : public Orl::InteractiveObject {
 public:
  explicit InputSquare(Orl::AS3::MovieRoot* root) : InteractiveObject(nullptr, root, nullptr, 3) {}
  Orl::CharacterDef* GetCharacterDef() const override { return nullptr; }
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override {
    m.EncloseTransform(out, Render::RectF{0, 0, 200, 200});
  }
  bool HitTestLocalPoint(float x, float y, unsigned) const override { return x >= 0 && x <= 200 && y >= 0 && y <= 200; }
  int FindTopMostEntityAt(float x, float y, Orl::TopMostResult* result) override {
    // As the kit's own leaves do: the search hands down whether the tree above is 3D.
    float lx = 0, ly = 0;
    const bool hit = GlobalToLocalInSearch(x, y, &lx, &ly, Is3DInSearch(*result)) && HitTestLocalPoint(lx, ly, 0) &&
                     result->Ignore != this;
    result->Target = hit ? this : nullptr;
    return hit ? Orl::TopMost_Found : Orl::TopMost_Nothing;
  }
};

void Place(Orl::DisplayObjContainer* parent, Orl::DisplayObject* child, int32_t depth, float x, float y) {
  Orl::PlaceData rec;
  rec.Depth = depth;
  rec.Matrix.M[0][3] = x;
  rec.Matrix.M[1][3] = y;
  parent->GetDisplayList().PlaceDisplayObject(parent, rec, child, 0);
  child->Release();
}

void BM_MovieInputMoves(benchmark::State& state) {
  const int objects = int(state.range(0));
  BenchSupport::Kit kit;
  auto* zlib = new ZlibSupport;
  auto* loader = new Loader(nullptr, zlib);
  auto* support = new Orl::AS3::AS3Support;
  loader->SetState(State_AS3Support, support);
  Orl::LoaderImpl* impl = loader->GetLoaderImpl();
  const Testing::SwfBytes file = Testing::SwfThreeFrameMovie().Bytes();
  auto* states = new Orl::LoadStates(impl);
  Orl::MovieDefImpl* def =
      impl->CreateMovieFromBytes(states, file.data(), file.size(), Orl::LoaderImpl::Load_WaitCompletion, nullptr, 0);
  states->Release();
  Orl::MemoryParams params;
  Orl::MovieImpl* movie = def ? def->CreateInstance(params, false, nullptr, 0) : nullptr;
  if (!movie) {
    state.SkipWithError("the movie did not play");
  } else {
    Orl::AS3::MovieRoot* root = movie->GetScriptRoot();
    auto* level = new Orl::DisplayObjContainer(nullptr, root, nullptr, 1);
    movie->AddLevel(1, level, nullptr);
    // Ten objects to a sub-group and ten sub-groups to a group, so that every size has the same
    // share of containers; object i lies at its own place, the first one under the mouse.
    std::vector<Orl::DisplayObjContainer*> subs;
    Orl::DisplayObjContainer* group = nullptr;
    for (int i = 0; i < objects; ++i) {
      if (i % 100 == 0) {
        group = new Orl::DisplayObjContainer(nullptr, root, nullptr, 2);
        Place(level, group, int32_t(level->GetChildCount()) + 1, 0, 0);
      }
      if (i % 10 == 0) {
        auto* sub = new Orl::DisplayObjContainer(nullptr, root, nullptr, 2);
        Place(group, sub, int32_t(group->GetChildCount()) + 1, 0, 0);
        subs.push_back(sub);
      }
      Orl::DisplayObjContainer* sub = subs.back();
      Place(sub, new InputSquare(root), int32_t(sub->GetChildCount()) + 1, float(i % 97) * 300, float(i / 97) * 300);
    }
    level->SetFocusGroupMask(0xFFFF);
    Orl::InputEvent move;
    move.EventType = Orl::InputEvent::MouseMove;
    float x = 2;
    auto event = [&] {
      // Two points on the first object, so every pass moves the mouse.
      x = x == 2 ? 6 : 2;
      move.Mouse = Orl::InputEvent::MouseFields{x, 5, 0, 0, 0};
      movie->HandleEvent(move);
      movie->ProcessInput();
    };
    for (int i = 0; i < 8; ++i) event();
    const uint64_t heapBefore = kit.counting.calls;
    const uint64_t newBefore = BenchSupport::NewCalls();
    for (auto _ : state) event();
    const double events = double(state.iterations());
    state.counters["heap_calls"] = double(kit.counting.calls - heapBefore) / events;
    state.counters["new_calls"] = double(BenchSupport::NewCalls() - newBefore) / events;
    state.counters["per_object"] =
        benchmark::Counter(events * objects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    level->Release();
    movie->Release();
  }
  if (def) def->Release();
  loader->SetState(State_AS3Support, nullptr);
  support->Release();
  loader->Release();
  zlib->Release();
}

}  // namespace

BENCHMARK(BM_MovieInputMoves)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
