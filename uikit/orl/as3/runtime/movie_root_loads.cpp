/*
 * Starts and completes script URL loads. LoadURL gets the request's description from the class
 * services, copies its HTTP kind, body and content type into a load entry, and queues the entry on
 * the movie. When the data arrives, the entry finds the root again through its loader's VM and
 * calls CompleteURLLoad. CompleteURLLoad then dispatches an IO error, or stores the data and fires
 * open, progress and complete in that order.
 */
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/script_load.h"

#include <cstring>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// One script URL load on the movie's queue. It keeps the loader and the request alive until the
// result is handed over; its root is found through the loader's machine then, so a load that
// outlives its movie (cancelled, never heard) reaches nothing.
class URLLoadEntry : public ScriptLoadRequest {
 public:
  URLLoadEntry(Object* loader, Object* request, const char* url, bool binary)
      : ScriptLoadRequest(Kind_Data, url), loader_(loader), request_(request), binary_(binary) {}

  void OnDataLoaded(const uint8_t* data, size_t length, bool success) override {
    // Moving the loader out makes a second completion do nothing, and both references are gone
    // before the root is called.
    GcPtr<Object> loader = std::move(loader_);
    request_ = nullptr;
    if (!loader) return;
    auto* vm = dynamic_cast<MovieVM*>(&loader->GetVM());
    MovieRoot* root = vm ? vm->GetMovieRoot() : nullptr;
    if (root) root->CompleteURLLoad(loader.Get(), GetURL().ToCStr(), binary_, data, length, success);
  }

 private:
  GcPtr<Object> loader_;
  GcPtr<Object> request_;
  bool binary_;
};

}  // namespace

bool MovieRoot::LoadURL(Object* request, Object* loader, int methodCode) {
  if (!loader) return false;
  const ClassServices& services = GetClassServices();
  URLRequestDescription description;
  if (request && !services.DescribeURLRequest(request, methodCode, description)) return false;
  // The reference that new gives is released on every path out below.
  auto* entry = new URLLoadEntry(loader, request, description.Url.ToCStr(), services.IsBinaryURLLoader(loader));
  entry->HttpKind = description.HttpKind;
  const size_t bodySize = description.Body.GetSize();
  if (bodySize && !entry->Body.Resize(bodySize)) {
    entry->Release();
    if (vm_) vm_->RaiseMemoryError();
    return false;
  }
  if (bodySize) std::memcpy(entry->Body.GetData(), description.Body.GetData(), bodySize);
  entry->ContentType = description.ContentType;
  // With no movie, or when the queue refuses the entry, the load fails at once so the loader still
  // gets its IO error event.
  if (!movie_ || !movie_->QueueScriptLoad(entry)) entry->OnDataLoaded(nullptr, 0, false);
  entry->Release();
  return true;
}

void MovieRoot::CompleteURLLoad(Object* loader, const char* url, bool binary, const uint8_t* bytes, size_t size,
                                bool success) {
  if (!loader) return;
  const ClassServices& services = GetClassServices();
  if (!success) {
    const std::string text = std::string("Can't open ") + (url ? url : "");
    services.DispatchIOErrorEvent(loader, text.c_str());
  } else {
    services.SetURLLoaderData(loader, bytes, size, binary);
    services.DispatchSimpleEvent(loader, builtins_.Get(BuiltinStrings::Str_open), nullptr);
    // All the data is in hand, so a single progress event reports size of size bytes.
    services.DispatchURLLoaderProgress(loader, size, size);
    services.DispatchSimpleEvent(loader, builtins_.Get(BuiltinStrings::Str_complete), nullptr);
  }
  if (vm_ && vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
}

}  // namespace Calyxa::Orl::AS3
