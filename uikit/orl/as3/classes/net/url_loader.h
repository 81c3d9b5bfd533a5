#pragma once
// flash.net.URLLoader: loads a URLRequest's URL through the movie's script loads (confined to the
// movie's folder and the hosts the host allows) as text, bytes or URL variables, and tells its
// listeners with "open", "progress", "complete" or "ioError".

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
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

  // The runtime's completions, on the movie's thread.
  void OnLoaded(const uint8_t* bytes, size_t size);
  void OnFailed(const char* url);

  uint32_t BytesLoaded = 0;
  uint32_t BytesTotal = 0;
  Value Data;
  Value DataFormat;
};

URLLoaderInstance* AsURLLoader(const Value& v);

extern const ClassTypeRecord kURLLoaderType;
extern const ClassInfoRecord kURLLoaderClassInfo;

}  // namespace Calyxa::Orl::AS3
