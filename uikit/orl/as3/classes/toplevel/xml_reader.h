#pragma once
// Reads XML text into nodes with expat: prefixes resolved against the declarations in scope,
// text runs merged and trimmed, comments and processing instructions kept or dropped by the XML
// class's settings, and expat's failures raised as the TypeErrors scripts expect. Expat runs
// without namespace processing, loads nothing and expands no entity.

#include "uikit/orl/as3/classes/toplevel/xml_node.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct XML_ParserStruct;

namespace Calyxa::Orl::AS3 {

class XMLTextReader {
 public:
  // Elements nested deeper than this make the text malformed (TypeError 1090).
  static constexpr size_t kMaxDepth = 2048;

  explicit XMLTextReader(VM& vm);
  ~XMLTextReader();
  XMLTextReader(const XMLTextReader&) = delete;
  XMLTextReader& operator=(const XMLTextReader&) = delete;

  // Parses text from byte position to its end as one final chunk; position moves past what was
  // read. listMode: the text may hold several top-level nodes (XMLList). False with the error
  // pending, except where a list reader carries on.
  bool Parse(const char* text, size_t size, size_t& position, bool listMode);

  XML* GetCurrent() const { return current_.Get(); }
  const std::vector<GcPtr<XML>>& GetTopLevel() const { return topLevel_; }

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  static void OnText(void* self, const char* text, int size);
  static void OnComment(void* self, const char* text);
  static void OnInstruction(void* self, const char* target, const char* data);
  static void OnXmlDecl(void* self, const char*, const char*, int);
  static void OnDoctypeStart(void* self, const char*, const char*, const char*, int);
  static void OnDoctypeEnd(void* self);
  static void OnDefault(void* self, const char*, int);

  void Flush(int newState);
  void Start(const char* name, const char** attributes);
  // Places a node made outside any element: under the current element, or at the top level.
  bool Place(XML* node, bool makeCurrent);
  void Fail(int id);
  ASString Text(const char* text, size_t size) const;
  ASString Text(const char* text) const;

  VM& vm_;
  XML_ParserStruct* parser_ = nullptr;
  int state_ = 0;
  bool ignoreWhitespace_ = true;
  GcPtr<XML> current_;
  std::vector<GcPtr<XML>> topLevel_;
  std::string pending_;
  std::vector<int32_t> open_;
  size_t depth_ = 0;
};

}  // namespace Calyxa::Orl::AS3
