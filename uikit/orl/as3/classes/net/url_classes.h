#pragma once
// flash.net's request classes: URLRequest (url, data, method, content type and headers),
// URLRequestHeader, the constant classes URLRequestMethod and URLLoaderDataFormat, URLVariables
// (form variables as dynamic properties, decoded from and encoded to text) and URLStream, whose
// members the kit does not implement.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>
#include <string>

namespace Calyxa::Orl::AS3 {

class URLRequestInstance : public ObjectInstance {
 public:
  explicit URLRequestInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  void AS3Constructor(unsigned argc, const Value* argv) override;

  Value Url;
  Value Data;
  Value Method;
  Value ContentType;
  Value RequestHeaders;  // an Array or null
};

URLRequestInstance* AsURLRequest(const Value& v);

class URLVariablesInstance : public ObjectInstance {
 public:
  explicit URLVariablesInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // Adds the variables of the text as dynamic properties; false when a store failed (its error
  // pending).
  bool Decode(const char* text, size_t size);
  // The variables as "name=value" pairs joined by "&", in the order of the dynamic properties.
  bool Encode(std::string& out);
};

URLVariablesInstance* AsURLVariables(const Value& v);

extern const ClassInfoRecord* const kURLClassList[];
extern const size_t kURLClassCount;

extern const ClassTypeRecord kURLRequestType;
extern const ClassInfoRecord kURLRequestClassInfo;
extern const ClassTypeRecord kURLRequestHeaderType;
extern const ClassInfoRecord kURLRequestHeaderClassInfo;
extern const ClassTypeRecord kURLRequestMethodType;
extern const ClassInfoRecord kURLRequestMethodClassInfo;
extern const ClassTypeRecord kURLLoaderDataFormatType;
extern const ClassInfoRecord kURLLoaderDataFormatClassInfo;
extern const ClassTypeRecord kURLVariablesType;
extern const ClassInfoRecord kURLVariablesClassInfo;
extern const ClassTypeRecord kURLStreamType;
extern const ClassInfoRecord kURLStreamClassInfo;

}  // namespace Calyxa::Orl::AS3
