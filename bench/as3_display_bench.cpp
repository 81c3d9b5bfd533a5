// Display properties from scripts: x, y, rotation and alpha of 1,000 sprites written once a
// frame through DisplayObject's setter thunks, called as the interpreter calls them
// (VM::ExecuteThunk with the receiver and one Number), against the movie layer's setters called
// directly with the same values. The heap calls of the thunk path are counted on the kit's
// global heap.

#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl;
using namespace Calyxa::Orl::AS3;

constexpr int kSprites = 1000;

// 1,000 sprites, each holding one square, placed on the main timeline.
std::vector<uint8_t> SpritesMovie() {
  using namespace Calyxa::Testing;
  SwfMovie m;
  m.FrameCount = 1;
  m.Tags.push_back(SwfFileAttributesTag(0x08));
  m.Tags.push_back(SwfSquareShapeTag(1, 0, 0, 200));
  m.Tags.push_back(SwfDefineSpriteTag(2, 1, {SwfPlaceObject2Tag(1, 1, 0, 0), SwfShowFrameTag(), SwfEndTag()}));
  for (int i = 0; i < kSprites; ++i) m.Tags.push_back(SwfPlaceObject2Tag(uint16_t(i + 1), 2, (i % 40) * 300, (i / 40) * 300));
  m.Tags.push_back(SwfShowFrameTag());
  m.Tags.push_back(SwfEndTag());
  return m.Bytes();
}

// The movie played one frame, and a DisplayObject script instance bound to each sprite.
struct SpriteScene {
  SpriteScene() {
    zlib = new ZlibSupport;
    loader = new Loader(nullptr, zlib);
    support = new AS3Support;
    loader->SetState(State_AS3Support, support);
    const std::vector<uint8_t> file = SpritesMovie();
    auto* states = new LoadStates(loader->GetLoaderImpl());
    def = loader->GetLoaderImpl()->CreateMovieFromBytes(states, file.data(), file.size(), LoaderImpl::Load_WaitCompletion, nullptr, 0);
    states->Release();
    MemoryParams params;
    movie = def ? def->CreateInstance(params, false, nullptr, 0) : nullptr;
    if (!movie) return;
    movie->Advance(1.0f / 12, 0, true);
    MovieRoot* root = movie->GetScriptRoot();
    vm = root->GetVM();
    auto* main = static_cast<DisplayObjContainer*>(root->GetMainTimeline());
    Class* displayClass = vm->GetClassTraitsForType(kDisplayObjectType)->GetInstanceTraits()->GetClass();
    for (size_t i = 0; i < main->GetChildCount(); ++i) {
      Value made;
      displayClass->Construct(made, 0, nullptr);
      AsDisplayObjectInstance(made)->SetDisplayObject(main->GetChildAt(i));
      objects.push_back(main->GetChildAt(i));
      scripts.push_back(made);
    }
    for (const char* name : {"x", "y", "rotation", "alpha"}) setters.push_back(Setter(name));
  }
  ~SpriteScene() {
    scripts.clear();
    if (movie) movie->Release();
    if (def) def->Release();
    loader->SetState(State_AS3Support, nullptr);
    support->Release();
    loader->Release();
    zlib->Release();
  }
  static const MethodThunkEntry* Setter(const char* name) {
    for (const MethodThunkEntry* e = kDisplayObjectClassInfo.instanceMethods; e->thunk; ++e) {
      if (e->GetCodeKind() == MethodThunkEntry::Code_Setter && std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
  }
  bool Ready() const { return movie && objects.size() == size_t(kSprites) && setters.size() == 4 && setters[3]; }

  ZlibSupport* zlib;
  Loader* loader;
  AS3Support* support;
  MovieDefImpl* def = nullptr;
  MovieImpl* movie = nullptr;
  MovieVM* vm = nullptr;
  std::vector<DisplayObject*> objects;
  std::vector<Value> scripts;
  std::vector<const MethodThunkEntry*> setters;
};

// The four values of sprite i in frame f: they change every frame, so every write does work.
inline void FrameValues(int64_t frame, size_t i, double out[4]) {
  out[0] = double((frame + int64_t(i)) % 500);
  out[1] = double((frame * 3 + int64_t(i)) % 400);
  out[2] = double((frame + int64_t(i)) % 360) - 180;
  out[3] = double((frame + int64_t(i)) % 100) / 100;
}

void BM_DisplaySettersThroughThunks(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    SpriteScene scene;
    if (!scene.Ready()) {
      state.SkipWithError("the sprites did not load");
      return;
    }
    auto writeFrame = [&](int64_t frame) {
      for (size_t i = 0; i < scene.scripts.size(); ++i) {
        double values[4];
        FrameValues(frame, i, values);
        for (int k = 0; k < 4; ++k) {
          Value argument(values[k]);
          Value result;
          scene.vm->ExecuteThunk(*scene.setters[size_t(k)], scene.scripts[i], result, 1, &argument);
        }
      }
    };
    // The first writes take the sprites from the timeline (their geometry records are made).
    writeFrame(-1);
    int64_t frame = 0;
    uint64_t heapCalls = 0;
    for (auto _ : state) {
      const uint64_t before = kit.counting.calls;
      writeFrame(frame++);
      heapCalls += kit.counting.calls - before;
    }
    state.counters["heap_calls_per_write"] = double(heapCalls) / double(state.iterations() * kSprites * 4);
    state.counters["per_write"] =
        benchmark::Counter(double(state.iterations()) * kSprites * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_DisplaySettersThroughThunks);

// The movie layer's own setters with the same values (alpha in percent).
void BM_DisplaySettersDirect(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    SpriteScene scene;
    if (!scene.Ready()) {
      state.SkipWithError("the sprites did not load");
      return;
    }
    auto writeFrame = [&](int64_t frame) {
      for (size_t i = 0; i < scene.objects.size(); ++i) {
        double values[4];
        FrameValues(frame, i, values);
        DisplayObject* object = scene.objects[i];
        object->SetX(values[0]);
        object->SetY(values[1]);
        object->SetRotation(values[2]);
        object->SetAlpha(values[3] * 100);
      }
    };
    writeFrame(-1);
    int64_t frame = 0;
    for (auto _ : state) writeFrame(frame++);
    state.counters["per_write"] =
        benchmark::Counter(double(state.iterations()) * kSprites * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_DisplaySettersDirect);

}  // namespace
