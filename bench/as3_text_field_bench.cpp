// Text fields from scripts: appendText of 1,000 and 10,000 lines through the method's thunk
// (the time per line should stay flat), htmlText set through its setter against the engine's
// TextField::SetText with the same text, and getCharBoundaries over 10,000 characters through
// the thunk against the view's own query.

#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/text/text_field_class.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_view.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl;
using namespace Calyxa::Orl::AS3;

// An empty ActionScript 3 movie played one frame; fields are made as a script's `new` makes them.
struct TextScene {
  // Loads a one-frame movie built in memory (file attributes, show frame, end) with AS3Support set
  // on the loader, then advances one 1/12 s frame. vm is set only when both the definition and its
  // instance exist.
  TextScene() {
    zlib = new ZlibSupport;
    loader = new Loader(nullptr, zlib);
    support = new AS3Support;
    loader->SetState(State_AS3Support, support);
    Testing::SwfMovie m;
    m.FrameCount = 1;
    m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    m.Tags.push_back(Testing::SwfShowFrameTag());
    m.Tags.push_back(Testing::SwfEndTag());
    const std::vector<uint8_t> file = m.Bytes();
    auto* states = new LoadStates(loader->GetLoaderImpl());
    def = loader->GetLoaderImpl()->CreateMovieFromBytes(states, file.data(), file.size(), LoaderImpl::Load_WaitCompletion, nullptr, 0);
    // The load states are released as soon as CreateMovieFromBytes returns.
    states->Release();
    MemoryParams params;
    movie = def ? def->CreateInstance(params, false, nullptr, 0) : nullptr;
    if (!movie) return;
    movie->Advance(1.0f / 12, 0, true);
    vm = movie->GetScriptRoot()->GetVM();
  }
  ~TextScene() {
    // Teardown runs in reverse order of creation, and the loader's AS3Support state is cleared
    // before support itself is released.
    if (movie) movie->Release();
    if (def) def->Release();
    loader->SetState(State_AS3Support, nullptr);
    support->Release();
    loader->Release();
    zlib->Release();
  }
  // Constructs flash.text.TextField with no arguments. On failure the returned Value stays
  // undefined, which the benchmarks' AsTextField checks reject.
  Value NewField() {
    bool ok = false;
    GcPtr<Object> made;
    vm->ConstructBuiltinInstance(ok, made, vm->MakeString("flash.text.TextField"), 0, nullptr);
    Value out;
    if (ok && made) out.AssignObject(made.Get());
    return out;
  }
  // A name in the public namespace, the form SetProperty is given for htmlText and text.
  Multiname Name(const char* name) const { return Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(name))); }
  Value Str(const std::string& text) const { return Value(vm->MakeString(text.c_str(), text.size())); }
  // A method's entry, called as the interpreter calls a bound method (VM::ExecuteThunk).
  static const MethodThunkEntry* Method(const char* name) {
    // The table ends at the first entry with no thunk. Only entries of kind Code_Method match, so
    // an accessor with the same name is passed over. Returns nullptr when no method has that name.
    for (const MethodThunkEntry* e = kTextFieldClassInfo.instanceMethods; e->thunk; ++e) {
      if (e->GetCodeKind() == MethodThunkEntry::Code_Method && std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
  }
  Value Call(const Value& object, const MethodThunkEntry* method, Value argument) {
    Value out;
    // One argument, which both appendText and getCharBoundaries take; the thunk's result is handed
    // back to the caller.
    vm->ExecuteThunk(*method, object, out, 1, &argument);
    return out;
  }

  ZlibSupport* zlib;
  Loader* loader;
  AS3Support* support;
  MovieDefImpl* def = nullptr;
  MovieImpl* movie = nullptr;
  MovieVM* vm = nullptr;
};

void BM_AppendTextLines(benchmark::State& state) {
  // The braces end the scene before kit, so everything the scene made is released while kit is
  // still alive.
  BenchSupport::Kit kit;
  {
    TextScene scene;
    const int lines = int(state.range(0));
    std::vector<Value> texts;
    for (int i = 0; i < lines; ++i) texts.push_back(scene.Str("line " + std::to_string(i) + "\n"));
    const MethodThunkEntry* append = TextScene::Method("appendText");
    for (auto _ : state) {
      // A new, empty field per iteration, made outside the timing, so each iteration times exactly
      // range(0) appends starting from empty.
      state.PauseTiming();
      Value field = scene.NewField();
      state.ResumeTiming();
      if (!AsTextField(field)) {
        state.SkipWithError("no text field");
        return;
      }
      for (int i = 0; i < lines; ++i) scene.Call(field, append, texts[size_t(i)]);
    }
    // kIsRate divides the count by the elapsed time, and kInvert turns that rate into time per
    // line. For example, 10 iterations of 1000 lines in 0.5 s give 20,000 lines/s, reported as 50
    // us per line.
    state.counters["per_line"] =
        benchmark::Counter(double(state.iterations()) * lines, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_AppendTextLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string HtmlText() {
  std::string html;
  for (int i = 0; i < 200; ++i) html += "<p><b>bold " + std::to_string(i) + "</b> and <font color=\"#FF0000\">red</font> text</p>";
  return html;
}

void BM_HtmlTextThroughSetter(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    TextScene scene;
    Value field = scene.NewField();
    if (!AsTextField(field)) {
      state.SkipWithError("no text field");
      return;
    }
    const std::string html = HtmlText();
    // Two texts that differ by a trailing space, alternated so that no set repeats the text of the
    // set before it.
    const Value texts[2] = {scene.Str(html), scene.Str(html + " ")};
    int64_t n = 0;
    // n++ & 1 yields 0, 1, 0, 1, ... to pick between the two texts.
    for (auto _ : state) field.GetObject()->SetProperty(scene.Name("htmlText"), texts[n++ & 1]);
  }
}
BENCHMARK(BM_HtmlTextThroughSetter)->Unit(benchmark::kMicrosecond);

void BM_HtmlTextEngineSetText(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    TextScene scene;
    Value field = scene.NewField();
    // The engine's field behind the script object; the benchmark is skipped when there is none.
    TextField* engine = AsTextField(field) ? AsTextField(field)->GetField() : nullptr;
    if (!engine) {
      state.SkipWithError("no text field");
      return;
    }
    const std::string html = HtmlText();
    const std::string texts[2] = {html, html + " "};
    int64_t n = 0;
    // The same alternation as the setter benchmark, with the same HTML, sent straight into the
    // engine.
    for (auto _ : state) engine->SetText(texts[n++ & 1].c_str(), true, true);
  }
}
BENCHMARK(BM_HtmlTextEngineSetText)->Unit(benchmark::kMicrosecond);

constexpr int kCharacters = 10000;

void BM_CharBoundariesThroughThunk(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    TextScene scene;
    Value field = scene.NewField();
    if (!AsTextField(field)) {
      state.SkipWithError("no text field");
      return;
    }
    // The 10,000 characters are set once through the text property, before the measure.
    field.GetObject()->SetProperty(scene.Name("text"), scene.Str(std::string(kCharacters, 'x')));
    const MethodThunkEntry* boundaries = TextScene::Method("getCharBoundaries");
    for (auto _ : state) {
      // Each index from 0 to 9999 in order, each one through the thunk.
      for (int i = 0; i < kCharacters; ++i) benchmark::DoNotOptimize(scene.Call(field, boundaries, Value(i)));
    }
    // The same inverted rate as per_line, here giving the time per character.
    state.counters["per_char"] =
        benchmark::Counter(double(state.iterations()) * kCharacters, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_CharBoundariesThroughThunk)->Unit(benchmark::kMillisecond);

void BM_CharBoundariesViewQuery(benchmark::State& state) {
  BenchSupport::Kit kit;
  {
    TextScene scene;
    Value field = scene.NewField();
    TextField* engine = AsTextField(field) ? AsTextField(field)->GetField() : nullptr;
    if (!engine) {
      state.SkipWithError("no text field");
      return;
    }
    // The same 10,000 characters, given straight to the engine field.
    engine->SetText(std::string(kCharacters, 'x').c_str(), false, true);
    for (auto _ : state) {
      for (int i = 0; i < kCharacters; ++i) {
        Render::RectF box;
        // The view's own query, with box as its out parameter, bypassing the script method's
        // thunk.
        benchmark::DoNotOptimize(engine->GetView()->GetCharBoundaries(i, &box));
      }
    }
    state.counters["per_char"] =
        benchmark::Counter(double(state.iterations()) * kCharacters, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_CharBoundariesViewQuery)->Unit(benchmark::kMillisecond);

}  // namespace
