/*
 * Gathers the states a load needs from a state bag, holding each by reference. BindStates holds,
 * in kTypes order, the seven states that decide how a movie is bound, and compares them pointer by
 * pointer. LoadStates holds the other loading states, a BindStates, the loader and its resource
 * library. It routes file opening, URL building, task submission and logging through them.
 * CloneForImport gives an import its own copy of the bind states while sharing every other state
 * with the importer.
 */
#include "uikit/orl/load_states.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/orl/task_manager.h"
#include "uikit/render/image/image_creator.h"

namespace Calyxa::Orl {

// The order fixes each state's index: the getters below read the file opener at 0, the URL builder
// at 1 and the image creator at 2.
const StateType BindStates::kTypes[BindStates::kCount] = {
    State_FileOpener,   State_URLBuilder,          State_ImageCreator,       State_ImportVisitor,
    State_FontPackParams, State_FontCompactorParams, State_ImagePackerParams,
};

BindStates::BindStates(StateBag* bag) {
  // The bag fills the array in kTypes order, adding a reference to each state it returns; the
  // destructor releases those references.
  if (bag) bag->GetStatesAddRef(states_, kTypes, kCount);
}

// A copy shares the same state objects, and each gains a reference so that both copies can release
// it.
BindStates::BindStates(const BindStates& other) : RefCountBase() {
  for (unsigned i = 0; i < kCount; ++i) {
    states_[i] = other.states_[i];
    if (states_[i]) states_[i]->AddRef();
  }
}

BindStates::~BindStates() {
  for (State* state : states_) {
    if (state) state->Release();
  }
}

FileOpener* BindStates::GetFileOpener() const { return static_cast<FileOpener*>(states_[0]); }
URLBuilder* BindStates::GetURLBuilder() const { return static_cast<URLBuilder*>(states_[1]); }
Render::ImageCreator* BindStates::GetImageCreator() const { return static_cast<Render::ImageCreator*>(states_[2]); }

// Equal only when each of the seven entries is the same object, so separate states with identical
// settings compare unequal.
bool BindStates::operator==(const BindStates& other) const {
  for (unsigned i = 0; i < kCount; ++i) {
    if (states_[i] != other.states_[i]) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

namespace {
template <typename T>
T* LoadStatesTake(StateBag* bag, StateType type) {
  // The bag adds the reference, and LoadStatesDrop releases it.
  return static_cast<T*>(bag->GetStateAddRef(type));
}

template <typename T>
T* LoadStatesShare(T* state) {
  if (state) state->AddRef();
  return state;
}

template <typename T>
void LoadStatesDrop(T*& state) {
  if (state) state->Release();
  state = nullptr;
}
}  // namespace

// The loader's own bag is used when none is given. Bind states passed in are copied rather than
// adopted, so the caller keeps its reference.
LoadStates::LoadStates(LoaderImpl* loader, StateBag* bag, BindStates* bindStates) : loader_(loader) {
  loader_->AddRef();
  if (!bag) bag = loader_->GetStateBag();
  bindStates_ = bindStates ? new BindStates(*bindStates) : new BindStates(bag);
  logState_ = bag->GetLogState();
  parseControl_ = LoadStatesTake<LoaderOptionsState>(bag, State_LoaderOptions);
  progressHandler_ = LoadStatesTake<State>(bag, State_ProgressHandler);
  taskManager_ = LoadStatesTake<TaskManager>(bag, State_TaskManager);
  imageFileRegistry_ = LoadStatesTake<State>(bag, State_ImageFileRegistry);
  zlibSupport_ = LoadStatesTake<ZlibSupport>(bag, State_ZlibSupport);
  as2Support_ = LoadStatesTake<State>(bag, State_AS2Support);
  as3Support_ = LoadStatesTake<State>(bag, State_AS3Support);
  video_ = LoadStatesTake<State>(bag, State_Video);
  audio_ = LoadStatesTake<State>(bag, State_Audio);
  resourceLib_ = LoadStatesShare(loader_->GetResourceLib());
}

// Shares each of the source's states by adding a reference, but adopts bindStates without adding
// one; the destructor releases both kinds alike.
LoadStates::LoadStates(const LoadStates& source, BindStates* bindStates)
    : bindStates_(bindStates),
      logState_(LoadStatesShare(source.logState_)),
      parseControl_(LoadStatesShare(source.parseControl_)),
      progressHandler_(LoadStatesShare(source.progressHandler_)),
      taskManager_(LoadStatesShare(source.taskManager_)),
      imageFileRegistry_(LoadStatesShare(source.imageFileRegistry_)),
      zlibSupport_(LoadStatesShare(source.zlibSupport_)),
      video_(LoadStatesShare(source.video_)),
      audio_(LoadStatesShare(source.audio_)),
      as2Support_(LoadStatesShare(source.as2Support_)),
      as3Support_(LoadStatesShare(source.as3Support_)),
      resourceLib_(LoadStatesShare(source.resourceLib_)),
      loader_(LoadStatesShare(source.loader_)) {}

LoadStates* LoadStates::CloneForImport() {
  // The import gets a copy of the bind states, and the clone adopts that copy's single reference.
  auto* bindStates = new BindStates(*bindStates_);
  if (!bindStates) return nullptr;
  auto* clone = new LoadStates(*this, bindStates);
  if (!clone) bindStates->Release();
  return clone;
}

LoadStates::~LoadStates() {
  // Each glyph movie in the list holds a reference that is released here.
  for (size_t i = 0; i < glyphMovies_.GetSize(); ++i) {
    if (glyphMovies_[i]) glyphMovies_[i]->Release();
  }
  glyphMovies_.Clear();
  relativePath_.Clear();
  LoadStatesDrop(logState_);
  LoadStatesDrop(parseControl_);
  LoadStatesDrop(progressHandler_);
  LoadStatesDrop(taskManager_);
  LoadStatesDrop(imageFileRegistry_);
  LoadStatesDrop(zlibSupport_);
  LoadStatesDrop(video_);
  LoadStatesDrop(audio_);
  LoadStatesDrop(as2Support_);
  LoadStatesDrop(as3Support_);
  LoadStatesDrop(resourceLib_);
  LoadStatesDrop(loader_);
  LoadStatesDrop(bindStates_);
}

void LoadStates::BuildURL(String* out, const URLBuilder::LocationInfo& location) {
  // When there are no bind states or no URL builder, the default URL building is used.
  if (URLBuilder* builder = bindStates_ ? bindStates_->GetURLBuilder() : nullptr) {
    builder->BuildURL(out, location);
  } else {
    URLBuilder::DefaultBuildURL(out, location);
  }
}

File* LoadStates::OpenFile(const char* path, uint32_t loadFlags) {
  // A quiet open logs nothing: no error here and no log handed to the opener.
  const bool quiet = (loadFlags & kLoadQuietOpen) != 0;
  FileOpener* opener = bindStates_ ? bindStates_->GetFileOpener() : nullptr;
  if (!opener) {
    if (!quiet) LogError("Loader failed to open '%s', FileOpener not installe", path ? path : "");
    return nullptr;
  }
  return opener->OpenFileEx(path, quiet ? nullptr : GetLog(), File::Open_Read | File::Open_Buffered, 0666);
}

void LoadStates::SetRelativePath(MovieDataDef* dataDef) { SetRelativePath(dataDef ? dataDef->GetFileURL() : ""); }

void LoadStates::SetRelativePath(const char* url) {
  String path(url ? url : "");
  // A URL with no file name to strip leaves the relative path empty.
  if (!path.StripFileName()) path.Clear();
  relativePath_ = path;
}

// False when there is no task manager or no task, or when the manager does not accept it.
bool LoadStates::SubmitTask(Task* task) { return taskManager_ && task && taskManager_->SubmitTask(task); }

Log* LoadStates::GetLog() const {
  if (!logState_) return nullptr;
  // No log state means no log at all. A log state without a log of its own falls back to the
  // global log.
  return logState_->GetLog() ? logState_->GetLog() : Log::GetGlobalLog();
}

void LoadStates::LogVarg(int32_t id, const char* format, va_list args) const {
  // Messages are dropped when the bag had no log state.
  if (logState_) logState_->LogMessageVarg(LogMessageId{id}, format, args);
}

void LoadStates::LogError(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogVarg(LogMessageId::Error, format, args);
  va_end(args);
}

void LoadStates::LogWarning(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogVarg(LogMessageId::Warning, format, args);
  va_end(args);
}

void LoadStates::LogMessage(int32_t id, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogVarg(id, format, args);
  va_end(args);
}

}  // namespace Calyxa::Orl
