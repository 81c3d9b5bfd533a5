#include "sdk/foundation/znx_xml_reader.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_alloc.h"

namespace {

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The parser files "xml:lang" and its kin under their local name in the XML namespace, so a
// name with that prefix is looked up there.
const char* XmlPrefixed(const char* name) {
  return std::strncmp(name, "xml:", 4) == 0 ? name + 4 : nullptr;
}

// Reads the attribute into a string, releasing libxml2's copy; false without the attribute.
bool ReadAttribute(xmlNode* node, const char* name, ZnxString* out) {
  if (!node || !name) return false;
  const char* local = XmlPrefixed(name);
  xmlChar* value = local ? xmlGetNsProp(node, X(local), XML_XML_NAMESPACE) : xmlGetProp(node, X(name));
  if (!value) return false;
  *out = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return true;
}

// The start of a number as scanf would see it: leading white space and a plus sign skipped.
const char* NumberStart(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  if (*text == '+' && text[1] != '-' && text[1] != '+') ++text;
  return text;
}

}  // namespace

int ZnxXmlReader::SafeOptions(int options) {
  // Entity substitution, DTD loading (which validation and default attributes also imply),
  // XInclude and lifting the parser's limits would all let a file reach beyond itself.
  options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID |
               XML_PARSE_XINCLUDE | XML_PARSE_HUGE);
  // Failures are reported by the SDK itself (or by the caller), not by libxml2 on stderr.
  return options | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

_xmlNode* ZnxXmlReader::ReadFile(const char* path, int options, _xmlParserCtxt* context) {
  xmlDoc* document = nullptr;
  if (path) {
    options = SafeOptions(options);
    document = context ? xmlCtxtReadFile(context, path, nullptr, options)
                       : xmlReadFile(path, nullptr, options);
  }
  xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  if (!root) {
    if (document) xmlFreeDoc(document);
    PrintError("Cannot read file %s", path ? path : "", nullptr);
    return nullptr;
  }
  return root;
}

_xmlNode* ZnxXmlReader::ReadText(const char* text, int options, _xmlParserCtxt* context) {
  if (!text) return nullptr;
  options = SafeOptions(options);
  xmlDoc* document = context ? xmlCtxtReadDoc(context, X(text), nullptr, nullptr, options)
                             : xmlReadDoc(X(text), nullptr, nullptr, options);
  if (!document) return nullptr;
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) xmlFreeDoc(document);
  return root;
}

void ZnxXmlReader::FreeDocumentOf(_xmlNode* node) {
  if (node && node->doc) xmlFreeDoc(node->doc);
}

void ZnxXmlReader::FreeDocument(_xmlDoc* document) {
  if (document) xmlFreeDoc(document);
}

void ZnxXmlReader::Walk(_xmlNode* node, ZnxXmlVisitor visitor, void* context) {
  // The parser refuses documents nested deeper than its depth limit, so the recursion is
  // bounded for parsed input.
  if (!node || !visitor) return;
  if (!visitor(node, context)) return;
  for (xmlNode* child = node->children; child; child = child->next) Walk(child, visitor, context);
}

_xmlNode* ZnxXmlReader::FindChildElement(_xmlNode* node, const char* name) {
  if (!node || !name) return nullptr;
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && IsElementNamed(child, name)) return child;
  }
  return nullptr;
}

_xmlNode* ZnxXmlReader::FindElement(_xmlNode* node, const char* name) {
  if (!node || !name) return nullptr;
  if (node->type == XML_ELEMENT_NODE && IsElementNamed(node, name)) return node;
  return FindChildElement(node, name);
}

bool ZnxXmlReader::IsElementNamed(const _xmlNode* node, const char* name) {
  return node && name && node->name && xmlStrEqual(node->name, X(name));
}

bool ZnxXmlReader::HasAttribute(_xmlNode* node, const char* name) {
  if (!node || !name) return false;
  const char* local = XmlPrefixed(name);
  return (local ? xmlHasNsProp(node, X(local), XML_XML_NAMESPACE) : xmlHasProp(node, X(name))) !=
         nullptr;
}

ZnxString ZnxXmlReader::GetAttribute(_xmlNode* node, const char* name, const char* defaultValue) {
  ZnxString value;
  if (!ReadAttribute(node, name, &value)) value = defaultValue;
  return value;
}

int32_t ZnxXmlReader::GetAttributeInt(_xmlNode* node, const char* name, int32_t defaultValue) {
  ZnxString text;
  if (!ReadAttribute(node, name, &text)) return defaultValue;
  const char* start = NumberStart(text.CStr());
  int32_t value = 0;
  auto [end, error] = std::from_chars(start, start + std::strlen(start), value);
  // A number too large for 32 bits is no number here.
  if (error != std::errc() || end == start) return defaultValue;
  return value;
}

float ZnxXmlReader::GetAttributeFloat(_xmlNode* node, const char* name, float defaultValue) {
  ZnxString text;
  if (!ReadAttribute(node, name, &text)) return defaultValue;
  const char* start = NumberStart(text.CStr());
  float value = 0.0f;
  auto [end, error] = std::from_chars(start, start + std::strlen(start), value);
  if (error != std::errc() || end == start) return defaultValue;
  return value;
}

bool ZnxXmlReader::GetAttributeBool(_xmlNode* node, const char* name, bool defaultValue) {
  ZnxString text;
  if (!ReadAttribute(node, name, &text)) return defaultValue;
  for (const char* yes : {"true", "on", "yes", "enabled"}) {
    if (ZnxStricmp(text.CStr(), yes) == 0) return true;
  }
  for (const char* no : {"false", "off", "no", "disabled"}) {
    if (ZnxStricmp(text.CStr(), no) == 0) return false;
  }
  return defaultValue;
}

bool ZnxXmlReader::SetAttribute(_xmlNode* node, const char* name, const char* value) {
  if (!node || !name || node->type != XML_ELEMENT_NODE) return false;
  return xmlSetProp(node, X(name), X(value ? value : "")) != nullptr;
}

void ZnxXmlReader::PrintError(const char* format, const char* first, const char* second) {
  std::printf("Error: ");
  std::printf(format ? format : "", first, second);
  std::printf("\n");
}
