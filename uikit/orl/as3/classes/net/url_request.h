#pragma once
// flash.net.URLRequest, as far as Loader needs it: the URL and the method text. The request's
// other fields come with the network classes.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class URLRequestInstance : public ObjectInstance {
 public:
  explicit URLRequestInstance(InstanceTraits* traits);
  // new URLRequest(url = null).
  void AS3Constructor(unsigned argc, const Value* argv) override;

  const ASString& GetUrl() const { return url_; }
  void SetUrl(const ASString& url) { url_ = url; }
  const ASString& GetMethod() const { return method_; }
  void SetMethod(const ASString& method) { method_ = method; }
  // "GET" 1, "POST" 2, "PUT" 3, "DELETE" 4 (any case), anything else 0.
  uint32_t GetMethodCode() const;

 private:
  ASString url_;
  ASString method_;
};

URLRequestInstance* AsURLRequest(const Value& value);

extern const ClassTypeRecord kURLRequestType;
extern const ClassInfoRecord kURLRequestClassInfo;

}  // namespace Calyxa::Orl::AS3
