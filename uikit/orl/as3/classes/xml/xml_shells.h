#pragma once
// The legacy classes of flash.xml as shells: XMLNodeType's constants, and XMLNode and
// XMLDocument instances that carry their public variables while every method is the machine's
// not-implemented report. Scripts that parse XML use the top-level XML class.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class XMLNodeInstance : public ObjectInstance {
 public:
  // firstChild, lastChild, nextSibling, nodeName, nodeType, nodeValue, parentNode, previousSibling.
  static constexpr unsigned kNodeFields = 8;
  // docTypeDecl, idMap, ignoreWhite, xmlDecl (documents only).
  static constexpr unsigned kDocumentFields = 4;
  explicit XMLNodeInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  Value Fields[kNodeFields + kDocumentFields];
};

extern const ClassInfoRecord kXMLNodeTypeClassInfo;
extern const ClassInfoRecord kXMLNodeClassInfo;
extern const ClassInfoRecord kXMLDocumentClassInfo;

}  // namespace Calyxa::Orl::AS3
