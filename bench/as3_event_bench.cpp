// flash.events dispatch: one bubbling event through a chain of display objects of depth 10 (and
// 32) with a listener per ancestor and 10 on the target, against a plain C++ list of the same
// callables called in the same order through VM::ExecuteValue; the cheap queries the movie runtime
// asks before it builds an event (HasListenerFor, WillTriggerFor, the type hints) on a depth-10
// chain without listeners, against one std::unordered_map lookup per object. The heap calls of a
// dispatch are counted on the kit's global heap. The movie layer's records: a click on a listened
// object under three ancestors through DispatchMovieEvent (against the same dispatch of a made
// event at depth 4), and mouse moves handed to 10,000 bound objects of which none listens.

#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/test_bound_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/movie_impl.h"

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl;
using namespace Calyxa::Orl::AS3;
using namespace Calyxa::Orl::AS3::Testing;

class SilentLog : public Log {
 public:
  void LogMessageVarg(const LogMessageId&, const char*, va_list) override {}
};

constexpr int kDepth = 10;  // the queries' chain; the dispatch also runs at the inline path's 32
constexpr int kTargetListeners = 10;

// A movie root with its machine and a chain of `depth` display objects, each with a bound
// dispatcher; chain.back() is the target.
struct Chain {
  explicit Chain(int depth = kDepth, const char* typeName = "tick") {
    strings = new ASStringManager(GlobalHeap);
    collector = new GcCollector;
    log = new SilentLog;
    root = new MovieRoot(GlobalHeap, strings, collector, log);
    root->CreateVM();
    vm = root->GetVM();
    movie = new (GlobalHeap) MovieImpl(GlobalHeap);
    root->AttachMovie(movie);
    BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<BoundDispatcher>>(boundClass, *vm, kBoundDispatcherInfo, 0);
    type.emplace(vm->MakeString(typeName));
    DisplayObject* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
      Value made;
      TestDisplayObject* object = NewBoundDisplay(root, boundClass.Get(), parent, made);
      held.push_back(made);
      auto* dispatcher = static_cast<BoundDispatcher*>(made.GetObject());
      objects.push_back(object);
      dispatchers.push_back(dispatcher);
      parent = object;
    }
  }
  ~Chain() {
    for (TestDisplayObject* object : objects) object->Part().instance = nullptr;
    held.clear();
    functions.clear();
    order.clear();
    type.reset();
    for (TestDisplayObject* object : objects) object->Release();
    boundClass.Reset();
    movie->Release();
    root->Release();
    collector->ForceCollect(nullptr, GcCollector::Force_Full);
    log->Release();
    collector->Release();
    strings->Release();
  }

  // A native listener that counts its calls.
  Value Listener() {
    Value out = MakeCodeListener(root, [this](EventInstance*) { ++calls; });
    functions.push_back(out);
    return out;
  }

  // A listener per ancestor (bubble phase) and kTargetListeners on the target, registered in the
  // order the dispatch calls them, so the baseline calls the same functions in that order.
  void AddListeners() {
    std::vector<Value> ancestors;
    const int depth = int(dispatchers.size());
    for (int i = 0; i < depth - 1; ++i) ancestors.push_back(Listener());
    for (int i = 0; i < kTargetListeners; ++i) {
      Value f = Listener();
      dispatchers.back()->AddEventListener(type->GetNode(), f, false, 0, false);
      order.push_back(f);
    }
    for (int i = depth - 2; i >= 0; --i) {
      dispatchers[size_t(i)]->AddEventListener(type->GetNode(), ancestors[size_t(i)], false, 0, false);
      order.push_back(ancestors[size_t(i)]);
    }
  }

  ASStringManager* strings;
  GcCollector* collector;
  SilentLog* log;
  MovieRoot* root;
  MovieVM* vm;
  MovieImpl* movie;
  GcPtr<ClassTraits> boundClass;
  std::optional<ASString> type;
  std::vector<TestDisplayObject*> objects;
  std::vector<BoundDispatcher*> dispatchers;
  std::vector<Value> held, functions, order;
  int64_t calls = 0;
};

// ---- one event through the chain ----

// A fresh event per iteration (outside the heap count), handed to `deliver` with the chain.
template <typename Deliver>
void RunEvents(benchmark::State& state, Deliver&& deliver) {
  BenchSupport::Kit kit;
  {
    const int depth = int(state.range(0));
    Chain chain(depth);
    chain.AddListeners();
    uint64_t heapCalls = 0;
    for (auto _ : state) {
      GcPtr<EventInstance> event;
      EventDispatcherInstance::CreateEventObject(*chain.vm, event, chain.type->GetNode(), true, false);
      const uint64_t before = kit.counting.calls;
      deliver(chain, event.Get());
      heapCalls += kit.counting.calls - before;
    }
    if (chain.calls != int64_t(state.iterations()) * (depth - 1 + kTargetListeners)) state.SkipWithError("listeners missed");
    state.counters["heap_calls"] = benchmark::Counter(double(heapCalls) / double(state.iterations()));
  }
}

void BM_DispatchThroughChain(benchmark::State& state) {
  RunEvents(state, [](Chain& chain, EventInstance* event) {
    bool notPrevented = false;
    chain.dispatchers.back()->DispatchEvent(Value(static_cast<Object*>(event)), &notPrevented);
  });
}
BENCHMARK(BM_DispatchThroughChain)->Arg(4)->Arg(10)->Arg(32);

// The same callables, in the same order, from a plain list.
void BM_DispatchCallbackList(benchmark::State& state) {
  RunEvents(state, [](Chain& chain, EventInstance* event) {
    for (const Value& f : chain.order) {
      Value argument(static_cast<Object*>(event));
      Value result;
      chain.vm->ExecuteValue(f, Value::GetUndefined(), result, 1, &argument);
    }
  });
}
BENCHMARK(BM_DispatchCallbackList)->Arg(4)->Arg(10)->Arg(32);

// ---- registration ----

// n different listeners added to one dispatcher (timed), then removed in the order they came
// (untimed; each pass leaves the dispatcher empty). The time per listener stays flat as n grows
// when an addition does not compare the function with every listener already there.
void BM_AddListeners(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    Chain chain(1);
    const int n = int(state.range(0));
    std::vector<Value> listeners;
    for (int i = 0; i < n; ++i) listeners.push_back(chain.Listener());
    EventDispatcherInstance* target = chain.dispatchers.back();
    for (auto _ : state) {
      for (const Value& f : listeners) target->AddEventListener(chain.type->GetNode(), f, false, 0, false);
      state.PauseTiming();
      for (const Value& f : listeners) target->RemoveEventListener(chain.type->GetNode(), f, false);
      state.ResumeTiming();
    }
    state.counters["per_listener"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_AddListeners)->Arg(100)->Arg(1000)->Arg(10000);

// ---- the movie layer's records ----

// A click record on the deepest of a depth-4 chain (three ancestors) with the listeners of
// AddListeners: the MouseEvent is made, filled and dispatched along the path.
void BM_MovieClickThroughChain(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    const int depth = int(state.range(0));
    Chain chain(depth, "click");
    chain.AddListeners();
    EventId click;
    click.Id = EventId::Event_Click;
    uint64_t heapCalls = 0;
    for (auto _ : state) {
      const uint64_t before = kit.counting.calls;
      chain.dispatchers.back()->DispatchMovieEvent(click, chain.objects.back());
      heapCalls += kit.counting.calls - before;
    }
    if (chain.calls != int64_t(state.iterations()) * (depth - 1 + kTargetListeners)) state.SkipWithError("listeners missed");
    state.counters["heap_calls"] = benchmark::Counter(double(heapCalls) / double(state.iterations()));
  }
}
BENCHMARK(BM_MovieClickThroughChain)->Arg(4);

// A mouse-move record handed to each of 10,000 bound objects (a hundred groups of a hundred under
// one parent) of which none listens: the queries answer, no event is made.
void BM_MovieMovesWithoutListeners(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    Chain chain(1, "click");
    const int objects = int(state.range(0));
    std::vector<Value> held;
    std::vector<std::pair<BoundDispatcher*, TestDisplayObject*>> targets;
    TestDisplayObject* group = nullptr;
    for (int i = 0; i < objects; ++i) {
      Value made;
      if (i % 100 == 0) {
        group = NewBoundDisplay(chain.root, chain.boundClass.Get(), chain.objects[0], made);
        chain.objects.push_back(group);
        held.push_back(made);
      }
      TestDisplayObject* object = NewBoundDisplay(chain.root, chain.boundClass.Get(), group, made);
      chain.objects.push_back(object);
      held.push_back(made);
      targets.emplace_back(static_cast<BoundDispatcher*>(made.GetObject()), object);
    }
    EventId move;
    move.Id = EventId::Event_MouseMove;
    uint64_t heapCalls = 0;
    for (auto _ : state) {
      const uint64_t before = kit.counting.calls;
      for (auto& [dispatcher, object] : targets) benchmark::DoNotOptimize(dispatcher->DispatchMovieEvent(move, object));
      heapCalls += kit.counting.calls - before;
    }
    state.counters["heap_calls"] = benchmark::Counter(double(heapCalls) / double(state.iterations()));
    state.counters["per_object"] =
        benchmark::Counter(double(state.iterations()) * objects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (size_t i = 1; i < chain.objects.size(); ++i) chain.objects[i]->Part().instance = nullptr;
    held.clear();
  }
}
BENCHMARK(BM_MovieMovesWithoutListeners)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- the cheap queries, without listeners ----

// On every object of the chain: HasListenerFor (both phases) and the enter-frame and render hints;
// then WillTriggerFor from the target, which walks the chain.
void BM_QueriesOnChain(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    Chain chain;
    // A listener of another type on each object, so that every object has its tables.
    const ASString other = chain.vm->MakeString("other");
    for (BoundDispatcher* d : chain.dispatchers) d->AddEventListener(other.GetNode(), chain.Listener(), false, 0, false);
    ASStringNode* type = chain.type->GetNode();
    for (auto _ : state) {
      int hits = 0;
      for (BoundDispatcher* d : chain.dispatchers) {
        hits += d->HasListenerFor(type, false);
        hits += d->HasEnterFrameListener();
      }
      hits += chain.dispatchers.back()->WillTriggerFor(type, false);
      benchmark::DoNotOptimize(hits);
    }
  }
}
BENCHMARK(BM_QueriesOnChain);

// One std::unordered_map lookup per object for each query above.
void BM_QueriesUnorderedMap(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    Chain chain;
    const ASString other = chain.vm->MakeString("other");
    std::vector<std::unordered_map<const ASStringNode*, int>> maps(kDepth);
    for (auto& map : maps) map[other.GetNode()] = 1;
    const ASStringNode* type = chain.type->GetNode();
    for (auto _ : state) {
      int hits = 0;
      for (auto& map : maps) {
        hits += map.count(type) != 0;
        hits += map.count(type) != 0;
      }
      for (auto& map : maps) hits += map.count(type) != 0;
      benchmark::DoNotOptimize(hits);
    }
  }
}
BENCHMARK(BM_QueriesUnorderedMap);

}  // namespace
