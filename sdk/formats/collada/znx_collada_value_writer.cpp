/*
 * Builds the libxml elements that hold an effect's parameter values. The numeric writers format
 * their values through Numbers and hand the text to WriteTypedValue. That function nests a child
 * named after the value's type inside the parameter element and puts the sid on that child. The
 * bool and text writers put the value and the sid on the parameter element itself.
 */
#include "sdk/formats/collada/znx_collada_value_writer.h"

#include <string>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"

namespace ZnxColladaUtils {

namespace {

// Puts exactly one space between values and none at the ends; an empty list gives an empty string.
std::string Numbers(std::initializer_list<double> values) {
  std::string text;
  for (double value : values) {
    if (!text.empty()) text += ' ';
    AppendFixed(text, value);
  }
  return text;
}

// <name><kind sid="name">text</kind></name>
_xmlNode* WriteTypedValue(_xmlNode* parent, const char* name, const char* kind, const std::string& text) {
  _xmlNode* element = WriteElement(parent, name);
  WriteAttribute(WriteElement(element, kind, text.c_str()), "sid", name);
  return element;
}

}  // namespace

_xmlNode* WriteColorValue(_xmlNode* parent, const char* name, const ZnxVector4& color) {
  // The fourth component is ignored and alpha is always 1.
  return WriteColorValue(parent, name, color[0], color[1], color[2], 1.0);
}

_xmlNode* WriteColorValue(_xmlNode* parent, const char* name, double red, double green, double blue,
                          double alpha) {
  return WriteTypedValue(parent, name, "color", Numbers({red, green, blue, alpha}));
}

_xmlNode* WriteFloatValue(_xmlNode* parent, const char* name, double value) {
  return WriteTypedValue(parent, name, "float", Numbers({value}));
}

_xmlNode* WriteFloat3Value(_xmlNode* parent, const char* name, const ZnxVector4& value) {
  return WriteTypedValue(parent, name, "float3", Numbers({value[0], value[1], value[2]}));
}

_xmlNode* WriteBoolValue(_xmlNode* parent, const char* name, bool value) {
  _xmlNode* element = WriteElement(parent, name, value ? "TRUE" : "FALSE");
  WriteAttribute(element, "sid", name);
  WriteElement(element, "type", "bool");
  return element;
}

_xmlNode* WriteTextValue(_xmlNode* parent, const char* name, const char* text, const char* childName) {
  _xmlNode* element = WriteElement(parent, name, text ? text : "");
  WriteAttribute(element, "sid", name);
  // A null text is written as empty in both places; a null or empty child name adds no child.
  if (childName && *childName) WriteElement(element, childName, text ? text : "");
  return element;
}

}  // namespace ZnxColladaUtils
