/*
 * Builds XML nodes from text with expat. The constructor registers static callbacks that receive
 * the reader as user data; each callback first flushes pending character data, then adds its node
 * under current_ or to topLevel_. Start resolves namespace declarations, the element's prefix and
 * its attributes; OnEnd moves current_ back to the parent. Parse makes one final pass over the
 * remaining text, maps expat errors to VM TypeErrors and reports how far it got. ConvertToXML
 * parses once, while ConvertToXMLList parses repeatedly over a string of several fragments.
 */
#include "uikit/orl/as3/classes/toplevel/xml_reader.h"

#include "uikit/orl/as3/vm/vm.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// A name the writer could not give back: one that begins or ends with ":" or has two of them
// (expat, reading without namespaces, takes them all as names).
bool BadQualifiedName(const char* name) {
  // ":a", "a:" and "a:b:c" are bad names, while "a:b" and "ab" are good ones.
  const char* colon = std::strchr(name, ':');
  if (!colon) return false;
  return colon == name || colon[1] == '\0' || std::strchr(colon + 1, ':') != nullptr;
}

// These are the values of state_. Flush acts only when leaving State_Text.
enum State { State_None = 0, State_Element = 1, State_Text = 2, State_Comment = 3, State_Declaration = 4, State_Instruction = 7 };

}  // namespace

XMLTextReader::XMLTextReader(VM& vm) : vm_(vm) {
  // When creation fails, parser_ stays null and Parse reports error 1000.
  parser_ = XML_ParserCreate(nullptr);
  if (!parser_) return;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser_, &OnText);
  XML_SetXmlDeclHandler(parser_, &OnXmlDecl);
  XML_SetDoctypeDeclHandler(parser_, &OnDoctypeStart, &OnDoctypeEnd);
  // Everything else (and every entity reference) goes to a handler that drops it: no entity is
  // ever expanded or loaded.
  XML_SetDefaultHandler(parser_, &OnDefault);
  const XMLSettings& settings = XMLSettingsOf(vm);
  // Without these handlers, comments and instructions go to OnDefault and are dropped.
  if (!settings.ignoreComments) XML_SetCommentHandler(parser_, &OnComment);
  if (!settings.ignoreProcessingInstructions) XML_SetProcessingInstructionHandler(parser_, &OnInstruction);
}

XMLTextReader::~XMLTextReader() {
  if (parser_) XML_ParserFree(parser_);
}

ASString XMLTextReader::Text(const char* text, size_t size) const { return vm_.MakeString(text, size); }
ASString XMLTextReader::Text(const char* text) const { return vm_.MakeString(text ? text : ""); }

// The first exception is kept. XML_FALSE makes the stop final, so XML_Parse fails with
// XML_ERROR_ABORTED, which Parse answers with false.
void XMLTextReader::Fail(int id) {
  if (!vm_.IsExceptionPending()) vm_.ThrowTypeError(VM::Error(vm_, id));
  XML_StopParser(parser_, XML_FALSE);
}

// Inside an element, the node becomes a child and current_ stays as it is. At top level it is kept
// in topLevel_ and, if makeCurrent is set, becomes current_. The next Start then finds a
// non-element there and places its element at top level as well.
bool XMLTextReader::Place(XML* node, bool makeCurrent) {
  if (XMLElementNode* parent = current_ ? current_->AsElement() : nullptr) {
    node->SetParent(parent);
    return parent->AppendChildNode(node);
  }
  topLevel_.emplace_back(node);
  if (makeCurrent) current_.SetPtr(node);
  return true;
}

// expat delivers character data in pieces. pending_ gathers them into one text node when the state
// changes. With ignoreWhitespace set, the text is trimmed, and a run of white space alone makes no
// node.
void XMLTextReader::Flush(int newState) {
  if (state_ == State_Text && newState != State_Text) {
    size_t begin = 0, end = pending_.size();
    ignoreWhitespace_ = XMLSettingsOf(vm_).ignoreWhitespace != 0;
    if (ignoreWhitespace_) TrimXMLWhitespaceRange(pending_.data(), pending_.size(), begin, end);
    if (end > begin) {
      GcPtr<XML> text;
      text.Adopt(MakeTextNode(vm_, Text(pending_.data() + begin, end - begin), nullptr));
      if (!text || !Place(text.Get(), true)) Fail(1000);
    }
    pending_.clear();
  }
  state_ = newState;
}

void XMLTextReader::OnText(void* self, const char* text, int size) {
  auto* r = static_cast<XMLTextReader*>(self);
  // While already in text, Flush only records the state, so the new piece joins the pending run.
  r->Flush(State_Text);
  r->pending_.append(text, size_t(size));
}

void XMLTextReader::OnComment(void* self, const char* text) {
  auto* r = static_cast<XMLTextReader*>(self);
  r->Flush(State_Comment);
  GcPtr<XML> node;
  node.Adopt(MakeCommentNode(r->vm_, r->Text(text), nullptr));
  if (!node || !r->Place(node.Get(), true)) r->Fail(1000);
}

void XMLTextReader::OnInstruction(void* self, const char* target, const char* data) {
  auto* r = static_cast<XMLTextReader*>(self);
  r->Flush(State_Instruction);
  GcPtr<XML> node;
  node.Adopt(MakeProcessingInstruction(r->vm_, r->Text(target), r->Text(data), nullptr));
  // topLevel is worked out before Place, because Place makes the instruction current_. A top-level
  // instruction suspends the parser (XML_TRUE), and Parse then sees XML_ERROR_NONE.
  const bool topLevel = !(r->current_ && r->current_->IsElement());
  if (!node || !r->Place(node.Get(), true)) {
    r->Fail(1000);
    return;
  }
  if (topLevel) XML_StopParser(r->parser_, XML_TRUE);
}

void XMLTextReader::OnXmlDecl(void* self, const char*, const char*, int) { static_cast<XMLTextReader*>(self)->Flush(State_Declaration); }

void XMLTextReader::OnDoctypeStart(void* self, const char*, const char*, const char*, int) {
  // Pushes 6 for a doctype, so Parse's error mapping can tell it apart from an element, which
  // pushes 1.
  static_cast<XMLTextReader*>(self)->open_.push_back(6);
}

void XMLTextReader::OnDoctypeEnd(void* self) {
  auto* r = static_cast<XMLTextReader*>(self);
  if (!r->open_.empty()) r->open_.pop_back();
}

void XMLTextReader::OnDefault(void*, const char*, int) {}

void XMLTextReader::OnStart(void* self, const char* name, const char** attributes) {
  static_cast<XMLTextReader*>(self)->Start(name, attributes);
}

// Depth beyond kMaxDepth fails with 1090. The attributes are walked twice: first to check names
// and collect declarations, so the element's own prefix can resolve to them, then to add the
// ordinary attributes.
void XMLTextReader::Start(const char* name, const char** attributes) {
  Flush(State_Element);
  open_.push_back(1);
  if (++depth_ > kMaxDepth) {
    Fail(1090);
    return;
  }
  VM& vm = vm_;
  // Declarations first: they may name the element's own prefix.
  std::vector<GcPtr<Namespace>> local;
  // expat passes name/value pairs ended by a null name.
  for (const char** a = attributes; a[0]; a += 2) {
    const bool declaration = std::strncmp(a[0], "xmlns", 5) == 0;
    // A declared prefix is a name without ":" of its own.
    const bool badPrefix = declaration && a[0][5] == ':' && (a[0][6] == '\0' || std::strchr(a[0] + 6, ':'));
    if (a[0][0] == ':' || badPrefix || (!declaration && BadQualifiedName(a[0]))) {
      Fail(1084);
      return;
    }
    if (!declaration) continue;
    const ASString prefix = a[0][5] == ':' ? Text(a[0] + 6) : vm.GetBuiltin(0);
    if (!prefix.IsEmpty() && !IsXMLName(prefix)) {
      Fail(1084);
      return;
    }
    GcPtr<Namespace> ns = MakeXMLNamespace(vm, Text(a[1]), Value(prefix));
    if (!ns) {
      Fail(1000);
      return;
    }
    local.push_back(ns);
  }
  if (BadQualifiedName(name)) {
    Fail(1084);
    return;
  }
  const char* colon = std::strchr(name, ':');
  const ASString prefix = colon ? Text(name, size_t(colon - name)) : vm.GetBuiltin(0);
  const ASString localName = colon ? Text(colon + 1) : Text(name);
  // The part after the prefix must be a name by itself ("p:1" reads, "1" would not).
  if (!IsXMLName(localName)) {
    Fail(1084);
    return;
  }

  // A prefix is resolved first against this element's own declarations, then against the scope of
  // current_. An unbound non-empty prefix fails with 1083. With no prefix, the VM's default
  // namespace is used, preferring a declaration of its URI here or in scope so that its prefix is
  // kept; without a default namespace, the public namespace is used.
  Namespace* ns = nullptr;
  for (const GcPtr<Namespace>& d : local) {
    const Value& p = d->GetPrefix();
    if (p.IsString() && p.GetStringNode() == prefix.GetNode()) {
      ns = d.Get();
      break;
    }
  }
  if (!ns && current_) ns = current_->FindNamespaceByPrefix(prefix, nullptr);
  if (!ns && !prefix.IsEmpty()) {
    Fail(1083);
    return;
  }
  if (!ns) {
    Namespace* fallback = vm.GetDefaultNamespace();
    if (fallback) {
      for (const GcPtr<Namespace>& d : local) {
        if (d->GetUri().GetNode() == fallback->GetUri().GetNode()) {
          ns = d.Get();
          break;
        }
      }
      if (!ns && current_) ns = current_->FindNamespaceByURI(fallback->GetUri(), nullptr);
      if (!ns) ns = fallback;
    } else {
      ns = vm.GetPublicNamespace();
    }
  }

  XMLElementNode* parent = current_ ? current_->AsElement() : nullptr;
  GcPtr<XMLElementNode> element;
  element.Adopt(MakeElement(vm, ns, localName, parent));
  if (!element) {
    Fail(1000);
    return;
  }
  if (parent) {
    if (!parent->AppendChildNode(element.Get())) return Fail(1000);
  } else {
    topLevel_.emplace_back(element.Get());
  }
  // Declarations go in before the attributes, because attribute prefixes are resolved through the
  // element itself.
  for (const GcPtr<Namespace>& d : local) {
    if (!element->AddDeclaration(d.Get())) return Fail(1000);
  }
  for (const char** a = attributes; a[0]; a += 2) {
    if (std::strncmp(a[0], "xmlns", 5) == 0) continue;
    const char* split = std::strchr(a[0], ':');
    Namespace* attributeNs = nullptr;
    ASString attributeName = Text(a[0]);
    if (split) {
      attributeNs = element->FindNamespaceByPrefix(Text(a[0], size_t(split - a[0])), nullptr);
      attributeName = Text(split + 1);
      if (!IsXMLName(attributeName)) return Fail(1084);
    }
    // An unbound attribute prefix falls back to the public namespace with the local name.
    if (!attributeNs) attributeNs = vm.GetPublicNamespace();
    // Two names that resolve to one (an unbound prefix reads as no prefix) are a duplicate
    // attribute, which no writer could give back.
    auto& existing = element->Attributes();
    for (size_t i = 0; i < existing.GetSize(); ++i) {
      if (existing[i]->GetName().GetNode() == attributeName.GetNode() &&
          existing[i]->GetOwnNamespace()->GetUri().GetNode() == attributeNs->GetUri().GetNode()) {
        return Fail(1104);
      }
    }
    if (!AddAttribute(vm, *element, attributeNs, attributeName, Text(a[1]))) return Fail(1000);
  }
  // current_ moves to the new element only after every step has succeeded.
  current_.SetPtr(element.Get());
}

void XMLTextReader::OnEnd(void* self, const char*) {
  auto* r = static_cast<XMLTextReader*>(self);
  r->Flush(State_Element);
  if (!r->open_.empty()) r->open_.pop_back();
  if (r->depth_ > 0) --r->depth_;
  // A top-level element has no parent, so current_ stays on it after it closes. ConvertToXML takes
  // it as its result.
  if (r->current_ && r->current_->GetParent()) r->current_.SetPtr(r->current_->GetParent());
}

// Parses from position to the end in one final call and advances position by the bytes consumed.
// The length check exists because expat takes an int length.
bool XMLTextReader::Parse(const char* text, size_t size, size_t& position, bool listMode) {
  if (!parser_) {
    vm_.ThrowTypeError(VM::Error(vm_, 1000));
    return false;
  }
  const size_t length = size - position;
  if (length > size_t(INT32_MAX)) {
    vm_.ThrowTypeError(VM::Error(vm_, 1000));
    return false;
  }
  const XML_Status status = XML_Parse(parser_, text + position, int(length), 1);
  // Where expat stopped, within the text (it answers -1 when it cannot tell).
  auto consumed = [&]() {
    const XML_Index index = XML_GetCurrentByteIndex(parser_);
    return index < 0 ? size_t(0) : std::min(size_t(index), length);
  };
  if (status == XML_STATUS_OK) {
    position += consumed();
    Flush(State_None);
    return true;
  }
  const XML_Error error = XML_GetErrorCode(parser_);
  // top is the kind of the innermost open construct: 1 for an element, 6 for a doctype.
  const int top = open_.empty() ? 0 : open_.back();
  const bool current = bool(current_);
  int raise = 0;
  bool result = false;
  bool advance = true;
  switch (error) {
    // No error code with a failed status means OnInstruction suspended the parse. position moves
    // past the first "?>" from where this parse began. If there is none, the result is 1090.
    case XML_ERROR_NONE:
      if (current && current_->GetKind() == XMLKind_ProcessingInstruction) {
        const char* end = nullptr;
        for (size_t i = position; i + 1 < size; ++i) {
          if (text[i] == '?' && text[i + 1] == '>') {
            end = text + i + 2;
            break;
          }
        }
        if (end) {
          position = size_t(end - text);
          return true;
        }
      }
      raise = 1090;
      break;
    case XML_ERROR_NO_MEMORY:
      raise = 1000;
      break;
    case XML_ERROR_NO_ELEMENTS:
      // In list mode, text without elements is no error, and position does not move.
      if (listMode) {
        advance = false;
      } else if (current && top == 1) {
        raise = 1085;
      }
      break;
    case XML_ERROR_INVALID_TOKEN:
      if (current) raise = 1090;
      break;
    case XML_ERROR_UNCLOSED_TOKEN:
      raise = 1097;
      break;
    case XML_ERROR_TAG_MISMATCH:
      raise = top == 1 ? 1085 : 1090;
      break;
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      raise = 1104;
      break;
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
      // In list mode, content after a complete element is success. position then marks where the
      // next fragment starts.
      if (listMode) {
        result = true;
      } else {
        raise = current && top == 1 ? 1085 : 1088;
      }
      break;
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      raise = 1091;
      break;
    case XML_ERROR_ABORTED:
      // Fail has already raised the exception, so only pending text is flushed.
      Flush(State_None);
      return false;
    default:
      raise = 1090;
      break;
  }
  // An exception already pending keeps priority over the mapped code.
  if (raise && !vm_.IsExceptionPending()) vm_.ThrowTypeError(VM::Error(vm_, raise));
  if (advance) position += consumed();
  Flush(State_None);
  return result;
}

// ---- conversions ----

namespace {

// Answers false for text that is empty or only white space.
bool FirstNonSpaceIs(const ASString& text, char c) {
  size_t begin = 0, end = 0;
  TrimXMLWhitespaceRange(text.ToCStr(), text.GetSize(), begin, end);
  return begin < end && text.ToCStr()[begin] == c;
}

XML* EmptyText(VM& vm) { return MakeTextNode(vm, vm.GetBuiltin(0), nullptr); }

}  // namespace

// undefined and null give EmptyText's node, and class objects raise 1004. Booleans and numbers
// become text nodes of their string form. A string whose first non-space character is "<" is
// parsed, and its result is the reader's current_, with a count added for the caller. Nodes are
// deep-copied. A one-item list gives its item with a count added, and any other list raises 1004.
XML* ConvertToXML(VM& vm, const Value& value) {
  if (value.IsUndefined() || value.IsNullObject() || value.IsNullString()) return EmptyText(vm);
  if (value.IsObject() && value.GetObject()->GetTraits()->IsClassTraits()) {
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return EmptyText(vm);
  }
  switch (value.GetKind()) {
    case Value::Kind_Boolean:
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number: {
      ASString text = vm.GetBuiltin(0);
      if (!value.ToString(text)) return EmptyText(vm);
      return MakeTextNode(vm, text, nullptr);
    }
    case Value::Kind_String: {
      const ASString text = value.AsString();
      if (FirstNonSpaceIs(text, '<')) {
        XMLTextReader reader(vm);
        size_t position = 0;
        if (reader.Parse(text.ToCStr(), text.GetSize(), position, false) && reader.GetCurrent()) {
          XML* result = reader.GetCurrent();
          result->AddRef();
          return result;
        }
        // A failed parse gives EmptyText's node, with any exception from Parse left pending.
        if (!reader.GetCurrent() && !vm.IsExceptionPending() && reader.GetTopLevel().empty()) return EmptyText(vm);
        return EmptyText(vm);
      }
      // Other strings become one text node, trimmed when ignoreWhitespace is set.
      const ASString content = XMLSettingsOf(vm).ignoreWhitespace ? TrimXMLWhitespace(vm, text) : text;
      return MakeTextNode(vm, content, nullptr);
    }
    default:
      break;
  }
  if (XML* node = AsXML(value)) return node->DeepCopy(nullptr);
  if (XMLList* list = AsXMLList(value)) {
    if (list->GetLength() == 1) {
      XML* item = list->GetItem(0);
      item->AddRef();
      return item;
    }
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return EmptyText(vm);
  }
  return EmptyText(vm);
}

// undefined and null add nothing, and a node is appended itself. Anything else is stringified and
// walked: ";" is skipped, "<" starts a list-mode parse, and any other run up to the next "<"
// becomes a text node.
void ConvertToXMLList(VM& vm, XMLList& list, const Value& value) {
  if (value.IsUndefined() || value.IsNullObject() || value.IsNullString()) return;
  if (XML* node = AsXML(value)) {
    list.Append(node);
    return;
  }
  ASString whole = vm.GetBuiltin(0);
  if (!value.ToString(whole)) return;
  const bool trim = XMLSettingsOf(vm).ignoreWhitespace != 0;
  const char* text = whole.ToCStr();
  const size_t size = whole.GetSize();
  size_t at = 0;
  size_t lastFailure = SIZE_MAX;
  while (at < size) {
    // A run that starts with white space is text, even when an element follows it.
    const char first = text[at];
    if (first == ';') {
      at += 1;
      continue;
    }
    if (first == '<') {
      XMLTextReader reader(vm);
      size_t position = 0;
      const bool ok = reader.Parse(text + at, size - at, position, true);
      bool stop = false;
      if (!ok) {
        // A failure that consumed nothing, or that repeats the failure position seen last time,
        // ends the walk. A ";" at the failure point clears the exception, and the walk resumes
        // there. A "<" also clears it, and the walk resumes just after the last ">" before the
        // failure point, or at the start if there is none. Anything else ends the walk.
        if (position == 0 || at + position == lastFailure) {
          stop = true;
        } else {
          const char c = at + position < size ? text[at + position] : '\0';
          if (c == ';') {
            vm.ClearException();
            lastFailure = at + position;
          } else if (c == '<') {
            size_t back = position;
            while (back > 0 && text[at + back] != '>') --back;
            const size_t resume = text[at + back] == '>' ? back + 1 : 0;
            vm.ClearException();
            lastFailure = at + position;
            position = resume;
          } else {
            stop = true;
          }
        }
      }
      // Nodes read before a failure are still appended.
      for (const GcPtr<XML>& node : reader.GetTopLevel()) list.Append(node.Get());
      if (stop) break;
      if (position == 0 && !ok) break;
      // position is capped so at never passes size.
      at += std::min(position, size - at);
      if (position == 0) break;
      continue;
    }
    const char* lt = static_cast<const char*>(std::memchr(text + at, '<', size - at));
    const size_t runEnd = lt ? size_t(lt - text) : size;
    ASString run = vm.MakeString(text + at, runEnd - at);
    if (trim) run = TrimXMLWhitespace(vm, run);
    GcPtr<XML> node;
    node.Adopt(MakeTextNode(vm, run, nullptr));
    if (node) list.Append(node.Get());
    at = runEnd;
  }
}

}  // namespace Calyxa::Orl::AS3
