#pragma once
// flash.net.URLLoader: loads a URLRequest's URL through the movie's script loads (confined to the
// movie's folder and the hosts the host allows) as text, bytes or URL variables, and tells its
// listeners with "open", "progress", "complete" or "ioError".

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class URLLoaderInstance : public EventDispatcherInstance {
 public:
  explicit URLLoaderInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (request, optional): a request that is neither undefined nor null is loaded at once through
  // the instance's own load property.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The method code of a request's method text: 1 GET, 2 POST, 3 PUT, 4 DELETE (any case), else 0.
  static int MethodCode(const char* method);

  // What the movie root's URL loads ask of a loader (through the class services), on the movie's
  // thread. The data of a completed load: a ByteArray when the load was binary, else by the
  // dataFormat, a URLVariables of the text ("variables") or the text up to a zero byte ("text");
  // another format leaves data as it was.
  void SetLoadedData(const uint8_t* bytes, size_t size, bool binary);
  // "progress" with both counts, which bytesLoaded and bytesTotal take too (listeners only).
  void DispatchProgress(uint64_t loaded, uint64_t total);
  bool IsBinary();

  uint32_t BytesLoaded = 0;
  uint32_t BytesTotal = 0;
  Value Data;
  Value DataFormat;
};

URLLoaderInstance* AsURLLoader(const Value& v);

// The class-service entries of the movie root's URL loads (see ClassServices).
bool DescribeURLRequest(Object* request, int methodCode, URLRequestDescription& out);
bool IsBinaryURLLoader(Object* loader);
void SetURLLoaderData(Object* loader, const uint8_t* bytes, size_t size, bool binary);
void DispatchURLLoaderProgress(Object* loader, uint64_t loaded, uint64_t total);
void DispatchIOErrorEvent(Object* dispatcher, const char* text);

extern const ClassTypeRecord kURLLoaderType;
extern const ClassInfoRecord kURLLoaderClassInfo;

}  // namespace Calyxa::Orl::AS3
