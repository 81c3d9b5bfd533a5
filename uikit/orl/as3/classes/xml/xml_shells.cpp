/*
 * Gives the flash.xml shell classes their runtime form. An XMLNode or XMLDocument instance keeps
 * its public variables in one Value array indexed by Field, and each variable gets a getter and
 * setter thunk that read and write that array directly. Every other method entry goes to
 * NotImplementedThunk. XMLNodeType's two uint constants are written into memory just past its
 * Class object and exposed through member slots at that offset. Both node classes build the same
 * instance type, so a plain node also carries the four document fields.
 */
#include "uikit/orl/as3/classes/xml/xml_shells.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Indexes into XMLNodeInstance::Fields: the eight node fields come first, then the four document
// fields, so kXmlDecl (11) is the last of the kNodeFields + kDocumentFields entries.
enum Field : unsigned {
  kFirstChild,
  kLastChild,
  kNextSibling,
  kNodeName,
  kNodeType,
  kNodeValue,
  kParentNode,
  kPreviousSibling,
  kDocTypeDecl,
  kIdMap,
  kIgnoreWhite,
  kXmlDecl,
};

}  // namespace

// Every field starts null, so the links between nodes and docTypeDecl, idMap and xmlDecl read back
// as null until a script assigns them. nodeName and nodeValue take the VM's builtin string 0.
XMLNodeInstance::XMLNodeInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  for (Value& field : Fields) field.SetNull();
  Fields[kNodeName].AssignString(GetVM().GetBuiltin(0));
  Fields[kNodeValue].AssignString(GetVM().GetBuiltin(0));
  Fields[kNodeType].SetUInt32(0);
  Fields[kIgnoreWhite].SetBool(false);
}

// Visits the base object's children first, then all twelve fields, so a node reachable only
// through another node's link is kept alive.
void XMLNodeInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  // Nodes that point at each other are reclaimed as a cycle.
  for (Value& field : Fields) Value::VisitChild(collector, field, visit);
}

namespace {

// Raises type error 1034 and returns null for a non-object, a null object or an object that is not
// an XMLNodeInstance. Callers then do nothing, and a getter's result is left untouched.
XMLNodeInstance* NodeOfThis(VM& vm, const Value& v) {
  auto* node = v.IsObject() && v.GetObject() ? dynamic_cast<XMLNodeInstance*>(v.GetObject()) : nullptr;
  if (!node) vm.ThrowTypeError(VM::Error(vm, 1034));
  return node;
}

// F is fixed at compile time, so each field gets its own getter and setter instantiation.
template <unsigned F>
void XmlFieldGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (XMLNodeInstance* node = NodeOfThis(vm, t)) result = node->Fields[F];
}
// The value arrives converted to the variable's declared type.
template <unsigned F>
void XmlFieldSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  // With no argument, the field is set to a default-constructed Value.
  if (XMLNodeInstance* node = NodeOfThis(vm, t)) node->Fields[F] = argc ? argv[0] : Value();
}

// Each variable's getter and setter share one pair. kXmlAny leaves both entries null, which is
// what docTypeDecl, idMap and xmlDecl use.
const ClassTypeRecord* const kXmlAny[2] = {nullptr, nullptr};
const ClassTypeRecord* const kXmlNode[2] = {&kObjectType, &kObjectType};
const ClassTypeRecord* const kXmlString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kXmlUInt[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kXmlBoolean[2] = {&kBooleanType, &kBooleanType};
// The getter packs 0 to 0 arguments and the setter exactly 1. The any-args form takes 0 up to
// kMaxArgsAny.
constexpr uint32_t kXmlGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kXmlSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kXmlAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// Expands to two entries, the getter and then the setter, under the same name and types, so each
// field adds two entries to std::size of its table.
#define CALYXA_XML_FIELD(field, name, types)                                           \
  {&XmlFieldGet<field>, types, name, nullptr, kXmlGetter, nullptr}, {                  \
    &XmlFieldSet<field>, types, name, nullptr, kXmlSetter, nullptr                     \
  }
// The test shows a stub call writes one "The method parseXML() is not implemented" line and leaves
// the fields unchanged.
#define CALYXA_XML_STUB(name, kind) {&NotImplementedThunk, kUntypedArgs, name, nullptr, kind, nullptr}

// Holds 16 field entries (8 × 2) plus 14 stubs, 30 in all. The "attributes" stub appears twice,
// once as getter and once as setter.
const MethodThunkEntry kXMLNodeMethods[] = {
    CALYXA_XML_FIELD(kFirstChild, "firstChild", kXmlNode),
    CALYXA_XML_FIELD(kLastChild, "lastChild", kXmlNode),
    CALYXA_XML_FIELD(kNextSibling, "nextSibling", kXmlNode),
    CALYXA_XML_FIELD(kNodeName, "nodeName", kXmlString),
    CALYXA_XML_FIELD(kNodeType, "nodeType", kXmlUInt),
    CALYXA_XML_FIELD(kNodeValue, "nodeValue", kXmlString),
    CALYXA_XML_FIELD(kParentNode, "parentNode", kXmlNode),
    CALYXA_XML_FIELD(kPreviousSibling, "previousSibling", kXmlNode),
    CALYXA_XML_STUB("attributes", kXmlGetter),
    CALYXA_XML_STUB("attributes", kXmlSetter),
    CALYXA_XML_STUB("childNodes", kXmlGetter),
    CALYXA_XML_STUB("localName", kXmlGetter),
    CALYXA_XML_STUB("namespaceURI", kXmlGetter),
    CALYXA_XML_STUB("prefix", kXmlGetter),
    CALYXA_XML_STUB("appendChild", kXmlAnyArgs),
    CALYXA_XML_STUB("cloneNode", kXmlAnyArgs),
    CALYXA_XML_STUB("getNamespaceForPrefix", kXmlAnyArgs),
    CALYXA_XML_STUB("getPrefixForNamespace", kXmlAnyArgs),
    CALYXA_XML_STUB("hasChildNodes", kXmlAnyArgs),
    CALYXA_XML_STUB("insertBefore", kXmlAnyArgs),
    CALYXA_XML_STUB("removeNode", kXmlAnyArgs),
    CALYXA_XML_STUB("toString", kXmlAnyArgs),
};

// Holds the four document variables (8 entries) plus 4 stubs. The node variables come from
// XMLNode, the parent named in kXMLDocumentType.
const MethodThunkEntry kXMLDocumentMethods[] = {
    CALYXA_XML_FIELD(kDocTypeDecl, "docTypeDecl", kXmlAny),
    CALYXA_XML_FIELD(kIdMap, "idMap", kXmlAny),
    CALYXA_XML_FIELD(kIgnoreWhite, "ignoreWhite", kXmlBoolean),
    CALYXA_XML_FIELD(kXmlDecl, "xmlDecl", kXmlAny),
    CALYXA_XML_STUB("createElement", kXmlAnyArgs),
    CALYXA_XML_STUB("createTextNode", kXmlAnyArgs),
    CALYXA_XML_STUB("parseXML", kXmlAnyArgs),
    CALYXA_XML_STUB("toString", kXmlAnyArgs),
};

// ---- XMLNodeType: ELEMENT_NODE 1, TEXT_NODE 3 ----

constexpr unsigned kNodeTypeOffset = (sizeof(Class) + 7) & ~7u;

// The constructor stores ELEMENT_NODE 1 and TEXT_NODE 3 as two uint32 values at kNodeTypeOffset,
// which is sizeof(Class) rounded up to a multiple of 8 (60 would give 64).
class XMLNodeTypeClass : public Class {
 public:
  explicit XMLNodeTypeClass(ClassTraits* traits) : Class(traits) {
    const uint32_t values[2] = {1, 3};
    std::memcpy(reinterpret_cast<char*>(this) + kNodeTypeOffset, values, sizeof(values));
  }
};

// The slot offsets must match the memcpy order: ELEMENT_NODE at the offset and TEXT_NODE 4 bytes
// later. Reordering values[] without moving these would swap the constants.
const MemberSlotEntry kXMLNodeTypeMembers[] = {
    {"ELEMENT_NODE", nullptr, PackMember(kNodeTypeOffset, Storage_UInt, true)},
    {"TEXT_NODE", nullptr, PackMember(kNodeTypeOffset + 4, Storage_UInt, true)},
};

// Templated on the info record so that XMLNode and XMLDocument share one body, each building
// XMLNodeInstance objects.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& XmlShellFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<XMLNodeInstance>>(out, vm, Info, 0);
}

// The instances are plain objects. Using XMLNodeTypeClass as the class object makes its
// constructor write the constants when the class is built.
GcPtr<ClassTraits>& XMLNodeTypeFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, XMLNodeTypeClass>(out, vm, kXMLNodeTypeClassInfo, 0);
}

// Member and method counts come from std::size of the tables, so adding an entry updates the
// record. The node records size their instances by sizeof(XMLNodeInstance).
const ClassTypeRecord kXMLNodeTypeType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0,
                                          uint16_t(std::size(kXMLNodeTypeMembers)), 0, 0, "XMLNodeType", "flash.xml",
                                          &kObjectType, kNoInterfaces};
const ClassTypeRecord kXMLNodeType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(XMLNodeInstance)), 0, 0,
                                      uint16_t(std::size(kXMLNodeMethods)), 0, "XMLNode", "flash.xml", &kObjectType,
                                      kNoInterfaces};
const ClassTypeRecord kXMLDocumentType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(XMLNodeInstance)), 0, 0,
                                          uint16_t(std::size(kXMLDocumentMethods)), 0, "XMLDocument", "flash.xml",
                                          &kXMLNodeType, kNoInterfaces};

}  // namespace

// These records sit outside the anonymous namespace to match the header's extern declarations. A
// factory naming its own record is valid because only the record's address is taken.
const ClassInfoRecord kXMLNodeTypeClassInfo = {&kXMLNodeTypeType, &XMLNodeTypeFactory, nullptr, kXMLNodeTypeMembers, nullptr,
                                               nullptr};
const ClassInfoRecord kXMLNodeClassInfo = {&kXMLNodeType, &XmlShellFactory<kXMLNodeClassInfo>, nullptr, nullptr, kXMLNodeMethods,
                                           nullptr};
const ClassInfoRecord kXMLDocumentClassInfo = {&kXMLDocumentType, &XmlShellFactory<kXMLDocumentClassInfo>, nullptr, nullptr,
                                               kXMLDocumentMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
