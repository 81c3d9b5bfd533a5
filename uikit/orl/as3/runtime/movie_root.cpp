#include "uikit/orl/as3/runtime/movie_root.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/movie_def_entry.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/script_part.h"
#include "uikit/render/context/context.h"

namespace Calyxa::Orl::AS3 {

MovieRoot::MovieRoot(MemoryContext* context, Log* log)
    : MovieRoot(context->GetHeap(), context->GetStringManager(), context->GetCollector(), log, context) {}

MovieRoot::MovieRoot(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector, Log* log)
    : MovieRoot(heap, strings, collector, log, nullptr) {}

MovieRoot::MovieRoot(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector, Log* log,
                     MemoryContext* context)
    : heap_(heap),
      strings_(strings),
      collector_(collector),
      log_(log),
      builtins_(strings),
      output_(this),
      objectInterface_(heap, this),
      actionQueue_(heap) {
  heap_->AddRef();
  collector_->AddRef();
  if (log_) log_->AddRef();
  // The setting the movie root hands its sink.
  output_.Setting = 3;
  if (context) context->AddRef();
  context_ = context ? context : MemoryContext::Wrap(heap, strings, collector);
}

MovieRoot::~MovieRoot() {
  // The host's values and the movie's files let go of the machine's objects before it goes.
  objectInterface_.DetachAll();
  hostValue_.SetUndefined();
  ReleaseCallbacks();
  actionQueue_.Clear();
  ReleasePendingVariables();
  ReleaseArrayTexts();
  // Connected sockets keep their script objects alive: they let go before the machine goes.
  sockets_.StopAll();
  if (wideBuffer_) heap_->Free(wideBuffer_);
  abcFiles_.Clear();
  abcFileDefs_.Clear();
  pathPackage_.ns.Reset();
  delete vm_;
  vm_ = nullptr;
  // A final collection frees what the scripts left in cycles before the context goes.
  collector_->ForceCollect(nullptr, GcCollector::Force_Full);
  for (size_t i = 0; i < movieDefUses_.GetSize(); ++i) const_cast<MovieDefImpl*>(movieDefUses_[i].def)->Release();
  movieDefUses_.Clear();
  if (context_) context_->Release();
  if (log_) log_->Release();
  collector_->Release();
  heap_->Release();
}

bool MovieRoot::CreateVM(bool flag) {
  pathPackage_.ns.Reset();
  delete vm_;
  vm_ = nullptr;
  output_.Flag = flag ? 1 : 0;
  vm_ = MovieVM::Create(heap_, this, &output_, &builtins_, collector_);
  if (vm_) vm_->SetScriptTimeLimit(scriptTimeLimit_);
  return vm_ != nullptr;
}

void MovieRoot::SetScriptTimeLimit(std::chrono::milliseconds limit) {
  scriptTimeLimit_ = limit;
  if (vm_) vm_->SetScriptTimeLimit(limit);
}

// ---------------------------------------------------------------------------------------------
// The movie's side

void MovieRoot::AttachMovie(MovieImpl* movie) {
  movie_ = movie;
  if (!movie) return;
  movie->SetScriptRoot(this);
  // Focus in these movies follows the script version 2 rules: a mouse move leaves the focus
  // rectangle shown, and keyboard focus sends no roll-over or roll-out.
  movie->SetFlagField(MovieImpl::Flag_FieldMoveKeepsFocusRect, 1);
  movie->SetFlagField(MovieImpl::Flag_FieldFocusRectMode, 1);
}

bool MovieRoot::Init(MovieDefImpl* movieDef) {
  if (!movie_ || !movieDef) return false;
  // The host's action control (state 3) says whether the machine reports its translations, and
  // how long the movie's scripts may run at one entry.
  State* control = movie_->GetStateBag()->GetStateAddRef(State_ActionControl);
  const bool flag = control && (static_cast<ActionControl*>(control)->Flags & 1);
  if (control) SetScriptTimeLimit(std::chrono::milliseconds(static_cast<ActionControl*>(control)->ScriptTimeLimitMs));
  if (control) control->Release();
  // Without memory for it the machine is made again on first need.
  if (!vm_) CreateVM(flag);
  auto* stage = new (heap_) AS3Stage(movieDef, this);
  if (!stage) return false;
  const bool added = movie_->AddLevel(0, stage, movieDef);
  stage->Release();
  if (!added) return false;
  // The frame-phase object first, then the stage: the frame step comes after every other
  // object's advance.
  stage->SetUpAdvance();
  actionQueue_.AddEvent(0, stage, ScriptCompanion::MakeBroadcastEvent(EventId::Event_Load));
  ApplyPendingVariables(stage);
  StartMainTimeline(stage, movieDef);
  movie_->RequestAdvanceListRebuild();
  return true;
}

void MovieRoot::StartMainTimeline(AS3Stage* stage, MovieDefImpl* movieDef) {
  // The main timeline: a movie clip of the movie's own definition, named "root1".
  auto* main = new (heap_)
      AS3Sprite(movieDef->GetDataDef(), movieDef, this, stage, 0, true, AS3Support::GetDefaultClassName(CharacterKind_Sprite));
  if (!main) return;
  main->SetFlags(DisplayObject::Flag_TimelineRuns, true);
  main->SetFlags2(DisplayObject::Flag2_NameFixed, true);
  if (strings_) main->SetNameAndResetLookup(ASString(strings_->CreateString("root1", 5)));
  DisplayList& list = stage->GetDisplayList();
  if (!list.InsertAt(stage, list.GetCount(), main)) {
    main->Release();
    return;
  }
  // The stage and its root start with the default perspective: objects turned in 3D are seen
  // through it until a script sets another.
  stage->SetFieldOfView(DisplayObject::kDefaultFieldOfView);
  main->SetFieldOfView(DisplayObject::kDefaultFieldOfView);
  main->OnLoaded();
  main->LinkIntoAdvanceList();
  ContainerScriptPart* part = main->GetContainerScriptPart();
  ContainerScriptPart* stagePart = stage->GetStagePart();
  // The first frame's code is bound first (its ABC defines the classes): then the timeline
  // becomes an instance of the class the movie binds to it (its document class), else a plain
  // MovieClip, and that class's constructor starts the movie's scripts.
  part->EnsureFirstFrame();
  stagePart->CreateASInstance();
  const ClassServices& services = GetClassServices();
  if (vm_ && stagePart->GetAS3Object()) {
    Value info;
    if (services.CreateLoaderInfo(*vm_, info, stagePart->GetAS3Object(), nullptr, movieDef)) {
      services.SetLoaderInfo(stagePart->GetAS3Object(), info.GetObject());
    } else {
      vm_->OutputAndIgnoreException();
    }
  }
  if (part->CreateASInstance()) {
    Value info;
    if (vm_ && services.CreateLoaderInfo(*vm_, info, part->GetAS3Object(), nullptr, movieDef)) {
      services.SetLoaderInfo(part->GetAS3Object(), info.GetObject());
    } else if (vm_) {
      vm_->OutputAndIgnoreException();
    }
    // Children the first frame placed before the instance existed become its properties now.
    for (size_t i = 0; i < main->GetChildCount(); ++i) {
      DisplayObject* child = main->GetChildAt(i);
      if (!(child->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) BindTimelineName(child);
    }
    part->RunConstructor(true);
  }
  main->UpdateOrderedAdvance();
  ApplyPendingVariables(main);
  if (vm_ && framesToRun_ > 0) {
    const unsigned frames = framesToRun_;
    framesToRun_ = 0;
    Interpreter::Execute(*vm_, frames);
    if (vm_->IsExceptionPending()) {
      vm_->OutputAndIgnoreException();
      if (FramePhaseObject* phase = stage->GetFramePhase()) phase->SetFlags2(DisplayObject::Flag2_ListenerFailed, true);
    }
  }
  part->OnAdded(true);
  main->Release();
  movie_->RequestAdvanceListRebuild();
  FrameStep(true);
  RunActionLevel(3);
}

DisplayObject* MovieRoot::GetMainTimeline() const {
  DisplayObject* stage = movie_ ? movie_->GetLevelRoot(0) : nullptr;
  if (!stage || !(stage->GetFlags() & DisplayObject::Flag_Container)) return nullptr;
  DisplayObject* main = static_cast<DisplayObjContainer*>(stage)->GetChildAt(0);
  return main && (main->GetFlags() & DisplayObject::Flag_Sprite) ? main : nullptr;
}

void MovieRoot::ProcessFrame() {
  if (vm_ && framesToRun_ > 0) {
    const unsigned frames = framesToRun_;
    framesToRun_ = 0;
    Interpreter::Execute(*vm_, frames);
    if (vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
  }
  for (unsigned level = 0; level < 6; ++level) RunActionLevel(level);
  if (vm_ && vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
}

void MovieRoot::Shutdown() {
  actionQueue_.Clear();
  for (auto& list : listenerObjects_) list.Clear();
  ForceCollect(GcCollector::Force_Full);
  hostValue_.SetUndefined();
  pathPackage_.ns.Reset();
  ReleaseCallbacks();
  for (MouseTrack& mouse : mice_) {
    mouse.lastTop.Clear();
    mouse.entered.Clear();
  }
  ReleasePendingVariables();
  // The scripts' files leave the machine's list; with the machine unloading they are only
  // dropped from it, and their classes stay with the objects that still use them until the
  // machine goes with the root.
  ForceCollect(GcCollector::Force_Full);
  abcFiles_.Clear();
  abcFileDefs_.Clear();
  if (vm_) vm_->UnloadAllAbcFiles();
  ForceCollect(GcCollector::Force_Full);
}

void MovieRoot::OnMovieGone() {
  Shutdown();
  ForceCollect(GcCollector::Force_Full);
  movie_ = nullptr;
}

void MovieRoot::ForceCollect(unsigned flags) {
  if (gcSuspendCount_ == 0) collector_->ForceCollect(nullptr, flags);
}

void MovieRoot::CollectOnNextFrame(uint32_t kind) {
  static constexpr unsigned kFlags[] = {GcCollector::Force_Generation0,
                                        GcCollector::Force_Generation0 | GcCollector::Force_Generation1,
                                        GcCollector::Force_Generation0 | GcCollector::Force_Generation2};
  collector_->SetPendingForceFlags(kind < 3 ? kFlags[kind] : kFlags[0]);
}

void MovieRoot::DispatchLoaderEvent(Object* loaderInfo, LoaderEvent event, uint64_t loaded, uint64_t total) {
  const ClassServices& services = GetClassServices();
  switch (event) {
    case LoaderEvent_Init: {
      DisplayObject* main = GetMainTimeline();
      AS3::ScriptPart* part = main ? main->GetScriptPart() : nullptr;
      services.LoaderInfoInit(loaderInfo, part ? part->GetAS3Object() : nullptr);
      break;
    }
    case LoaderEvent_Progress:
      services.LoaderInfoProgress(loaderInfo, loaded, total);
      break;
    case LoaderEvent_Complete:
      services.LoaderInfoComplete(loaderInfo);
      break;
  }
  if (vm_ && vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
}

void MovieRoot::ReportLoading(bool flag) {
  DisplayObject* main = GetMainTimeline();
  AS3::ScriptPart* part = main ? main->GetScriptPart() : nullptr;
  Object* loaderInfo = part ? part->GetLoaderInfo() : nullptr;
  MovieDefImpl* def = movie_ ? movie_->GetMovieDef() : nullptr;
  if (!loaderInfo || !def) {
    loadingReported_ = true;
    return;
  }
  const uint64_t loaded = def->GetBindData()->GetBytesLoaded();
  const uint64_t total = def->GetDataDef()->GetHeader().FileLength;
  if (!initDispatched_) {
    initDispatched_ = true;
    DispatchLoaderEvent(loaderInfo, LoaderEvent_Init, loaded, total);
  }
  if (flag || loaded >= total) DispatchLoaderEvent(loaderInfo, LoaderEvent_Progress, loaded, total);
  if (loaded >= total) {
    DispatchLoaderEvent(loaderInfo, LoaderEvent_Complete, loaded, total);
    loadingReported_ = true;
  }
}

void MovieRoot::Advance(bool flag) {
  if (!loadingReported_) ReportLoading(flag);
  ProcessSockets();
  if (renderRequested_) {
    NotifyRenderListeners();
    ProcessFrame();
    renderRequested_ = false;
  }
  if (!flag || gcSuspendCount_ != 0 || collector_->IsCollecting()) return;
  if (const unsigned pending = collector_->GetPendingForceFlags()) {
    collector_->SetPendingForceFlags(0);
    collector_->ForceCollect(nullptr, pending);
  }
  collector_->CheckCollect(collectTicks_, collectNumber_, nullptr);
}

DisplayObject* MovieRoot::GetRootOf(DisplayObject* object) const {
  for (DisplayObject* o = object; o; o = o->GetParent()) {
    AS3::ScriptPart* part = o->GetScriptPart();
    if (!part || !part->GetLoaderInfo()) continue;
    // The first object of its own definition below the Stage: a loaded movie's timeline.
    auto* container = (o->GetFlags() & DisplayObject::Flag_Container) ? static_cast<DisplayObjContainer*>(o) : nullptr;
    MovieDefEntry* entry = container ? container->GetMovieDefEntry() : nullptr;
    if (entry && !entry->IsImported()) return o;
  }
  return GetMainTimeline();
}

DisplayNameNode* MovieRoot::MakeNameTree(MemoryHeap* heap) {
  DisplayObject* top = movie_ ? movie_->GetLevelRoot(0) : nullptr;
  if (!top) return nullptr;
  auto* node = new (heap ? heap : GlobalHeap) DisplayNameNode;
  if (!node) return nullptr;
  // An unnamed root (the Stage) keeps an empty name rather than being given a made-up one.
  if ((top->GetFlags() & DisplayObject::Flag_Named) && !(top->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) {
    ASString name(strings_->GetEmptyNode());
    top->GetName(&name);
    node->Name = String(name.ToCStr(), name.GetSize());
  }
  if (top->GetFlags() & DisplayObject::Flag_Container) static_cast<DisplayObjContainer*>(top)->BuildNameTree(node, heap);
  return node;
}

bool MovieRoot::InvokeV(const char* path, HostValue* out, const char* format, va_list args) {
  static constexpr unsigned kMaxArgs = 32;
  HostValue values[kMaxArgs];
  Log* log = movie_ ? movie_->GetStateBag()->GetLog() : nullptr;
  va_list copy;
  va_copy(copy, args);
  const unsigned count = format ? ParseArguments(log, path, format, copy, values, kMaxArgs) : 0;
  va_end(copy);
  if (log) log->Release();
  return InvokeArgs(path, out, values, count);
}

unsigned MovieRoot::ParseArguments(Log* log, const char* path, const char* format, va_list args, HostValue* out,
                                   unsigned room) {
  auto bad = [&](const char* text, char c) {
    if (log) Log::LogMessageById(log, LogMessageId{LogMessageId::ScriptError}, text, path, format, c);
  };
  unsigned count = 0;
  for (const char* p = format; *p;) {
    const char c = *p++;
    if (c == ' ' || c == '\t' || c == ',') continue;
    if (c != '%') {
      bad("ParseArguments('%s','%s') - invalid char '%c'", c);
      continue;
    }
    HostValue scratch;
    HostValue& v = count < room ? out[count] : scratch;
    const char kind = *p ? *p++ : '\0';
    switch (kind) {
      case 'd': v.SetInt(va_arg(args, int32_t)); break;
      case 'u': v.Clear(); break;
      case 'n': v.SetNull(); break;
      case 'b': v.SetBoolean(va_arg(args, int) != 0); break;
      case 'f': v.SetNumber(va_arg(args, double)); break;
      case 's': v.SetString(va_arg(args, const char*)); break;
      case 'h': {
        const char next = *p ? *p++ : '\0';
        if (next != 'f') {
          bad("ParseArguments('%s','%s') - invalid format '%%h%c'", next);
          continue;
        }
        v.SetNumber(va_arg(args, double));
        break;
      }
      case 'l': {
        const char next = *p ? *p++ : '\0';
        if (next != 's') {
          bad("ParseArguments('%s','%s') - invalid format '%%l%c'", next);
          continue;
        }
        v.SetWideString(va_arg(args, const char16_t*));
        break;
      }
      default:
        bad("ParseArguments('%s','%s') - invalid format '%%%c'", kind);
        continue;
    }
    if (count < room) ++count;
  }
  return count;
}

void MovieRoot::LogOutput::Output(int kind, const char* text) {
  int32_t type = kOtherMessage;
  switch (kind) {
    case VMOutput::Kind_Error:
      type = kErrorMessage;
      break;
    case VMOutput::Kind_Warning:
      type = kWarningMessage;
      break;
    case VMOutput::Kind_Info:
      type = kInfoMessage;
      break;
    default:
      break;
  }
  if (Log* log = root_->GetLog()) Log::LogMessageById(log, LogMessageId{type}, "%s", text);
}

Log* MovieRoot::GetLog() const {
  if (movie_) return movie_->GetLog();
  return log_ ? log_ : Log::GetGlobalLog();
}

}  // namespace Calyxa::Orl::AS3
