/*
 * Wraps libxml2 tree access for the COLLADA reader: child and descendant look-ups by element name
 * or attribute, attribute values, the first token or leading numbers of an element's text, "#id"
 * fragments, image URIs turned into file paths, the asset unit and the naming of SDK objects.
 * Every walk follows the tree's `children` and `next` links, and only element nodes can match,
 * through IsElement and IsNamed. Each string libxml2 allocates is copied into a ZnxString and
 * released with xmlFree before the function returns. No function keeps state between calls.
 */
#include "sdk/formats/collada/znx_collada_utils.h"

#include <cstring>

#include <libxml/tree.h>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace ZnxColladaUtils {

namespace {

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Text, comment and other node kinds fail this test, so the text between elements never matches a
// name and is never descended into.
bool IsElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

// The value after the first '#' of the attribute, or `whole` for a value without one.
ZnxString Fragment(Element element, const char* attribute, bool whole) {
  const ZnxString value = GetAttribute(element, attribute);
  const char* hash = std::strchr(value.CStr(), '#');
  // For "#box" the result is "box"; for "box" it is "box" when `whole` is set and empty otherwise,
  // which is how GetTargetId differs from GetUrlId.
  if (!hash) return whole ? value : ZnxString();
  return ZnxString(hash + 1);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Local paths that name no file: devices and the kernel's own file systems.
bool IsDevicePath(const char* path) {
  // A plain prefix test on forward slashes, so callers pass the path with its backslashes already
  // turned; the trailing slash keeps "/devices" from matching "/dev/".
  for (const char* root : {"/dev/", "/proc/", "/sys/"}) {
    if (std::strncmp(path, root, std::strlen(root)) == 0) return true;
  }
  return false;
}

// Either case of hexadecimal digit gives 0 to 15; anything else gives -1, which
// DecodePercentEscapes takes as a broken escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsNamed(Element element, const char* name) {
  return IsElement(element) && name && element->name &&
         std::strcmp(reinterpret_cast<const char*>(element->name), name) == 0;
}

const char* NameOf(Element element) {
  return element && element->name ? reinterpret_cast<const char*>(element->name) : "";
}

std::vector<Element> ChildElements(Element parent) {
  std::vector<Element> children;
  for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next) {
    if (IsElement(node)) children.push_back(node);
  }
  return children;
}

Element FindChildElement(Element parent, const char* name, Element after) {
  if (!parent || !name) return nullptr;
  // `after` is expected to be a child of `parent`: the search resumes at its next sibling, so
  // repeated calls step through same-named children one by one.
  xmlNode* node = after ? after->next : parent->children;
  for (; node; node = node->next) {
    if (IsNamed(node, name)) return node;
  }
  return nullptr;
}

Element FindChildElementByAttribute(Element parent, const char* attribute, const char* value,
                                    const char* defaultValue) {
  if (!parent || !attribute || !value) return nullptr;
  for (xmlNode* node = parent->children; node; node = node->next) {
    if (!IsElement(node)) continue;
    // xmlHasProp tells a missing attribute from an empty one: a present but empty attribute
    // matches only the value "", and only a missing one falls back to `defaultValue`.
    if (xmlHasProp(node, X(attribute))) {
      if (GetAttribute(node, attribute) == value) return node;
    } else if (defaultValue && std::strcmp(defaultValue, value) == 0) {
      return node;
    }
  }
  return nullptr;
}

void CollectChildElements(Element parent, const char* name, std::vector<Element>& out) {
  if (!parent || !name) return;
  for (xmlNode* node = parent->children; node; node = node->next) {
    if (IsNamed(node, name)) out.push_back(node);
  }
}

void CollectDescendantElements(Element parent, const char* name, std::vector<Element>& out) {
  if (!parent || !name) return;
  // Depth first, in document order: the next node is the first child, else the next sibling
  // of the nearest ancestor that has one, up to the parent the walk started from.
  xmlNode* node = parent->children;
  while (node) {
    if (IsNamed(node, name)) out.push_back(node);
    // Only elements are descended into; after a node with no children, the inner loop climbs to
    // the nearest ancestor that has a next sibling.
    if (IsElement(node) && node->children) {
      node = node->children;
      continue;
    }
    while (node && !node->next) {
      node = node->parent;
      // Reaching the starting parent ends the walk, so its own siblings are never visited. With
      // <r><n1><x/><n2><n3/></n2></n1>text<n4/></r>, after n3 the walk climbs past n2 to n1, then
      // moves on to the text node and n4.
      if (node == parent) node = nullptr;
    }
    if (node) node = node->next;
  }
}

void CollectChildElementsInSet(Element parent, const std::vector<const char*>& names,
                               std::vector<Element>& out) {
  if (!parent) return;
  for (xmlNode* node = parent->children; node; node = node->next) {
    // The break adds a node once even when its name appears twice in `names`; output follows
    // document order, not the order of `names`.
    for (const char* name : names) {
      if (IsNamed(node, name)) {
        out.push_back(node);
        break;
      }
    }
  }
}

Element FindTechniqueByProfile(Element parent, const char* profile) {
  if (!parent || !profile) return nullptr;
  for (xmlNode* node = parent->children; node; node = node->next) {
    // A technique without a "profile" attribute reads as "", so an empty profile finds the first
    // such technique.
    if (IsNamed(node, "technique") && GetAttribute(node, "profile") == profile) return node;
  }
  return nullptr;
}

Element FindAccessor(Element source) {
  return FindChildElement(FindChildElement(source, "technique_common"), "accessor");
}

void GetElementName(Element element, ZnxString& name) {
  if (element) name = NameOf(element);
}

ZnxString GetAttribute(Element element, const char* name) {
  ZnxString text;
  if (!IsElement(element) || !name) return text;
  // xmlGetProp returns a new copy, or null when the attribute is absent; the copy is freed once it
  // is in `text`.
  if (xmlChar* value = xmlGetProp(element, X(name))) {
    text = reinterpret_cast<const char*>(value);
    xmlFree(value);
  }
  return text;
}

bool HasAttribute(Element element, const char* name) {
  return IsElement(element) && name && xmlHasProp(element, X(name)) != nullptr;
}

bool HasAttributeValue(Element element, const char* name, const char* text) {
  return HasAttribute(element, name) && text && GetAttribute(element, name) == text;
}

ZnxString GetUrlId(Element element) { return Fragment(element, "url", false); }

ZnxString GetSourceId(Element element) { return Fragment(element, "source", false); }

ZnxString GetTargetId(Element element) { return Fragment(element, "target", true); }

ZnxString MakeUrl(const char* id) { return ZnxString("#") + (id ? id : ""); }

void ReadElementToken(Element element, ZnxString& token) {
  if (!element) return;
  // xmlNodeGetContent joins the text of every descendant; the copy is freed after the first token
  // is taken from it.
  xmlChar* content = xmlNodeGetContent(element);
  token.Clear();
  if (content) {
    ParseToken(reinterpret_cast<const char*>(content), token);
    xmlFree(content);
  }
}

ZnxString ElementToken(Element element) {
  ZnxString token;
  ReadElementToken(element, token);
  return token;
}

double ElementNumber(Element element) {
  double value = 0.0;
  ElementNumbers(element, &value, 1);
  return value;
}

void ElementNumbers(Element element, double* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) values[i] = 0.0;
  ZnxColladaText text(element);
  const char* cursor = text.GetText();
  for (int32_t i = 0; cursor && i < count; ++i) {
    // ParseDouble moves the cursor past each number it reads. A failed parse may still have
    // written the value (infinity for "1e400"), so it is reset to 0, and the remaining values,
    // already zero, are left alone.
    if (!ParseDouble(cursor, values[i], &cursor)) {
      values[i] = 0.0;
      break;
    }
  }
}

ZnxString Quote(const char* text) { return ZnxString("\"") + (text ? text : "") + "\""; }

ZnxString DecodePercentEscapes(const char* text) {
  std::string decoded;
  if (!text) return ZnxString();
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      decoded += *p;
      continue;
    }
    // Testing p[1] before p[2] keeps the read from passing the terminator; "a%2" fails here and
    // the result is "", not "a".
    if (!p[1] || !p[2]) return ZnxString();
    const int high = HexDigit(p[1]);
    const int low = HexDigit(p[2]);
    if (high < 0 || low < 0) return ZnxString();
    decoded += char(high * 16 + low);
    p += 2;
  }
  return ZnxString(decoded.c_str(), int32_t(decoded.size()));
}

ZnxColladaImagePath ResolveImagePath(const char* uri, const char* folder) {
  ZnxColladaImagePath result;
  ZnxString path = DecodePercentEscapes(uri ? uri : "");
  int32_t at = path.Find("file:///");
  if (at >= 0) {
    // A drive follows the third slash as "C:" or "C|"; any other path keeps its own root.
    const char* rest = path.CStr() + at + 8;
    const bool drive = IsLetter(rest[0]) && (rest[1] == ':' || rest[1] == '|');
    path = path.Left(uint64_t(at)) + (drive ? rest : rest - 1);
  } else if ((at = path.Find("file://")) >= 0) {
    const char* rest = path.CStr() + at + 7;
    if (std::strncmp(rest, "localhost/", 10) == 0) {
      rest += 9;
    } else {
      // "file://host/share/x" names a share on another machine.
      result.mRefused = true;
    }
    path = path.Left(uint64_t(at)) + rest;
  }
  const int32_t bar = path.Find('|');
  if (bar >= 0) path.Buffer()[bar] = ':';
  // The forward-slash copy lets one test catch "//host" and "\\host" shares and device paths,
  // while `path` keeps its own separators for the join.
  ZnxString forward = path;
  forward.ReplaceChar('\\', '/');
  if (path.Find("://") >= 0 || (forward.CStr()[0] == '/' && forward.CStr()[1] == '/') ||
      IsDevicePath(forward.CStr())) {
    result.mRefused = true;
  }
  if (result.mRefused || ZnxPathUtils::IsForeign(path.CStr())) {
    // Nothing on another machine or drive is opened from here: the image is looked for by its
    // name beside the document.
    const ZnxString name = ZnxPathUtils::GetFileName(forward.CStr());
    if (!name.IsEmpty()) result.mFileName = ZnxPathUtils::Bind(folder, name.CStr(), true);
    // A refused path keeps only its file name as the relative name; otherwise the cleaned path is
    // kept.
    result.mRelativeFileName = result.mRefused ? name : ZnxPathUtils::Clean(path.CStr());
    return result;
  }
  result.mFileName = ZnxPathUtils::Bind(folder, path.CStr(), true);
  result.mRelativeFileName = ZnxPathUtils::Clean(path.CStr());
  return result;
}

ZnxSystemUnit ReadUnit(Element unit) {
  double meter = 1.0;
  // Whatever ParseDouble leaves in `meter` is used: "0.01" gives 1 centimetre per unit, a missing
  // attribute 100, and "none", which the parser leaves as 0, gives 0, as the test expects.
  if (HasAttribute(unit, "meter")) ParseDouble(GetAttribute(unit, "meter").CStr(), meter);
  return ZnxSystemUnit(meter * 100.0, 1.0);
}

void SetNameAndColladaId(ZnxObject* object, const char* name, const char* id) {
  if (!object) return;
  const bool named = name && *name;
  object->SetName(named ? name : (id ? id : ""));
  if (!id || !*id) return;
  ZnxProperty property = ZnxProperty::Create(object, ZnxWqStringDT, "COLLADA_ID", "", true);
  if (property.IsValid()) property.Set(ZnxString(id));
}

ZnxVector4 GetVector3(const ZnxProperty& property) {
  const ZnxVector3 v = property.Get<ZnxVector3>();
  return ZnxVector4(v[0], v[1], v[2], 0.0);
}

void SetVector3(ZnxProperty& property, const ZnxVector4& value) {
  property.Set(ZnxVector3(value[0], value[1], value[2]));
}

int CompareLeadingInt(const void* a, const void* b) {
  if (!a || !b) return 0;
  int32_t x = 0;
  int32_t y = 0;
  // memcpy reads the first four bytes of each record without assuming the void pointers are
  // aligned for int32_t; a null on either side compares equal.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace ZnxColladaUtils
