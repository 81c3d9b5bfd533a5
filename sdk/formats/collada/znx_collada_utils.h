#pragma once
// Walking a parsed COLLADA document: child and descendant look-ups by element name or by
// attribute, attribute and element text, the URL-fragment conventions of "url", "source" and
// "target", the length unit of an "asset", and the naming of the SDK objects made from an
// element. Only element nodes take part in a walk; every function accepts a null element and
// answers null, false or an empty string for it.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_system_unit.h"

struct _xmlNode;
class ZnxObject;
class ZnxProperty;
class ZnxVector4;

namespace ZnxColladaUtils {

using Element = _xmlNode*;

// Every child element, in document order.
std::vector<Element> ChildElements(Element parent);
// Navigation. With a sibling given, the search starts at the node after it.
Element FindChildElement(Element parent, const char* name, Element after = nullptr);
// The first child element of any name whose attribute equals the value; a child without the
// attribute counts as holding `defaultValue`.
Element FindChildElementByAttribute(Element parent, const char* attribute, const char* value,
                                    const char* defaultValue = "");
void CollectChildElements(Element parent, const char* name, std::vector<Element>& out);
// Every descendant with the name, depth first in document order, a match before its own
// descendants. The walk keeps its own stack, so no document depth can exhaust the call stack.
void CollectDescendantElements(Element parent, const char* name, std::vector<Element>& out);
void CollectChildElementsInSet(Element parent, const std::vector<const char*>& names,
                               std::vector<Element>& out);
Element FindTechniqueByProfile(Element parent, const char* profile);
// The "accessor" of the first "technique_common" child; null when that has none.
Element FindAccessor(Element source);

// The element's name, compared byte by byte over the whole name.
bool IsNamed(Element element, const char* name);
const char* NameOf(Element element);
void GetElementName(Element element, ZnxString& name);

// Attributes and text.
ZnxString GetAttribute(Element element, const char* name);
bool HasAttribute(Element element, const char* name);
bool HasAttributeValue(Element element, const char* name, const char* text);
// The part of "url" ("source") after the first '#'; empty without one.
ZnxString GetUrlId(Element element);
ZnxString GetSourceId(Element element);
// The part of "target" after the first '#', or the whole value when it holds none.
ZnxString GetTargetId(Element element);
ZnxString MakeUrl(const char* id);
// The first white-space-delimited token of the element's text; nothing for a null element.
void ReadElementToken(Element element, ZnxString& token);
ZnxString ElementToken(Element element);
// The element's text as one number; 0 when it holds none.
double ElementNumber(Element element);
// The first `count` numbers of the element's text; those it does not hold are 0.
void ElementNumbers(Element element, double* values, int32_t count);
// The text in double quotes, as messages quote ids and names.
ZnxString Quote(const char* text);
// "%xx" escapes decoded; the empty string when an escape is cut short or not hexadecimal.
ZnxString DecodePercentEscapes(const char* text);

// Where an image's "init_from" leads: percent escapes decoded, a "file://" URI made a path, a
// drive written "C|" made "C:". A local path is joined to the document's folder; a drive path,
// which names nothing here, is looked for by its file name in that folder; a network share, a
// URI of another scheme or a device is refused and looked for by its file name as well.
struct ZnxColladaImagePath {
  ZnxString mFileName;
  ZnxString mRelativeFileName;
  bool mRefused = false;
};
ZnxColladaImagePath ResolveImagePath(const char* uri, const char* folder);

// A unit of "meter" × 100 centimetres per unit; a missing attribute reads as one metre.
ZnxSystemUnit ReadUnit(Element unit);
// Names the object after `name`, or `id` when the name is empty, and keeps a non-empty id in
// the object's string property "COLLADA_ID".
void SetNameAndColladaId(ZnxObject* object, const char* name, const char* id);
// A three-double property ("Lcl Translation", "Position" ...) as a vector with w = 0, and back.
ZnxVector4 GetVector3(const ZnxProperty& property);
void SetVector3(ZnxProperty& property, const ZnxVector4& value);
// Sorting callback for records that begin with a 32-bit integer.
int CompareLeadingInt(const void* a, const void* b);

}  // namespace ZnxColladaUtils
