/*
 * Keeps an element tree in memory for tests. CreateElement adds a record to elements and returns
 * its index, which SetAttribute and AppendChild then use to add attribute pairs and child indices.
 * Text walks the tree from any element and prints it as indented XML. An element must be created
 * before it is used as a parent or a child.
 */
#pragma once
// Test support: XML support whose elements are plain records that print as XML text, so that
// describeType can be checked without the XML classes. An element is the Value of its number.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class TextXMLSupport : public XMLSupport {
 public:
  explicit TextXMLSupport(VM& vm) : XMLSupport(vm) {}
  bool IsEnabled() const override { return true; }

  bool CreateElement(const ASString& name, Value& out) override {
    elements.push_back({std::string(name.ToCStr(), name.GetSize()), {}, {}});
    // The index is read after push_back, so the first element is 0. Callers must pass only values
    // returned here, because elements[] is indexed without checking.
    out = Value(uint32_t(elements.size() - 1));
    return true;
  }
  bool SetAttribute(const Value& element, const ASString& name, const ASString& value) override {
    elements[element.AsUInt()].attributes.emplace_back(std::string(name.ToCStr(), name.GetSize()),
                                                       std::string(value.ToCStr(), value.GetSize()));
    return true;
  }
  bool AppendChild(const Value& parent, const Value& child) override {
    elements[parent.AsUInt()].children.push_back(child.AsUInt());
    return true;
  }

  // The element as XML text, children indented.
  std::string Text(const Value& element, int depth = 0) const {
    const Element& e = elements[element.AsUInt()];
    // The indent is two spaces per level, so depth 2 gives four spaces.
    std::string out(size_t(depth) * 2, ' ');
    out += "<" + e.name;
    for (const auto& [name, value] : e.attributes) out += " " + name + "=\"" + Escape(value) + "\"";
    if (e.children.empty()) return out + "/>\n";
    out += ">\n";
    // Children print at depth+1 in the order they were appended, so a child appended twice prints
    // twice.
    for (uint32_t c : e.children) out += Text(Value(c), depth + 1);
    return out + std::string(size_t(depth) * 2, ' ') + "</" + e.name + ">\n";
  }

  struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<uint32_t> children;
  };
  std::vector<Element> elements;

 private:
  // Only &, < and " are escaped. That covers double-quoted attribute values; > and ' are left as
  // they are.
  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '"') out += "&quot;";
      else out += c;
    }
    return out;
  }
};

}  // namespace Calyxa::Orl::AS3::Testing
