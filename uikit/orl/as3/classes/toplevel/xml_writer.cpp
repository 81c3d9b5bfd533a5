// The XML text of nodes and lists (toXMLString) and their string values (toString). Elements are
// written from an explicit stack: a tree built by appendChild may be deeper than the native stack.

#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

using NsList = std::vector<GcPtr<Namespace>>;

// Appends n spaces in pieces of at most ten from the fixed buffer; for n = 23 it appends 10, 10,
// then 3. A zero or negative n appends nothing.
void Indent(std::string& out, int n) {
  static const char kSpaces[] = "          ";
  while (n > 0) {
    const int piece = n > 10 ? 10 : n;
    out.append(kSpaces, size_t(piece));
    n -= piece;
  }
}

void Append(std::string& out, const ASString& s) { out.append(s.ToCStr(), s.GetSize()); }

// A prefix counts only when it is a string value other than the null string, so undefined, null
// and non-string prefixes all give false.
bool HasStringPrefix(const Namespace* ns) {
  const Value& p = ns->GetPrefix();
  return p.IsString() && !p.IsNullString();
}

// The empty string "" passes HasStringPrefix but fails here: it marks the default namespace, which
// is written with no "prefix:" part.
bool HasNonEmptyPrefix(const Namespace* ns) { return HasStringPrefix(ns) && ns->GetPrefix().GetStringNode()->size != 0; }

// No prefix known: undefined (a null prefix counts too).
bool HasNoPrefix(const Namespace* ns) {
  const Value& p = ns->GetPrefix();
  return p.IsUndefined() || p.IsNullObject() || p.IsNullString();
}

// URIs match by comparing their string nodes as pointers, not their text. The first match in list
// order wins, so an earlier scope entry takes precedence over a later one.
const Namespace* FindUri(const NsList& list, const Namespace* ns) {
  for (const GcPtr<Namespace>& n : list) {
    if (n->GetUri().GetNode() == ns->GetUri().GetNode()) return n.Get();
  }
  return nullptr;
}

bool HasNonEmptyPrefix(const Namespace* ns);

// The default namespace does not apply to attributes: only a declaration with a prefix names
// an attribute's namespace.
const Namespace* FindPrefixedUri(const NsList& list, const Namespace* ns) {
  for (const GcPtr<Namespace>& n : list) {
    if (n->GetUri().GetNode() == ns->GetUri().GetNode() && HasNonEmptyPrefix(n.Get())) return n.Get();
  }
  return nullptr;
}

// Used to keep the scope and declaration lists free of entries that SameNamespace treats as
// duplicates.
bool HoldsSame(const NsList& list, const Namespace* ns) {
  for (const GcPtr<Namespace>& n : list) {
    if (SameNamespace(n.Get(), ns)) return true;
  }
  return false;
}

// Both the URI node and the prefix must match, so a URI bound in scope under another prefix still
// counts as absent here.
bool HoldsUriAndPrefix(const NsList& list, const Namespace* ns) {
  for (const GcPtr<Namespace>& n : list) {
    if (n->GetUri().GetNode() == ns->GetUri().GetNode() && SamePrefix(n->GetPrefix(), ns->GetPrefix())) return true;
  }
  return false;
}

// The first prefix, of "", "aaa", "aaaaaa" ..., that no namespace in scope has as its string
// prefix; an attribute's starts at "aaa".
ASString GeneratePrefix(VM& vm, const NsList& scope, bool nonEmpty = false) {
  // With "" and "aaa" both taken in scope, the loop tries "", then "aaa", and returns "aaaaaa".
  // Prefixes that are not strings never block a candidate.
  std::string candidate = nonEmpty ? "aaa" : "";
  for (;;) {
    bool taken = false;
    for (const GcPtr<Namespace>& n : scope) {
      if (!HasStringPrefix(n.Get())) continue;
      const ASStringNode* p = n->GetPrefix().GetStringNode();
      if (p->size == candidate.size() && std::memcmp(p->text, candidate.data(), candidate.size()) == 0) {
        taken = true;
        break;
      }
    }
    if (!taken) return vm.MakeString(candidate.data(), candidate.size());
    candidate += "aaa";
  }
}

// The copy carries ns's URI with the given prefix. It may be null, and callers check for that
// before using it.
GcPtr<Namespace> CopyNamespace(VM& vm, const Namespace* ns, const Value& prefix) { return MakeXMLNamespace(vm, ns->GetUri(), prefix); }

// Whether the VM's default XML namespace is ns (same URI, equal prefix).
bool IsVMDefault(VM& vm, const Namespace* ns) {
  const Namespace* d = vm.GetDefaultNamespace();
  return d && d->GetUri().GetNode() == ns->GetUri().GetNode() && SamePrefix(d->GetPrefix(), ns->GetPrefix());
}

void AppendQualified(VM& vm, std::string& out, const Namespace* ns, const ASString& local) {
  // For an element named x whose namespace has prefix "p" and is the VM's default namespace, only
  // "x" is written.
  if (HasNonEmptyPrefix(ns) && !IsVMDefault(vm, ns)) {
    Append(out, ns->GetPrefix().AsString());
    out += ':';
  }
  Append(out, local);
}

// Comment and instruction texts are written as they are, except the sequences that would end them
// early, which are broken up so that the text always reads back.
void AppendComment(std::string& out, const ASString& text) {
  // For "a--b-" the output is "a- -b- ". A space follows each '-' that comes before another '-' or
  // ends the text, so neither "--" nor "--->" can appear inside the comment.
  const char* s = text.ToCStr();
  const size_t n = text.GetSize();
  for (size_t i = 0; i < n; ++i) {
    out += s[i];
    if (s[i] == '-' && (i + 1 == n || s[i + 1] == '-')) out += ' ';
  }
}

void AppendInstructionData(std::string& out, const ASString& data) {
  const char* s = data.ToCStr();
  const size_t n = data.GetSize();
  // Only "?>" is broken up: "x?>y" becomes "x? >y", so the "?>" the writer appends is the first
  // one a reader meets.
  for (size_t i = 0; i < n; ++i) {
    out += s[i];
    if (s[i] == '?' && i + 1 < n && s[i + 1] == '>') out += ' ';
  }
}

// One open element on the explicit stack. It holds the namespaces its children see, the index of
// the next child, whether children go on their own lines, and the namespace whose prefix its end
// tag must repeat.
struct Frame {
  XMLElementNode* element;
  int indent;
  NsList scope;
  size_t next = 0;
  bool breakLines = false;
  GcPtr<Namespace> name;
};

// step is the prettyIndent setting. A negative step turns off indentation of elements and leaves,
// while pretty still trims text.
struct Writer {
  VM& vm;
  std::string& out;
  bool pretty;
  int step;

  // A leaf written on its parent's line gets indent 0 and therefore no spaces.
  bool LeafIndentOn(int indent) const { return step >= 0 && pretty && indent > 0; }

  void WriteLeaf(XML* node, int indent) {
    switch (node->GetKind()) {
      case XMLKind_Text: {
        if (LeafIndentOn(indent)) Indent(out, indent);
        const ASString& text = node->GetName();
        size_t begin = 0, end = text.GetSize();
        // Under pretty printing, XML whitespace is cut from both ends of the text as it is
        // written; the node's stored text keeps it.
        if (pretty) TrimXMLWhitespaceRange(text.ToCStr(), text.GetSize(), begin, end);
        AppendEscaped(out, text.ToCStr() + begin, end - begin, false);
        return;
      }
      case XMLKind_Comment:
        if (LeafIndentOn(indent)) Indent(out, indent);
        out += "<!--";
        AppendComment(out, node->GetName());
        out += "-->";
        return;
      case XMLKind_ProcessingInstruction:
        if (LeafIndentOn(indent)) Indent(out, indent);
        out += "<?";
        Append(out, node->GetName());
        out += ' ';
        AppendInstructionData(out, static_cast<XMLProcessingInstructionNode*>(node)->GetData());
        out += "?>";
        return;
      // An attribute written on its own gives only its escaped value, with no name or quotes.
      case XMLKind_Attribute: {
        const ASString& value = static_cast<XMLAttributeNode*>(node)->GetValue();
        AppendEscaped(out, value.ToCStr(), value.GetSize(), true);
        return;
      }
      // The remaining kinds are written as their name text, without escaping.
      default:
        Append(out, node->GetName());
        return;
    }
  }

  // A binding already in scope with the same URI and prefix was declared by an ancestor, so
  // repeating it here would add nothing.
  void AddDeclaration(NsList& scope, NsList& declared, Namespace* d) {
    if (HoldsUriAndPrefix(scope, d)) return;
    // A second declaration of a prefix on one element would be a duplicate attribute: the first
    // is the one the element's names were read with.
    for (const GcPtr<Namespace>& n : declared) {
      if (HasStringPrefix(n.Get()) && HasStringPrefix(d) && SamePrefix(n->GetPrefix(), d->GetPrefix())) return;
    }
    if (!HoldsSame(declared, d)) declared.emplace_back(d);
    scope.emplace_back(d);
  }

  // Writes the start tag; true (with the frame filled) when children follow.
  bool Open(XMLElementNode* e, int indent, const NsList* inScope, const NsList* extra, Frame& frame) {
    // With pretty printing on and prettyIndent -1, elements are not indented and step counts as 0.
    const bool elementPretty = pretty && step >= 0;
    const int elementStep = step < 0 ? 0 : step;
    if (elementPretty && indent > 0) Indent(out, indent);
    NsList& scope = frame.scope;
    // The frame's scope starts as a copy of the parent's scope, so bindings added here reach this
    // element's children but never its siblings.
    if (inScope) {
      for (const GcPtr<Namespace>& n : *inScope) {
        if (!HoldsSame(scope, n.Get())) scope.push_back(n);
      }
    }
    NsList declared;
    for (size_t i = 0; i < e->Declarations().GetSize(); ++i) AddDeclaration(scope, declared, e->Declarations()[i].Get());
    if (extra) {
      for (const GcPtr<Namespace>& n : *extra) AddDeclaration(scope, declared, n.Get());
    }
    // The XML namespace is bound to "xml" everywhere and never declared.
    const Namespace* xmlNs = vm.GetXMLNamespace();
    auto isXml = [&](const Namespace* ns) { return xmlNs && ns->GetUri().GetNode() == xmlNs->GetUri().GetNode(); };
    auto copyWithScopePrefix = [&](const Namespace* ns) {
      // The XML namespace always gets "xml". Any other namespace takes the prefix the scope
      // already binds to its URI, or keeps its own prefix when none is bound.
      if (isXml(ns)) return CopyNamespace(vm, ns, Value(vm.MakeString("xml")));
      const Namespace* known = FindUri(scope, ns);
      return CopyNamespace(vm, ns, known ? known->GetPrefix() : ns->GetPrefix());
    };
    GcPtr<Namespace> name = copyWithScopePrefix(e->GetOwnNamespace());
    if (!name) return false;
    NsList used{name};
    // Attributes look only at prefixed bindings. When no such binding exists and the namespace has
    // no non-empty prefix of its own, the copy's prefix is undefined, marking that one must be
    // generated.
    auto copyForAttribute = [&](const Namespace* ns) {
      if (isXml(ns)) return CopyNamespace(vm, ns, Value(vm.MakeString("xml")));
      const Namespace* known = FindPrefixedUri(scope, ns);
      const Value& own = ns->GetPrefix();
      const bool ownUsable = HasNonEmptyPrefix(ns);
      return CopyNamespace(vm, ns, known ? known->GetPrefix() : ownUsable ? own : Value::GetUndefined());
    };
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) {
      GcPtr<Namespace> a = copyForAttribute(e->Attributes()[i]->GetOwnNamespace());
      if (a && !HoldsSame(used, a.Get())) used.push_back(a);
    }
    // Each used namespace is declared on this tag unless it is already bound with that prefix, has
    // the empty URI or is the XML namespace. For example, an element in "u" with an undefined
    // prefix and nothing in scope gets "" and is written with xmlns="u", while an attribute's
    // generated prefix starts at "aaa".
    for (GcPtr<Namespace>& u : used) {
      if (HoldsUriAndPrefix(scope, u.Get()) || u->GetUri().IsEmpty() || isXml(u.Get())) continue;
      if (u->GetPrefix().IsUndefined()) {
        GcPtr<Namespace> named = MakeXMLNamespace(vm, u->GetUri(), Value(GeneratePrefix(vm, scope, u.Get() != name.Get())));
        if (!named) continue;
        // The element keeps the generated prefix too, because both its start tag and its end tag
        // are written from name.
        if (u.Get() == name.Get()) name = named;
        u = named;
      }
      if (!HoldsSame(declared, u.Get())) declared.push_back(u);
      if (!HoldsSame(scope, u.Get())) scope.push_back(u);
    }
    out += '<';
    AppendQualified(vm, out, name.Get(), e->GetName());
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) {
      XMLAttributeNode* a = e->Attributes()[i].Get();
      out += ' ';
      GcPtr<Namespace> ns = copyForAttribute(a->GetOwnNamespace());
      // Recomputed after the loop above, so prefixes generated there are now found in scope. A URI
      // still left without a prefix gets a fresh "aaa"-style prefix, declared on this tag.
      if (ns && !ns->GetUri().IsEmpty() && HasNoPrefix(ns.Get())) {
        // No prefix in scope names the URI: one of its own, declared here.
        ns = MakeXMLNamespace(vm, ns->GetUri(), Value(GeneratePrefix(vm, scope, true)));
        if (ns) {
          declared.push_back(ns);
          scope.push_back(ns);
        }
      }
      if (ns && HasNonEmptyPrefix(ns.Get())) {
        Append(out, ns->GetPrefix().AsString());
        out += ':';
      }
      Append(out, a->GetName());
      out += "=\"";
      AppendEscaped(out, a->GetValue().ToCStr(), a->GetValue().GetSize(), true);
      out += '"';
    }
    // Each declaration is written as xmlns or xmlns:p. One whose prefix is still unknown gets a
    // generated prefix, and a prefix that names the VM's default namespace is written as a plain
    // xmlns.
    for (const GcPtr<Namespace>& d : declared) {
      out += " xmlns";
      GcPtr<Namespace> ns = CopyNamespace(vm, d.Get(), d->GetPrefix());
      if (ns && !ns->GetUri().IsEmpty() && HasNoPrefix(ns.Get())) ns = MakeXMLNamespace(vm, ns->GetUri(), Value(GeneratePrefix(vm, scope)));
      if (ns && HasNonEmptyPrefix(ns.Get()) && !IsVMDefault(vm, ns.Get())) {
        out += ':';
        Append(out, ns->GetPrefix().AsString());
      }
      out += "=\"";
      // Escaped as an attribute value: a URI holding a quote or "<" must not end the tag.
      AppendEscaped(out, d->GetUri().ToCStr(), d->GetUri().GetSize(), true);
      out += '"';
    }
    // An element with no children closes as "<x/>" and gets no frame.
    if (e->GetChildCount() == 0) {
      out += "/>";
      return false;
    }
    out += '>';
    frame.element = e;
    frame.indent = indent;
    frame.name = name;
    // Under pretty printing, <a>hi</a> stays on one line because its only child is text, while
    // <a><b/></a> puts b on its own line.
    frame.breakLines = elementPretty && (e->GetChildCount() > 1 || e->GetChild(0)->GetKind() != XMLKind_Text);
    (void)elementStep;
    return true;
  }

  // Depth-first walk without recursion. Each pass either writes the top frame's next child,
  // pushing a frame when that child is an element with children, or closes the top element once
  // all its children are written.
  void WriteElement(XMLElementNode* root, int indent, const NsList* inScope, const NsList* extra) {
    const int elementStep = step < 0 ? 0 : step;
    std::vector<Frame> stack;
    {
      Frame first;
      if (!Open(root, indent, inScope, extra, first)) return;
      stack.push_back(std::move(first));
    }
    while (!stack.empty()) {
      const size_t top = stack.size() - 1;
      if (stack[top].next < stack[top].element->GetChildCount()) {
        // next advances before any push, so when the child's frame pops, the parent resumes at its
        // following child. Open copies the parent's scope into the new frame before push_back can
        // move the stack's frames.
        XML* child = stack[top].element->GetChild(stack[top].next++);
        int childIndent = 0;
        if (stack[top].breakLines) {
          out += '\n';
          // With prettyIndent 2, the children of a root at indent 0 sit at 2, and their children
          // at 4.
          childIndent = stack[top].indent + elementStep;
        }
        if (XMLElementNode* e = child->AsElement()) {
          Frame frame;
          if (Open(e, childIndent, &stack[top].scope, nullptr, frame)) stack.push_back(std::move(frame));
        } else {
          WriteLeaf(child, childIndent);
        }
        continue;
      }
      Frame& done = stack[top];
      if (done.breakLines) {
        out += '\n';
        Indent(out, done.indent);
      }
      out += "</";
      // The end tag uses the namespace resolved for the start tag, so both tags carry the same
      // prefix.
      AppendQualified(vm, out, done.name.Get(), done.element->GetName());
      out += '>';
      stack.pop_back();
    }
  }
};

Writer MakeWriter(VM& vm, std::string& out) {
  const XMLSettings& settings = XMLSettingsOf(vm);
  // The settings are read once, so a single write uses one set of pretty-print values throughout.
  return Writer{vm, out, settings.prettyPrinting != 0, settings.prettyIndent};
}

void WriteWith(Writer& w, XML* node, int indent, const NsList* inScope, const NsList* extra) {
  if (XMLElementNode* e = node->AsElement()) {
    w.WriteElement(e, indent, inScope, extra);
  } else {
    w.WriteLeaf(node, indent);
  }
}

// A null array gives an empty list. Callers pass the original pointer separately to tell "no
// scope" apart from an empty one.
NsList ToList(GcPtrArray<Namespace>* array) {
  NsList list;
  if (array) {
    for (size_t i = 0; i < array->GetSize(); ++i) list.push_back((*array)[i]);
  }
  return list;
}

// The declarations of the list's ancestors, met along its target chain.
NsList AncestorNamespaces(XMLList& list) {
  NsList found;
  auto take = [&](XML* node) {
    if (XMLElementNode* e = node->AsElement()) {
      for (size_t i = 0; i < e->Declarations().GetSize(); ++i) {
        Namespace* d = e->Declarations()[i].Get();
        // The VM's public namespace and an unprefixed namespace with the empty URI need no xmlns,
        // so they are left out.
        if (d->IsVMPublic() || (d->GetKind() == NS_Public && d->GetUri().IsEmpty() && HasNoPrefix(d))) continue;
        if (!HoldsSame(found, d)) found.emplace_back(d);
      }
    }
  };
  Object* target = list.GetTargetObject();
  size_t guard = 0;
  // Follows targets from list to list until one is a node, then collects declarations from that
  // node up through each of its parents. The walk also stops at any target that is neither a node
  // nor a list, and after 100000 steps.
  while (target && guard++ < 100000) {
    if (XML* node = AsXML(Value(target))) {
      for (XML* n = node; n; n = n->GetParent()) take(n);
      break;
    }
    XMLList* l = AsXMLList(Value(target));
    if (!l) break;
    for (size_t i = 0; i < l->GetLength(); ++i) take(l->GetItem(i));
    target = l->GetTargetObject();
  }
  return found;
}

}  // namespace

// Quotes, '&' and '<' are always escaped, and '>' only in text. Tab, newline and carriage return
// become character references only in attribute values, so a reader's attribute-value
// normalization does not turn them into spaces.
void AppendEscaped(std::string& out, const char* text, size_t size, bool attribute) {
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>':
        if (attribute) out += '>';
        else out += "&gt;";
        break;
      case '\t':
        if (attribute) out += "&#x9;";
        else out += c;
        break;
      case '\n':
        if (attribute) out += "&#xA;";
        else out += c;
        break;
      case '\r':
        if (attribute) out += "&#xD;";
        else out += c;
        break;
      default: out += c; break;
    }
  }
}

// Null arrays stay null when passed on, so Open adds nothing from them.
void WriteXMLString(XML* node, std::string& out, int indent, GcPtrArray<Namespace>* inScope, GcPtrArray<Namespace>* extra) {
  Writer w = MakeWriter(node->GetVM(), out);
  const NsList scope = ToList(inScope);
  const NsList more = ToList(extra);
  WriteWith(w, node, indent, inScope ? &scope : nullptr, extra ? &more : nullptr);
}

void WriteValue(XML* node, std::string& out, int indent) {
  switch (node->GetKind()) {
    case XMLKind_Text:
    case XMLKind_Bare:
    case XMLKind_ProcessingInstruction:
      Append(out, node->GetName());
      return;
    case XMLKind_Attribute:
      Append(out, static_cast<XMLAttributeNode*>(node)->GetValue());
      return;
    case XMLKind_Comment:
      WriteXMLString(node, out, indent, nullptr, nullptr);
      return;
    case XMLKind_Element:
      break;
  }
  auto* e = static_cast<XMLElementNode*>(node);
  // An element with simple content gives only the text of its text children, with no tags:
  // <a>hi</a> gives "hi".
  if (e->HasSimpleContent()) {
    for (size_t i = 0; i < e->GetChildCount(); ++i) {
      if (e->GetChild(i)->GetKind() == XMLKind_Text) Append(out, e->GetChild(i)->GetName());
    }
    return;
  }
  WriteXMLString(node, out, indent, nullptr, nullptr);
}

// Each item goes on its own line at indent 0. The ancestors' declarations are passed as extra, so
// each item's start tag declares every one of them that is not already bound in its scope.
void WriteListXMLString(XMLList& list, std::string& out) {
  if (list.GetLength() == 0) return;
  const NsList ancestors = AncestorNamespaces(list);
  Writer w = MakeWriter(list.GetVM(), out);
  for (size_t i = 0; i < list.GetLength(); ++i) {
    if (i > 0) out += '\n';
    WriteWith(w, list.GetItem(i), 0, nullptr, &ancestors);
  }
}

void WriteListValue(XMLList& list, std::string& out) {
  const size_t n = list.GetLength();
  if (n == 0) return;
  bool concatenate = true;
  // A single item is concatenated when it has simple content. Several items are concatenated only
  // when none of them is an element; otherwise the list is written as XML text.
  if (n == 1) {
    concatenate = list.GetItem(0)->HasSimpleContent();
  } else {
    for (size_t i = 0; i < n && concatenate; ++i) concatenate = !list.GetItem(i)->IsElement();
  }
  if (!concatenate) {
    WriteListXMLString(list, out);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    XML* item = list.GetItem(i);
    // Comments and processing instructions add nothing to a concatenated value.
    if (item->GetKind() == XMLKind_Comment || item->GetKind() == XMLKind_ProcessingInstruction) continue;
    WriteValue(item, out, 0);
  }
}

ASString ToXMLStringOf(VM& vm, XML* node) {
  std::string out;
  WriteXMLString(node, out, 0, nullptr, nullptr);
  return vm.MakeString(out.data(), out.size());
}

ASString ToStringOf(VM& vm, XML* node) {
  std::string out;
  WriteValue(node, out, 0);
  return vm.MakeString(out.data(), out.size());
}

ASString ListToXMLStringOf(VM& vm, XMLList& list) {
  std::string out;
  WriteListXMLString(list, out);
  return vm.MakeString(out.data(), out.size());
}

ASString ListToStringOf(VM& vm, XMLList& list) {
  std::string out;
  WriteListValue(list, out);
  return vm.MakeString(out.data(), out.size());
}

}  // namespace Calyxa::Orl::AS3
