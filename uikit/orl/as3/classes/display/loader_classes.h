#pragma once
// flash.display.Loader and flash.display.LoaderInfo. A Loader is a display-object container that
// holds the content it loaded (a movie's root clip or a bitmap); its content loader info tells
// scripts how the load goes ("open", "progress", "init", "complete", "ioError") and what was
// loaded. A movie's own root timeline and the stage have a LoaderInfo too.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {
class LoadStates;
class MovieDefImpl;
class MovieImpl;
class ScriptLoadRequest;
}

namespace Calyxa::Orl::AS3 {

class VMAppDomain;

class LoaderInfoInstance : public EventDispatcherInstance {
 public:
  explicit LoaderInfoInstance(InstanceTraits* traits);
  ~LoaderInfoInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  const Value& GetContent() const { return content_; }
  void SetContent(Object* content) { content_ = content ? Value(content) : Value(); }
  const Value& GetLoader() const { return loader_; }
  void SetLoader(Object* loader) { loader_ = loader ? Value(loader) : Value(); }
  const ASString& GetUrl() const { return url_; }
  void SetUrl(const ASString& url) { url_ = url; }
  // The definition loaded (counted), or null.
  MovieDefImpl* GetMovieDef() const { return movieDef_; }
  void SetMovieDef(MovieDefImpl* movieDef);
  VMAppDomain* GetAppDomain() const;
  void SetAppDomain(VMAppDomain* domain);
  double BytesLoaded = 0;
  double BytesTotal = 0;

  // The events of a load, each dispatched on this object.
  void OnOpen();
  void OnProgress(uint64_t loaded, uint64_t total);
  // The content is set, then "init".
  void OnInit(Object* content);
  void OnComplete();
  // "ioError" whose text is "Error reading <url>" (at most 1024 characters).
  void OnIOError(const char* url);
  // The info's own part of an unload: it lets go of the content and of the definition.
  void OnUnload();

 private:
  bool DispatchPlain(unsigned typeIndex);

  Value content_;
  Value loader_;
  ASString url_;
  MovieDefImpl* movieDef_ = nullptr;
  GcPtr<VMAppDomain> domain_;
};

class LoaderInstance : public DisplayObjectContainerInstance {
 public:
  using DisplayObjectContainerInstance::DisplayObjectContainerInstance;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // Makes the Loader's display object and its content loader info.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override { return 0; }

  ~LoaderInstance() override;
  LoaderInfoInstance* GetContentLoaderInfo() const;
  // Takes the old content out, for a new load.
  void ClearContent();

  // Hands a request for a movie to the movie's script loads; `method` is the request's method
  // code (GET 1, POST 2, PUT 3, DELETE 4, other 0). The movie's ScriptUrl decides which URLs may
  // be read. Loaded, the movie's root clip becomes the Loader's child and the content loader
  // info hears "open", "progress", then "init" and "complete" from the action queue; a failed
  // load hears "ioError".
  // An image URL of the host ("img://name", "imgps://name") is no fetch: the host's image
  // creator makes the image when the movie next processes its loads, or at once, inside the
  // call, for the form with a leading "s"; "init" and "complete" then come at once.
  // `context` is the script's LoaderContext (or null): see ChooseAppDomain.
  void Load(const char* url, uint32_t method, Object* context);
  // The same for a movie or an image held in `size` bytes (copied now); the content loader info
  // hears the same events, with an empty URL in an "ioError".
  void LoadBytes(const uint8_t* data, size_t size, Object* context);
  // Cancels the Loader's loads under way: nothing more is heard of them.
  void Close();
  // "unload" from the content loader info, then the loads stop and the content goes (the movie
  // root's unloading, which with `stop` also purges a definition whose last content this was).
  void Unload(bool stop, bool collect);
  // A finished load of `url` (null: it failed). A movie's root clip, or an image file's Bitmap,
  // becomes the content.
  void OnMovieLoaded(MovieDefImpl* movieDef, const char* url);
  // The host's image for an image URL, made with `loadStates`; a failure was reported by the
  // image branch and is heard as "ioError".
  void LoadProtocolImage(const String& url, LoadStates* loadStates);

 private:
  // The domain the loaded code is defined in, kept by the content loader info: the one the
  // context's applicationDomain names, else a new child of the running code's domain. Code
  // fetched over the network (`remote`) never joins the main movie's own domain, and so never
  // reaches the host through ExternalInterface: asked for it, it gets a new child of it. False,
  // with the memory error raised, when no domain could be made: nothing is loaded then.
  bool ChooseAppDomain(Object* context, bool remote);
  // The old content unloaded and the loads under way cancelled, for a new load; the movie, or
  // null when there is none.
  MovieImpl* PrepareLoad();
  // Queues `request` (taking the caller's reference) in place of the loads under way.
  void Start(ScriptLoadRequest* request);
  // An image movie's definition shown: false when it gives no image to show. `now`: "init" and
  // "complete" at once rather than from the action queue.
  bool OnImageLoaded(MovieDefImpl* movieDef, bool now);
  // Finishes a load: the content made from the definition, or "ioError". For an image URL
  // (`imageUrl`) the image branch has reported a failure already, and the image's "init" and
  // "complete" come at once.
  void Finish(MovieDefImpl* movieDef, const char* url, bool imageUrl);
  // "init" with `content`, then "complete", from level 6 of the action queue.
  void QueueInit(Object* content);

  Value contentLoaderInfo_;
  // The loads under way (counted), cancelled when the Loader closes or goes.
  ArrayBuf<RefCountBase*> requests_;
  // The definition whose use the content counts at the movie root, until the content goes (an
  // unload, a new load) or the Loader does. Compared only: the root's count holds it.
  const MovieDefImpl* usedDef_ = nullptr;
};

// Whether the definition is an image file's (or an image URL's) rather than a movie's.
bool IsImageMovie(const MovieDefImpl* movieDef);

// A URL as the Loader may show it in events and the log: no user name or password, no query
// and no fragment.
String PublicUrlOf(const char* url);

LoaderInfoInstance* AsLoaderInfo(const Value& value);
LoaderInfoInstance* AsLoaderInfo(Object* object);
LoaderInstance* AsLoader(Object* object);

extern const ClassTypeRecord kLoaderType;
extern const ClassTypeRecord kLoaderInfoType;
extern const ClassInfoRecord kLoaderClassInfo;
extern const ClassInfoRecord kLoaderInfoClassInfo;

}  // namespace Calyxa::Orl::AS3
