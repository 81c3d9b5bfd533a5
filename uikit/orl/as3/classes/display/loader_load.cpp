// Loader's loads: a request of the movie's script loads per load (of a URL, or of a script's
// bytes), the loaded movie's root clip made as the main timeline is (its first frame's code bound,
// then its document class) or a loaded image's Bitmap, and the content loader info's events;
// init and complete go through level 6 of the action queue.

#include "uikit/orl/as3/classes/display/loader_classes.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/system/application_domain.h"
#include "uikit/orl/as3/runtime/action_queue.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/bitmap_symbol_data.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/image_protocol_load.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/script_load.h"
#include "uikit/orl/movie/script_url.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

String PublicUrlOf(const char* url) {
  const char* text = url ? url : "";
  String out;
  const char* scheme = std::strstr(text, "://");
  const char* host = scheme ? scheme + 3 : text;
  out.AppendText(text, size_t(host - text));
  // user:password@ goes; the authority ends at the first '/', '?' or '#'.
  const char* authorityEnd = host + std::strcspn(host, "/?#");
  const char* at = scheme ? static_cast<const char*>(std::memchr(host, '@', size_t(authorityEnd - host))) : nullptr;
  const char* rest = at ? at + 1 : host;
  out.AppendText(rest, std::strcspn(rest, "?#"));
  return out;
}

namespace {

class LoaderLoadRequest : public ScriptLoadRequest {
 public:
  LoaderLoadRequest(LoaderInstance* loader, const char* url) : ScriptLoadRequest(Kind_Movie, url), loader_(loader) {
    TryAlternative = false;
  }
  void OnMovieLoaded(MovieDefImpl* movieDef) override {
    GcPtr<LoaderInstance> loader = loader_;
    loader_.Reset();
    if (loader) loader->OnMovieLoaded(movieDef, GetURL().ToCStr());
  }
  void OnLoadInPlace(LoadStates* loadStates) override {
    GcPtr<LoaderInstance> loader = loader_;
    loader_.Reset();
    if (loader) loader->LoadProtocolImage(GetURL(), loadStates);
  }
  void Drop() { loader_.Reset(); }

 private:
  GcPtr<LoaderInstance> loader_;
};

// Level 6 work: "init" with the content, then "complete" in the next pass.
class LoadNotice : public RefCountBase {
 public:
  LoadNotice(LoaderInstance* loader, Object* content) : loader(loader), content(content) {}
  GcPtr<LoaderInstance> loader;
  GcPtr<Object> content;
};

void RunComplete(ActionQueue::Entry& entry, MovieRoot*, DisplayObject*) {
  auto* notice = static_cast<LoadNotice*>(entry.data);
  if (LoaderInfoInstance* info = notice->loader->GetContentLoaderInfo()) info->OnComplete();
}

void RunInit(ActionQueue::Entry& entry, MovieRoot* root, DisplayObject* object) {
  auto* notice = static_cast<LoadNotice*>(entry.data);
  LoaderInfoInstance* info = notice->loader->GetContentLoaderInfo();
  if (!info) return;
  info->OnInit(notice->content.Get());
  // Queued behind everything this pass runs: the complete listener hears in a later pass.
  root->GetActionQueue().AddCallback(6, object, &RunComplete, notice);
}

// The character id of a loaded image's display object.
constexpr int32_t kLoadedImageId = 0x40000;

// The image a loaded image file's definition shows (its first resource), or null.
ImageResource* LoadedImageOf(MovieDefImpl* movieDef) {
  CharacterLookup lookup;
  Resource* resource = movieDef->LookupCharacter(0, &lookup) ? lookup.Entry.GetResource() : nullptr;
  const uint32_t type = resource ? resource->GetResourceTypeCode() : 0;
  return (type & 0xFF00) == ResourceType_Image ? static_cast<ImageResource*>(resource) : nullptr;
}

// The script object of a loaded image's Bitmap, made with the Loader's content loader info and
// given a BitmapData over the image.
void MakeImageInstance(ImageObject* bitmap, MovieDefImpl* movieDef, LoaderInfoInstance* info) {
  ScriptCompanion* part = ScriptCompanion::Of(bitmap);
  VM& vm = info->GetVM();
  if (!part || !part->CreateASInstance()) return;
  GetClassServices().SetLoaderInfo(part->GetAS3Object(), info);
  part->RunConstructor(true);
  if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
  AttachSymbolBitmapData(vm, bitmap, part->GetAS3Object(), movieDef, info->GetAppDomain());
}

}  // namespace

LoaderInstance::~LoaderInstance() {
  Close();
  if (!usedDef_) return;
  if (MovieRoot* root = DisplayObjectInstance::RootOf(GetVM())) root->ReleaseLoaderUse(usedDef_);
}

void LoaderInstance::Load(const char* url, uint32_t method, Object* context) {
  (void)method;  // the movie's script loads read movies with GET
  MovieRoot* root = DisplayObjectInstance::RootOf(GetVM());
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  String base;
  String resolved;
  if (movie) movie->GetMovieDirectory(&base);
  if (!ChooseAppDomain(context, ScriptUrl::Resolve(base.ToCStr(), url, &resolved) == ScriptUrl::Remote)) return;
  int32_t prefixed = 0;
  const bool imageUrl = IsProtocolImage(url, nullptr, &prefixed);
  if (imageUrl && prefixed) {
    // Made inside the call.
    LoaderImpl* loader = movie && movie->GetMovieDef() ? movie->GetMovieDef()->GetLoader() : nullptr;
    if (!PrepareLoad() || !loader) return;
    auto* states = new LoadStates(loader, movie->GetStateBag());
    LoadProtocolImage(String(url), states);
    states->Release();
    return;
  }
  auto* request = new LoaderLoadRequest(this, url);
  if (!request) return;
  request->InPlace = imageUrl;
  Start(request);
}

void LoaderInstance::LoadBytes(const uint8_t* data, size_t size, Object* context) {
  // Bytes are the script's own: they reach no further than the script that holds them.
  if (!ChooseAppDomain(context, false)) return;
  // The bytes are copied now: the script may change its ByteArray before the load is carried out.
  auto* bytes = new MemoryBuffer;
  if (!bytes || !bytes->Bytes.Resize(size)) {
    if (bytes) bytes->Release();
    GetVM().RaiseMemoryError();
    return;
  }
  if (size) std::memcpy(bytes->Bytes.GetData(), data, size);
  auto* request = new LoaderLoadRequest(this, "");
  if (request) request->SetBytes(bytes);
  bytes->Release();
  if (request) Start(request);
}

bool LoaderInstance::ChooseAppDomain(Object* context, bool remote) {
  LoaderInfoInstance* info = GetContentLoaderInfo();
  if (!info) return true;
  VM& vm = GetVM();
  LoaderContextInstance* options = context ? AsLoaderContext(Value(context)) : nullptr;
  Object* named = options ? options->ApplicationDomain.Get() : nullptr;
  ApplicationDomainInstance* given = named ? AsApplicationDomain(Value(named)) : nullptr;
  VMAppDomain* chosen = given ? given->GetDomain() : nullptr;
  if (chosen && !(remote && (chosen == vm.GetFrontDomain() || chosen == vm.GetSystemDomain()))) {
    info->SetAppDomain(chosen);
    return true;
  }
  VMAppDomain* made = NewOnVMHeap<VMAppDomain>(vm, StatMV_VM_AS3VM_Mem, vm, chosen ? chosen : vm.GetCurrentAppDomain());
  if (!made) {
    vm.RaiseMemoryError();
    return false;
  }
  info->SetAppDomain(made);
  made->Release();
  return true;
}

MovieImpl* LoaderInstance::PrepareLoad() {
  MovieRoot* root = DisplayObjectInstance::RootOf(GetVM());
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  if (!movie) return nullptr;
  // A new load replaces the old one's content: that content is unloaded first.
  auto* container = dynamic_cast<DisplayObjContainer*>(GetDisplayObject());
  if (container && container->GetChildCount() > 0) {
    root->UnloadLoader(this, false, false);
  } else {
    Close();
  }
  return movie;
}

void LoaderInstance::Start(ScriptLoadRequest* request) {
  MovieImpl* movie = PrepareLoad();
  if (!movie) {
    request->Release();
    return;
  }
  // Carried out when the movie next processes its loads, never inside the call.
  if (!movie->QueueScriptLoad(request) || !requests_.PushBack(request)) {
    const String url = request->GetURL();
    request->Release();
    OnMovieLoaded(nullptr, url.ToCStr());
  }
}

void LoaderInstance::Close() {
  for (size_t i = 0; i < requests_.GetSize(); ++i) {
    auto* request = static_cast<LoaderLoadRequest*>(requests_[i]);
    request->Cancel();
    request->Drop();
    request->Release();
  }
  requests_.Clear();
}

void LoaderInstance::Unload(bool stop, bool collect) {
  if (MovieRoot* root = DisplayObjectInstance::RootOf(GetVM())) root->UnloadLoader(this, stop, collect);
}

void LoaderInstance::OnMovieLoaded(MovieDefImpl* movieDef, const char* url) { Finish(movieDef, url, false); }

void LoaderInstance::LoadProtocolImage(const String& url, LoadStates* loadStates) {
  MovieRoot* root = DisplayObjectInstance::RootOf(GetVM());
  MovieDefImpl* def = root ? LoadProtocolImageMovie(root->GetMovieImpl(), url, loadStates, nullptr) : nullptr;
  Finish(def, url.ToCStr(), true);
  if (def) def->Release();
}

void LoaderInstance::Finish(MovieDefImpl* movieDef, const char* url, bool imageUrl) {
  for (size_t i = 0; i < requests_.GetSize(); ++i) requests_[i]->Release();
  requests_.Clear();
  VM& vm = GetVM();
  LoaderInfoInstance* info = GetContentLoaderInfo();
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  auto* container = dynamic_cast<DisplayObjContainer*>(GetDisplayObject());
  if (!info || !root || !container) return;
  const String shown = PublicUrlOf(url);
  if (!movieDef) {
    if (!imageUrl) Log::LogGlobalMessage(LogMessageId::Error, "Failed loading URL \"%s\"", shown.ToCStr());
    info->OnIOError(shown.ToCStr());
    return;
  }
  info->OnOpen();
  if (IsImageMovie(movieDef)) {
    if (!OnImageLoaded(movieDef, imageUrl)) {
      Log::LogGlobalMessage(LogMessageId::Error, "Failed loading URL \"%s\"", shown.ToCStr());
      info->OnIOError(shown.ToCStr());
    }
    return;
  }
  // Only ActionScript 3 movies play in this machine.
  if (movieDef->GetVersion() <= 8 || !(movieDef->GetFileAttributes() & 0x08)) {
    Log::LogGlobalMessage(LogMessageId::Error, "Failed loading SWF \"%s\": ActionScript version mismatch", shown.ToCStr());
    // The script hears of it too: its content never comes.
    info->OnIOError(shown.ToCStr());
    return;
  }
  const uint32_t total = movieDef->GetDataDef()->GetHeader().FileLength;
  info->OnProgress(total, total);

  auto* clip = new (root->GetHeap())
      AS3Sprite(movieDef->GetDataDef(), movieDef, root, container, 0, true, AS3Support::GetDefaultClassName(CharacterKind_Sprite));
  if (!clip) return;
  clip->SetFlags(DisplayObject::Flag_TimelineRuns, true);
  DisplayList& list = container->GetDisplayList();
  if (!list.InsertAt(container, 0, clip)) {
    clip->Release();
    return;
  }
  clip->OnLoaded();
  clip->LinkIntoAdvanceList();
  // The content counts as a user of its definition until it is unloaded.
  root->AddMovieDefUse(movieDef);
  usedDef_ = movieDef;
  info->SetMovieDef(movieDef);
  ContainerScriptPart* part = clip->GetContainerScriptPart();
  // The movie's code is defined in the domain chosen for it, and its classes are looked up there.
  part->SetAppDomain(info->GetAppDomain());
  // The first frame's code is bound first; the clip then becomes an instance of the class the
  // movie binds to it, whose constructor starts the movie's scripts.
  part->EnsureFirstFrame();
  // A loaded movie's root has the default perspective, as the main movie's root has.
  clip->SetFieldOfView(DisplayObject::kDefaultFieldOfView);
  if (part->CreateASInstance()) {
    GetClassServices().SetLoaderInfo(part->GetAS3Object(), info);
    part->RunConstructor(true);
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
  }
  clip->UpdateOrderedAdvance();
  part->OnAdded(true);
  root->GetMovieImpl()->RequestAdvanceListRebuild();
  QueueInit(part->GetAS3Object());
  clip->Release();
}

bool LoaderInstance::OnImageLoaded(MovieDefImpl* movieDef, bool now) {
  LoaderInfoInstance* info = GetContentLoaderInfo();
  MovieRoot* root = DisplayObjectInstance::RootOf(GetVM());
  auto* container = dynamic_cast<DisplayObjContainer*>(GetDisplayObject());
  ImageResource* image = LoadedImageOf(movieDef);
  auto* bitmap = image ? new (root->GetHeap()) AS3Bitmap(image, root, container, kLoadedImageId) : nullptr;
  if (!bitmap) return false;
  bitmap->SetOwnMovieDef(movieDef);
  if (!container->GetDisplayList().InsertAt(container, 0, bitmap)) {
    bitmap->Release();
    return false;
  }
  bitmap->OnLoaded();
  // The content counts as a user of its definition until it is unloaded.
  root->AddMovieDefUse(movieDef);
  usedDef_ = movieDef;
  info->SetMovieDef(movieDef);
  MakeImageInstance(bitmap, movieDef, info);
  ScriptCompanion* part = ScriptCompanion::Of(bitmap);
  if (part) part->OnAdded(true);
  if (now) {
    GcPtr<Object> content;
    content.SetPtr(part ? part->GetAS3Object() : nullptr);
    bitmap->Release();
    info->OnInit(content.Get());
    // The listeners may have started another load: complete goes to the info held now.
    if (LoaderInfoInstance* current = GetContentLoaderInfo()) current->OnComplete();
    return true;
  }
  QueueInit(part ? part->GetAS3Object() : nullptr);
  bitmap->Release();
  return true;
}

void LoaderInstance::QueueInit(Object* content) {
  MovieRoot* root = DisplayObjectInstance::RootOf(GetVM());
  if (!root) return;
  if (auto* notice = new LoadNotice(this, content)) {
    root->GetActionQueue().AddCallback(6, GetDisplayObject(), &RunInit, notice);
    notice->Release();
  }
}

bool IsImageMovie(const MovieDefImpl* movieDef) {
  const int32_t format = movieDef && movieDef->GetDataDef() ? movieDef->GetDataDef()->GetFileFormat() : FileFormat_None;
  return movieDef && format != FileFormat_SWF && format != FileFormat_OwnMovie;
}

}  // namespace Calyxa::Orl::AS3
