/*
 * Keeps translations in a body reached through the handle. The body holds a map from key to an
 * Entry of three pooled strings, and a pool set that owns one heap copy of each distinct text.
 * AddEntry interns every text before it inserts, so entries point only into the pool or to a
 * literal "". The destructor clears the map before it frees the pooled copies. ReadXliff walks a
 * parsed XLIFF tree with VisitXliff, which keeps the current unit's id and source in a ReadState
 * and adds an entry at each accepted target; WriteXliff writes the entries back in key order.
 */
#include "sdk/foundation/znx_translation_table.h"

#include <cstring>
#include <new>

#include <libxml/tree.h>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_xml_reader.h"
#include "sdk/foundation/znx_xml_writer.h"

namespace {

// Keys are ordered by strcmp, so lookups compare the bytes of the text, not pointers.
struct ByteLess {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// For an entry added without an identifier, identifier is the same pointer as source. source is
// the literal "" when the entry has no source.
struct Entry {
  const char* identifier;
  const char* source;
  const char* target;
};

bool IsEmptyText(const char* text) { return !text || !*text; }

}  // namespace

struct ZnxTranslationBody {
  ZnxString language;
  ZnxMap<const char*, Entry, ByteLess> entries;
  ZnxSet<const char*, ByteLess> pool;

  // Entries are cleared first because they point into the pool; then each pooled copy is freed.
  ~ZnxTranslationBody() {
    entries.Clear();
    // The set stores its keys as const, but each key is a copy this body allocated.
    for (auto& node : pool) ZnxFree(const_cast<char*>(node.GetKey()));
    pool.Clear();
  }

  // The pooled copy of the text, or null when the pool cannot take it.
  const char* Intern(const char* text) {
    // An equal text already in the pool is reused, so each distinct text is stored once.
    if (auto* node = pool.Find(text)) return node->GetKey();
    char* copy = ZnxStrDup(text);
    auto [node, inserted] = pool.Insert(copy);
    if (!inserted) {
      ZnxFree(copy);
      return nullptr;
    }
    return node->GetKey();
  }
};

ZnxTranslationTable* ZnxTranslationTable::Create(const char* language) {
  // The handle and the body are separate ZnxMalloc blocks built with placement new.
  auto* table = new (ZnxMalloc(sizeof(ZnxTranslationTable))) ZnxTranslationTable();
  table->mBody = new (ZnxMalloc(sizeof(ZnxTranslationBody))) ZnxTranslationBody();
  table->mBody->language = language;
  return table;
}

void ZnxTranslationTable::Destroy(ZnxTranslationTable* table) {
  if (!table || !table->mBody) return;
  // Only the body is freed. The handle stays usable with mBody null, so every method answers as an
  // empty table and a second Destroy does nothing.
  table->mBody->~ZnxTranslationBody();
  ZnxFree(table->mBody);
  table->mBody = nullptr;
}

ZnxTranslationTable* ZnxTranslationTable::LoadFromFile(const char* language, const char* path) {
  ZnxTranslationTable* table = Create(language);
  if (table->ReadXliff(path)) return table;
  // When reading fails, the body and then the handle block are freed.
  Destroy(table);
  ZnxFree(table);
  return nullptr;
}

bool ZnxTranslationTable::AddEntry(const char* identifier, const char* source, const char* target) {
  if (!mBody || !target) return false;
  if (IsEmptyText(identifier) && IsEmptyText(source)) return true;
  // An empty source becomes the literal "" and is not pooled.
  const char* pooledSource = IsEmptyText(source) ? "" : mBody->Intern(source);
  // Without an identifier, the source serves as both identifier and key, so the entry for 'Apple'
  // is keyed by 'Apple'.
  const char* pooledIdentifier = IsEmptyText(identifier) ? pooledSource : mBody->Intern(identifier);
  const char* pooledTarget = mBody->Intern(target);
  if (!pooledSource || !pooledIdentifier || !pooledTarget) return false;
  Entry entry{pooledIdentifier, pooledSource, pooledTarget};
  // For a duplicate key, Insert returns the existing node, whose entry is overwritten, so the last
  // AddEntry for a key wins.
  auto [node, inserted] = mBody->entries.Insert(pooledIdentifier, entry);
  if (!node) return false;
  if (!inserted) node->GetValue() = entry;
  return true;
}

const char* ZnxTranslationTable::Translate(const char* text, const char* defaultText) const {
  if (mBody && !IsEmptyText(text)) {
    // Lookup is by key only, so an entry that has an identifier is not found by its source text.
    if (auto* node = mBody->entries.Find(text)) return node->GetValue().target;
  }
  if (defaultText) return defaultText;
  // A null text with a null default returns the literal "".
  return text ? text : "";
}

bool ZnxTranslationTable::HasEntry(const char* text) const {
  return mBody && !IsEmptyText(text) && mBody->entries.Find(text) != nullptr;
}

ZnxString ZnxTranslationTable::GetLanguage() const { return mBody ? mBody->language : ZnxString(); }

int32_t ZnxTranslationTable::GetEntryCount() const { return mBody ? mBody->entries.GetCount() : 0; }

bool ZnxTranslationTable::GetEntryAt(int32_t index, ZnxString* identifier, ZnxString* source,
                                     ZnxString* target) const {
  if (!mBody || index < 0 || index >= mBody->entries.GetCount()) return false;
  // The map is walked from Begin, so reaching index takes index steps.
  auto* node = mBody->entries.Begin();
  for (int32_t i = 0; i < index; ++i) node = mBody->entries.Next(node);
  const Entry& entry = node->GetValue();
  if (identifier) *identifier = entry.identifier;
  if (source) *source = entry.source;
  if (target) *target = entry.target;
  return true;
}

namespace {

// identifier and source hold the current trans-unit across the visits to its child elements.
struct ReadState {
  ZnxTranslationTable* table;
  ZnxString language;
  ZnxString identifier;
  ZnxString source;
};

// The text of the node's first child when that child is a text node.
const char* FirstText(xmlNode* node) {
  xmlNode* child = node->children;
  // Only the first child is looked at, and it must be a text node with content.
  if (!child || child->type != XML_TEXT_NODE || !child->content) return nullptr;
  return reinterpret_cast<const char*>(child->content);
}

// Returns false for a file element whose source language is not "en", or whose non-empty target
// language differs from the table's; the tests show such files add no entries. Non-element nodes
// are passed over.
bool VisitXliff(xmlNode* node, void* context) {
  auto* state = static_cast<ReadState*>(context);
  if (node->type != XML_ELEMENT_NODE) return true;
  if (ZnxXmlReader::IsElementNamed(node, "file")) {
    if (ZnxXmlReader::GetAttribute(node, "source-language", nullptr) != "en") return false;
    ZnxString target = ZnxXmlReader::GetAttribute(node, "target-language", nullptr);
    // A file without a target language is accepted for any table.
    return target.IsEmpty() || target == state->language;
  }
  if (ZnxXmlReader::IsElementNamed(node, "trans-unit")) {
    // The id is reset at each unit, and a missing id gives an empty string.
    state->identifier = ZnxXmlReader::GetAttribute(node, "id", nullptr);
    // A unit without a source element must not inherit the previous unit's source.
    state->source.Clear();
    return true;
  }
  if (ZnxXmlReader::IsElementNamed(node, "source")) {
    ZnxString lang = ZnxXmlReader::GetAttribute(node, "xml:lang", nullptr);
    // A source in another language clears the source, so a unit with no id then has no key and
    // AddEntry skips it.
    if (!lang.IsEmpty() && lang != "en") {
      state->source.Clear();
    } else if (const char* text = FirstText(node)) {
      state->source = text;
    }
    return true;
  }
  if (ZnxXmlReader::IsElementNamed(node, "target")) {
    ZnxString lang = ZnxXmlReader::GetAttribute(node, "xml:lang", nullptr);
    // A target in another language is skipped, while a target with no language is accepted.
    // Several matching targets in one unit each call AddEntry, and the last one wins.
    if (!lang.IsEmpty() && lang != state->language) return true;
    if (const char* text = FirstText(node)) {
      // The result of AddEntry is ignored, so a unit with neither id nor source, or a text that
      // cannot be stored, just adds nothing.
      state->table->AddEntry(state->identifier.CStr(), state->source.CStr(), text);
    }
  }
  return true;
}

}  // namespace

bool ZnxTranslationTable::ReadXliff(const char* path) {
  // The file's existence is checked before it is parsed.
  if (!mBody || IsEmptyText(path) || !ZnxFileUtils::Exist(path)) return false;
  xmlNode* root = ZnxXmlReader::ReadFile(path, 0, nullptr);
  if (!root) return false;
  ReadState state{this, mBody->language, ZnxString(), ZnxString()};
  ZnxXmlReader::Walk(root, VisitXliff, &state);
  ZnxXmlReader::FreeDocumentOf(root);
  // Returns true even when no unit matched the language.
  return true;
}

bool ZnxTranslationTable::WriteXliff(const char* path) const {
  if (IsEmptyText(path) || !mBody) return false;
  ZnxXmlWriter* writer = ZnxXmlWriter::Create();
  writer->BeginElement("xliff");
  writer->SetAttribute("version", "1.2");
  writer->SetAttribute("xmlns", "urn:oasis:names:tc:xliff:document:1.2");
  writer->BeginElement("file");
  writer->SetAttribute("source-language", "en");
  writer->SetAttribute("target-language", mBody->language.CStr());
  writer->SetAttribute("datatype", "ZNX");
  writer->BeginElement("body");
  for (auto& node : mBody->entries) {
    const Entry& entry = node.GetValue();
    writer->BeginElement("trans-unit");
    // An entry added without an identifier carries its source as identifier, so it is written with
    // an id equal to its source.
    if (*entry.identifier) writer->SetAttribute("id", entry.identifier);
    // An empty source is left out, while the target is always written.
    if (*entry.source) writer->AddElement("source", entry.source);
    writer->AddElement("target", entry.target);
    writer->EndElement();
  }
  // These three calls close body, file and xliff, in that order.
  writer->EndElement();
  writer->EndElement();
  writer->EndElement();
  // Save is tried only when the writer reports no error, and the writer is destroyed on both
  // paths.
  bool saved = writer->IsOk() && writer->Save(path);
  ZnxXmlWriter::Destroy(writer);
  return saved;
}
