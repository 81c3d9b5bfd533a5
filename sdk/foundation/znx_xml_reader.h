#pragma once
// Reading small XML documents with libxml2: parse a file or a text to its root element, walk
// the tree and read attributes as text, numbers or flags. Nodes and documents are libxml2's.
//
// Input is parsed without network access and without loading DTDs or external entities,
// whatever options the caller passes; entities are never substituted and the parser's size
// and depth limits always apply.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

struct _xmlNode;
struct _xmlDoc;
struct _xmlParserCtxt;

// Returns true to visit the node's children.
using ZnxXmlVisitor = bool (*)(_xmlNode* node, void* context);

class ZnxXmlReader {
 public:
  // The document stays allocated until FreeDocumentOf(root). On failure prints
  // "Error: Cannot read file <path>" and returns null.
  static _xmlNode* ReadFile(const char* path, int options, _xmlParserCtxt* context);
  static _xmlNode* ReadText(const char* text, int options, _xmlParserCtxt* context);
  static void FreeDocumentOf(_xmlNode* node);
  static void FreeDocument(_xmlDoc* document);

  // Depth first, in document order, every node type.
  static void Walk(_xmlNode* node, ZnxXmlVisitor visitor, void* context);
  static _xmlNode* FindChildElement(_xmlNode* node, const char* name);
  static _xmlNode* FindElement(_xmlNode* node, const char* name);
  static bool IsElementNamed(const _xmlNode* node, const char* name);

  static bool HasAttribute(_xmlNode* node, const char* name);
  static ZnxString GetAttribute(_xmlNode* node, const char* name, const char* defaultValue);
  static int32_t GetAttributeInt(_xmlNode* node, const char* name, int32_t defaultValue);
  static float GetAttributeFloat(_xmlNode* node, const char* name, float defaultValue);
  // "true", "on", "yes", "enabled" and "false", "off", "no", "disabled", in any letter case.
  static bool GetAttributeBool(_xmlNode* node, const char* name, bool defaultValue);
  static bool SetAttribute(_xmlNode* node, const char* name, const char* value);

  // Prints "Error: ", the format with its two arguments, and a line end.
  static void PrintError(const char* format, const char* first, const char* second);

  // The options that remain after removing those that would reach outside the input.
  static int SafeOptions(int options);
};
