#pragma once
// Writing the value elements of an effect: an element named after a parameter ("diffuse",
// "shininess" ...) holding its typed value, whose "sid" repeats the parameter's name. Numbers
// are written as "%f", separated by single spaces.

struct _xmlNode;
class ZnxVector4;

namespace ZnxColladaUtils {

// <name><color sid="name">r g b 1.000000</color></name>
_xmlNode* WriteColorValue(_xmlNode* parent, const char* name, const ZnxVector4& color);
// <name><color sid="name">r g b a</color></name>
_xmlNode* WriteColorValue(_xmlNode* parent, const char* name, double red, double green, double blue,
                          double alpha);
// <name><float sid="name">value</float></name>
_xmlNode* WriteFloatValue(_xmlNode* parent, const char* name, double value);
// <name><float3 sid="name">x y z</float3></name>
_xmlNode* WriteFloat3Value(_xmlNode* parent, const char* name, const ZnxVector4& value);
// <name sid="name">TRUE<type>bool</type></name>, or FALSE.
_xmlNode* WriteBoolValue(_xmlNode* parent, const char* name, bool value);
// <name sid="name">text</name>, with <child>text</child> inside when a child name is given.
_xmlNode* WriteTextValue(_xmlNode* parent, const char* name, const char* text,
                         const char* childName = nullptr);

}  // namespace ZnxColladaUtils
