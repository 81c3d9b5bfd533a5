/*
 * Interns the script engine's strings, so that each distinct byte sequence has one
 * reference-counted node, found through a set keyed by text, size and an FNV-1a key. Nodes come
 * from pages of 127 and are chained through a free list. Texts of up to 15 bytes take 16-byte
 * pooled blocks and longer ones take their own heap blocks. Constant texts are referenced where
 * they lie, and appended texts live in shared buffers that a later append can extend in place.
 * ASString wraps a node and routes assigning, appending and slicing through the manager. For
 * multi-byte text it keeps a character cursor cached on the node to speed up indexed reads.
 */
#include "uikit/kernel/as_string.h"

#include "platform/program_image.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/string_span.h"
#include "uikit/kernel/utf8.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <type_traits>

namespace Calyxa {

namespace {
// Both page kinds are chained through previous, which lets the destructor walk and free every
// page.
constexpr size_t kASStringNodesPerPage = 127;
constexpr size_t kASStringTextsPerPage = 126;
// 15 bytes plus the terminator fill a block; while unused, the same block holds the free-list
// link.
constexpr size_t kASStringPoolText = 15;  // bytes of text a 16-byte pool block holds
}  // namespace

struct ASStringManager::NodePage {
  ASStringNode nodes[kASStringNodesPerPage];
  NodePage* previous;
};

struct ASStringManager::TextPage {
  unsigned char blocks[kASStringTextsPerPage][16];
  TextPage* previous;
  // allocation is the address the heap returned, freed as-is when the page goes.
  void* allocation;
};

// A node's text finds the node at its own address.
static_assert(std::is_standard_layout_v<ASStringNode> && offsetof(ASStringNode, text) == 0);

// ---------------------------------------------------------------------------------------------

void ASStringNode::Release() {
  // The last reference hands the node back to its manager, which frees the node's text and puts
  // the node on the free list.
  if (--refCount == 0) manager->ReleaseNode(this);
}

// Counts characters, not bytes. Single-byte text answers its size. Otherwise the UTF-8 count is
// worked out once and cached, with -1 meaning not yet counted; a count equal to the byte size also
// marks the node single-byte. Example: 'é' is 2 bytes and 1 character.
uint32_t ASStringNode::GetLength() {
  if (IsSingleByte()) return size;
  if (length < 0) {
    length = int32_t(UTF8::GetLength(text.chars, ptrdiff_t(size)));
    if (uint32_t(length) == size) hashFlags |= Flag_SingleByte;
  }
  return uint32_t(length);
}

// The twin is interned once and cached with a reference held on it. A node that is its own twin
// takes no such reference, since one would keep its count from ever reaching zero.
ASStringNode* ASStringNode::ResolveLowerCase() {
  if (lowerCase) return lowerCase;
  const String lower = String(text.chars, size).ToLower();
  ASStringNode* twin = manager->CreateString(lower.ToCStr(), lower.GetSize());
  // An empty answer for a non-empty text comes from a failed creation, so it is answered but not
  // cached, and a later call tries again.
  if (twin == manager->GetEmptyNode() && size != 0) return twin;  // keeps none: answer the empty node
  lowerCase = twin;
  if (twin != this) twin->AddRef();
  return twin;
}

void ASStringNode::ComputeHash() const {
  // Only the hash bits are replaced; Flag_Hashed is set and the other flags stay as they were.
  hashFlags = (hashFlags & ~HashMask) | ASStringManager::HashOf(text.chars, size) | Flag_Hashed;
}

const char* ASStringNode::TakeText() {
  // A text in a shared buffer may have lost its terminator to a later append, so it is moved out
  // when needed. Flag_TextTaken also keeps later appends from extending this node's buffer in
  // place.
  if (!(hashFlags & Flag_BufferText)) return text.chars;
  hashFlags |= Flag_TextTaken;
  return manager->TakeBufferText(this);
}

// ---------------------------------------------------------------------------------------------

bool ASStringManager::NodeKeyEqual::operator()(const NodeKey& a, const NodeKey& b) const {
  // A node's own key (its removal) has its own text: no need to read a long text through.
  return a.size == b.size && a.key == b.key && (a.text == b.text || std::memcmp(a.text, b.text, a.size) == 0);
}

uint32_t ASStringManager::HashOf(const char* text, size_t size) {
  // The case-blind hash is cut to the hash bits, so it fits beside the flags in hashFlags.
  return uint32_t(String::BernsteinHashNoCase(text, size)) & ASStringNode::HashMask;
}

// FNV-1a: one pass front to back, so an appended text's key continues its prefix's.
uint32_t ASStringManager::KeyOf(const char* text, size_t size, uint32_t key) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Example: KeyOf("ab", 2) equals KeyOf("b", 1, KeyOf("a", 1)), which is how CreateAppended
  // continues a left node's key.
  for (size_t i = 0; i < size; ++i) key = (key ^ bytes[i]) * 16777619u;
  return key;
}

namespace {

// Sizes and hashes of the program's constant texts, worked out once per process: every machine
// interns the names of the native tables into its manager, and each movie's machine hashed
// them all again. Only the program's own constants are kept: they never move or change. A slot
// is claimed by its text's address and filled after; a reader that finds it claimed but not
// filled yet, or finds the text's neighbourhood full, measures the text itself.
struct ConstTextSlot {
  std::atomic<const char*> text{nullptr};
  std::atomic<uint64_t> measure{0};  // size << 32 | key; 0 while being filled
  // measured is stored with release after measure, so a reader that sees it true also reads a
  // complete measure.
  std::atomic<bool> measured{false};
};
// 8192 slots. A text hashes to a home slot and probes it plus the next 7, wrapping at the end.
constexpr int kConstTextSlotBits = 13;
constexpr size_t kConstTextSlots = size_t{1} << kConstTextSlotBits;
constexpr int kConstTextProbes = 8;
ConstTextSlot gConstTextSlots[kConstTextSlots];

}  // namespace

// Only texts inside the program's constant data are cached, keyed by address. The address times a
// 64-bit constant, shifted down to its top 13 bits, gives the home slot. An empty slot is claimed
// by compare-exchange and filled after measuring, and a slot holding this text answers its stored
// measure. Slots holding other texts are passed over.
void ASStringManager::MeasureConst(const char* text, size_t* size, uint32_t* key) {
  ConstTextSlot* claimed = nullptr;
  if (platform::IsInProgramConstants(text)) {
    const size_t home = size_t((uint64_t(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull) >>
                               (64 - kConstTextSlotBits));
    for (int probe = 0; probe < kConstTextProbes; ++probe) {
      ConstTextSlot& slot = gConstTextSlots[(home + size_t(probe)) & (kConstTextSlots - 1)];
      const char* held = slot.text.load(std::memory_order_acquire);
      // A lost race leaves held set to the winner's text, which the checks below then treat like
      // any taken slot.
      if (!held && slot.text.compare_exchange_strong(held, text, std::memory_order_acq_rel)) {
        claimed = &slot;
        break;
      }
      if (held != text) continue;
      // Claimed but not yet filled: measure the text directly rather than wait.
      if (!slot.measured.load(std::memory_order_acquire)) break;
      const uint64_t measure = slot.measure.load(std::memory_order_relaxed);
      *size = size_t(measure >> 32);
      *key = uint32_t(measure);
      return;
    }
  }
  *size = std::strlen(text);
  *key = KeyOf(text, *size);
  // A size that can't fit the upper 32 bits is never stored. That slot stays unmeasured, and
  // readers keep measuring the text themselves.
  if (claimed && *size <= UINT32_MAX) {
    claimed->measure.store((uint64_t(*size) << 32) | *key, std::memory_order_relaxed);
    claimed->measured.store(true, std::memory_order_release);
  }
}

// The empty node lives inside the manager. It is hashed, single-byte, constant and permanent,
// starts with one reference, and is its own lower-case twin.
ASStringManager::ASStringManager(MemoryHeap* heap) : heap_(heap ? heap : GlobalHeap) {
  const uint32_t flags = HashOf("", 0) | ASStringNode::Flag_Hashed | ASStringNode::Flag_SingleByte |
                         ASStringNode::Flag_ConstText | ASStringNode::Flag_Permanent;
  emptyNode_ = ASStringNode{{""}, this, &emptyNode_, 1, flags, 0, 0, -1, kKeySeed, nullptr};
  nodeSet_.Add(NodeKey{"", 0, kKeySeed}, &emptyNode_);
  // The null node copies the empty node but has no entry in the set, and it is its own twin.
  nullNode_ = emptyNode_;
  nullNode_.lowerCase = &nullNode_;
}

ASStringManager::~ASStringManager() {
  // Every node still holding text counts as leaked. The first 16 texts are quoted in the log
  // message, and all of them are freed.
  size_t leaked = 0;
  StringBuffer texts(heap_);
  while (NodePage* page = nodePages_) {
    for (ASStringNode& node : page->nodes) {
      if (!node.text.chars) continue;
      if (leaked < 16) {
        texts.AppendText(leaked ? ", '" : "'");
        texts.AppendText(node.text.chars, ptrdiff_t(node.size));
        texts.AppendText("'");
      }
      ++leaked;
      FreeNodeText(node);
      node.text.chars = nullptr;
    }
    nodePages_ = page->previous;
    heap_->Free(page);
  }
  // Text pages are freed after the node pages, because freeing a node's text may put its block
  // back into one of them.
  while (TextPage* page = textPages_) {
    textPages_ = page->previous;
    heap_->Free(page->allocation);
  }
  if (leaked && log_) {
    log_->LogScriptError("ActionScript Memory leaks in movie '%s', including %d string nodes", movieName_.ToCStr(),
                         int(leaked));
    log_->LogScriptError("Leaked string content: %s\n", texts.ToCStr());
  }
  if (log_) log_->Release();
}

void ASStringManager::SetLogState(LogState* log) {
  // AddRef comes before Release, so passing the log already held can't drop its last reference in
  // between.
  if (log) log->AddRef();
  if (log_) log_->Release();
  log_ = log;
}

ASStringNode* ASStringManager::Find(const char* text, size_t size, uint32_t key) {
  ASStringNode* const* found = nodeSet_.Get(NodeKey{text, uint32_t(size), key});
  return found ? *found : nullptr;
}

ASStringNode* ASStringManager::TakeFreeNode() {
  // Free nodes are chained through lowerCase. A fresh page is pushed from last to first, so nodes
  // are handed out in address order.
  if (!freeNodes_) {
    auto* page = static_cast<NodePage*>(heap_->Alloc(sizeof(NodePage), size_t(8)));
    if (!page) return nullptr;
    page->previous = nodePages_;
    nodePages_ = page;
    for (size_t i = kASStringNodesPerPage; i-- > 0;) {
      page->nodes[i] = ASStringNode{{nullptr}, this, freeNodes_, 0, 0, 0, -1, -1, 0, nullptr};
      freeNodes_ = &page->nodes[i];
    }
  }
  ASStringNode* node = freeNodes_;
  freeNodes_ = node->lowerCase;
  return node;
}

char* ASStringManager::AllocText(size_t size) {
  // Longer texts get an exact heap block with room for the terminator. Shorter ones take a pooled
  // block, and an empty pool gets a page carved into 126 blocks.
  if (size > kASStringPoolText) return static_cast<char*>(heap_->Alloc(size + 1, size_t(8)));
  if (!freeTexts_) {
    void* allocation = heap_->Alloc(2040, size_t(8));
    if (!allocation) return nullptr;
    auto* page = static_cast<TextPage*>(allocation);
    page->previous = textPages_;
    page->allocation = allocation;
    textPages_ = page;
    for (size_t i = kASStringTextsPerPage; i-- > 0;) {
      auto* block = reinterpret_cast<TextBlock*>(page->blocks[i]);
      block->next = freeTexts_;
      freeTexts_ = block;
    }
  }
  TextBlock* block = freeTexts_;
  freeTexts_ = block->next;
  return reinterpret_cast<char*>(block);
}

// The size picks the pool exactly as in AllocText, so callers must pass the size the text was
// allocated with.
void ASStringManager::FreeText(const char* text, size_t size) {
  char* block = const_cast<char*>(text);
  if (size > kASStringPoolText) {
    heap_->Free(block);
    return;
  }
  auto* b = reinterpret_cast<TextBlock*>(block);
  b->next = freeTexts_;
  freeTexts_ = b;
}

// Buffer texts drop one reference on their shared buffer and free it at zero. Constant texts are
// never freed, and all others go back through FreeText.
void ASStringManager::FreeNodeText(const ASStringNode& node) {
  if (node.hashFlags & ASStringNode::Flag_BufferText) {
    TextBuffer* buffer = BufferOf(node.text.chars);
    if (--buffer->refs == 0) heap_->Free(buffer);
    return;
  }
  if (!(node.hashFlags & ASStringNode::Flag_ConstText)) FreeText(node.text.chars, node.size);
}

// The node starts with no references, and callers take them. If the set refuses the entry, the
// node returns to the free list and the text stays the caller's to free.
ASStringNode* ASStringManager::AddNode(const char* text, size_t size, uint32_t key, uint32_t flags) {
  ASStringNode* node = TakeFreeNode();
  if (!node) return nullptr;
  *node = ASStringNode{{text}, this, nullptr, 0, flags, uint32_t(size), -1, -1, key, nullptr};
  if (!nodeSet_.Add(NodeKey{text, uint32_t(size), key}, node)) {
    node->text.chars = nullptr;
    node->lowerCase = freeNodes_;
    freeNodes_ = node;
    return nullptr;
  }
  return node;
}

// Takes ownership of a block of size bytes. The block is terminated, then either freed in favour
// of an equal node already interned or kept as the new node's text.
ASStringNode* ASStringManager::CreateFromBlock(char* block, size_t size, uint32_t key) {
  block[size] = 0;
  if (ASStringNode* found = Find(block, size, key)) {
    FreeText(block, size);
    return found;
  }
  ASStringNode* node = AddNode(block, size, key, 0);
  if (!node) {
    FreeText(block, size);
    return &emptyNode_;
  }
  return node;
}

ASStringNode* ASStringManager::CreateString(const char* text, size_t size) {
  // A null or empty text, like any failed allocation below, gives the inline empty node.
  if (!text || size == 0) return &emptyNode_;
  // Texts larger than a node can count are cut, not wrapped.
  if (size > UINT32_MAX - 1) size = UINT32_MAX - 1;
  const uint32_t key = KeyOf(text, size);
  // An equal text already interned is returned as it is, with no copy made.
  if (ASStringNode* found = Find(text, size, key)) return found;
  // Not there: the copy becomes the node's text at once, without hashing and looking it up again.
  char* block = AllocText(size);
  if (!block) return &emptyNode_;
  std::memcpy(block, text, size);
  block[size] = 0;
  ASStringNode* node = AddNode(block, size, key, 0);
  if (!node) {
    FreeText(block, size);
    return &emptyNode_;
  }
  return node;
}

ASStringNode* ASStringManager::CreateString(const char* text) {
  return CreateString(text, text ? std::strlen(text) : 0);
}

// Wide text is converted to UTF-8 by the kit's String first.
ASStringNode* ASStringManager::CreateStringFromWide(const char16_t* wide) {
  const String s(wide);
  return CreateString(s.ToCStr(), s.GetSize());
}

// The text is referenced where it lies, never copied or freed, so it must outlive its node.
ASStringNode* ASStringManager::CreateConstString(const char* text, size_t size, uint32_t extraFlags) {
  if (!text || size == 0) return &emptyNode_;
  return AddConstString(text, size, KeyOf(text, size), extraFlags);
}

// MeasureConst lets a constant from the program's image skip strlen and keying after its first
// use.
ASStringNode* ASStringManager::CreateConstString(const char* text) {
  if (!text) return &emptyNode_;
  size_t size = 0;
  uint32_t key = 0;
  MeasureConst(text, &size, &key);
  return size == 0 ? &emptyNode_ : AddConstString(text, size, key, 0);
}

ASStringNode* ASStringManager::AddConstString(const char* text, size_t size, uint32_t key, uint32_t extraFlags) {
  // Only these two flags pass from the caller. On a node already interned they are added, so a
  // copied text can become permanent while keeping its own storage.
  constexpr uint32_t kCallerFlags = ASStringNode::Flag_SingleByte | ASStringNode::Flag_Permanent;
  if (ASStringNode* found = Find(text, size, key)) {
    found->hashFlags |= extraFlags & kCallerFlags;
    return found;
  }
  ASStringNode* node = AddNode(text, size, key, ASStringNode::Flag_ConstText | (extraFlags & kCallerFlags));
  return node ? node : &emptyNode_;
}

ASStringNode* ASStringManager::CreateConcat(const char* a, size_t aSize, const char* b, size_t bSize) {
  // An empty side reduces to CreateString of the other side. Example: sizes 3 and 4 give a 7-byte
  // pooled block that CreateFromBlock keeps or frees.
  if (aSize == 0) return CreateString(b, bSize);
  if (bSize == 0) return CreateString(a, aSize);
  if (aSize > UINT32_MAX - 1 - bSize) return &emptyNode_;
  const size_t size = aSize + bSize;
  char* block = AllocText(size);
  if (!block) return &emptyNode_;
  std::memcpy(block, a, aSize);
  std::memcpy(block + aSize, b, bSize);
  return CreateFromBlock(block, size, KeyOf(block, size));
}

namespace {

// Whether a node's counted length stays right when `b` follows it: a character is cut at a byte
// that does not continue a sequence, so a piece starting with one counts on its own.
bool LengthAddsUp(const char* b, size_t bSize) {
  // Example: a b starting with a continuation byte may finish a character begun in the node, so
  // the two counts can't simply be added.
  return bSize == 0 || (static_cast<unsigned char>(b[0]) & 0xC0) != 0x80;
}

}  // namespace

// Appends b to left's text and interns the result. Longer results go into a TextBuffer whose bytes
// follow its header; the buffer is shared by a chain of nodes, each naming one prefix. The key
// continues left's key over b, so the prefix is never rehashed.
ASStringNode* ASStringManager::CreateAppended(ASStringNode* left, const char* b, size_t bSize) {
  const size_t aSize = left->size;
  if (bSize == 0) return left;
  // Short results take pool blocks as any text does.
  if (aSize == 0 || aSize + bSize <= kASStringPoolText) return CreateConcat(left->text.chars, aSize, b, bSize);
  if (bSize > UINT32_MAX - 1 || aSize > UINT32_MAX - 1 - bSize) return &emptyNode_;
  const size_t size = aSize + bSize;
  const uint32_t key = KeyOf(b, bSize, left->key);
  const char* text = left->text.chars;
  TextBuffer* buffer = nullptr;
  // In place needs left's text to be in a buffer and not taken, to be the buffer's newest text
  // (used equals its size) and to fit. Only bytes from aSize on are written, so every older prefix
  // keeps its bytes.
  const bool inPlace = (left->hashFlags & (ASStringNode::Flag_BufferText | ASStringNode::Flag_TextTaken)) ==
                           ASStringNode::Flag_BufferText &&
                       BufferOf(text)->used == aSize && BufferOf(text)->capacity >= size;
  char* chars = nullptr;
  if (inPlace) {
    buffer = BufferOf(text);
    chars = const_cast<char*>(text);
    // `b` may be this buffer's own bytes, all before aSize: the copy does not overlap.
    std::memcpy(chars + aSize, b, bSize);
    chars[size] = 0;
  } else {
    // Room for half as much again: repeated appends copy a geometric series.
    size_t capacity = size + size / 2 + 16;
    // When the padded capacity would pass the limit, the buffer is made exact.
    if (capacity > UINT32_MAX - 1) capacity = size;
    buffer = static_cast<TextBuffer*>(heap_->Alloc(sizeof(TextBuffer) + capacity + 1, size_t(8)));
    if (!buffer) return &emptyNode_;
    *buffer = TextBuffer{0, 0, uint32_t(capacity), 0};
    chars = reinterpret_cast<char*>(buffer + 1);
    std::memcpy(chars, text, aSize);
    std::memcpy(chars + aSize, b, bSize);
    chars[size] = 0;
  }
  // An equal text already interned wins. An in-place append puts back left's terminator, and a new
  // buffer is freed.
  if (ASStringNode* found = Find(chars, size, key)) {
    if (inPlace) {
      chars[aSize] = 0;
    } else {
      heap_->Free(buffer);
    }
    return found;
  }
  uint32_t flags = ASStringNode::Flag_BufferText;
  int32_t length = -1;
  // The count carries over only when left's count is known and b starts a character. Example: 20
  // single-byte characters plus 'é' give length 21 and size 22, so the result is not single-byte.
  if ((left->length >= 0 || left->IsSingleByte()) && LengthAddsUp(b, bSize)) {
    const size_t counted = size_t(left->IsSingleByte() ? aSize : size_t(left->length)) +
                           size_t(UTF8::GetLength(b, ptrdiff_t(bSize)));
    length = int32_t(counted);
    if (counted == size) flags |= ASStringNode::Flag_SingleByte;
  }
  ASStringNode* node = AddNode(chars, size, key, flags);
  if (!node) {
    if (inPlace) {
      chars[aSize] = 0;
    } else {
      heap_->Free(buffer);
    }
    return &emptyNode_;
  }
  node->length = length;
  // The new node holds a reference on the buffer, and used now marks it as the newest text, the
  // only one that can be extended in place.
  ++buffer->refs;
  buffer->used = uint32_t(size);
  return node;
}

// Moves an older node's text out of the shared buffer into its own terminated block; the newest
// node's text is answered where it is.
const char* ASStringManager::TakeBufferText(ASStringNode* node) {
  const char* old = node->text.chars;
  // The newest node's terminator is the buffer's; an older node's was overwritten.
  if (BufferOf(old)->used == node->size) return old;
  char* block = AllocText(node->size);
  // On allocation failure the caller gets an empty constant text and the node keeps its buffer
  // text.
  if (!block) return "";
  std::memcpy(block, old, node->size);
  block[node->size] = 0;
  // The set's entry holds the text's address: it moves with the text (same key, same bytes).
  const int64_t slot = nodeSet_.FindIndex(NodeKey{old, node->size, node->key});
  if (slot >= 0) nodeSet_.GetSlot(size_t(slot)).key.text = block;
  FreeNodeText(*node);
  node->hashFlags &= ~ASStringNode::Flag_BufferText;
  node->text.chars = block;
  // A cached character cursor moves by the same offset into the new block.
  if (node->cursor) node->cursor = block + (node->cursor - old);
  return block;
}

// Interns each builtin as a permanent constant, resolves its lower-case twin ahead of time and
// holds one reference in its slot until ReleaseBuiltins. An empty text gets the inline empty node.
void ASStringManager::InitBuiltins(ASStringNode** slots, const char* const* texts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    size_t size = 0;
    uint32_t key = 0;
    MeasureConst(texts[i], &size, &key);
    ASStringNode* node =
        size == 0 ? &emptyNode_ : AddConstString(texts[i], size, key, ASStringNode::Flag_Permanent);
    node->ResolveLowerCase();
    node->AddRef();
    slots[i] = node;
  }
}

void ASStringManager::ReleaseBuiltins(ASStringNode** slots, size_t count) {
  // Slots end null, so a second call releases nothing.
  for (size_t i = 0; i < count; ++i) {
    if (slots[i]) slots[i]->Release();
    slots[i] = nullptr;
  }
}

// Takes back a node whose count reached zero. It leaves the set, its text is freed, its fields are
// reset and it is pushed on the free list through lowerCase. The twin is saved first because
// lowerCase becomes the link, and it is released last, which may cascade.
void ASStringManager::ReleaseNode(ASStringNode* node) {
  if (node == &emptyNode_ || node == &nullNode_) return;  // inline nodes never go
  ASStringNode* twin = node->lowerCase;
  node->lowerCase = nullptr;
  nodeSet_.Remove(NodeKey{node->text.chars, node->size, node->key});
  FreeNodeText(*node);
  node->text.chars = nullptr;
  node->hashFlags = 0;
  node->length = -1;
  node->cursorIndex = -1;
  node->cursor = nullptr;
  node->lowerCase = freeNodes_;
  freeNodes_ = node;
  if (twin && twin != node) twin->Release();
}

// ---------------------------------------------------------------------------------------------

void ASString::AssignText(const char* text) { SetNode(GetManager()->CreateString(text)); }
// Swaps this string's node for the interned result; when the old node is its buffer's newest text,
// the buffer is extended in place.
void ASString::Append(const ASString& other) {
  SetNode(GetManager()->CreateAppended(node_, other.GetBytes(), other.GetSize()));
}
void ASString::AppendText(const char* text, size_t size) { SetNode(GetManager()->CreateAppended(node_, text, size)); }
void ASString::AppendChar(uint32_t ch) {
  char utf8[8];
  ptrdiff_t n = 0;
  UTF8::EncodeChar(utf8, sizeof utf8, &n, ch);
  // An ASCII character after single-byte text keeps the result single-byte. The flag is set here
  // because a short result goes through CreateConcat, which counts no characters.
  const bool singleByte = node_->IsSingleByte() && ch < 128;
  SetNode(GetManager()->CreateAppended(node_, utf8, size_t(n)));
  if (singleByte) node_->hashFlags |= ASStringNode::Flag_SingleByte;
}
// Like Append, but this string is left as it was.
ASString ASString::Concat(const ASString& other) const {
  return ASString(GetManager()->CreateAppended(node_, other.GetBytes(), other.GetSize()));
}
ASString ASString::ConcatText(const char* text, size_t size) const {
  return ASString(GetManager()->CreateAppended(node_, text, size));
}
void ASString::SetEmpty() { SetNode(GetManager()->GetEmptyNode()); }

namespace {

// The start of the character that ends at `at` (a character boundary after `text`), or null when
// the bytes before it do not decode forward to it (a cut sequence or stray continuation bytes):
// the caller then walks from the start. A byte that continues no sequence always starts one, so a
// character found this way is the one the forward walk finds.
const char* PreviousCharStart(const char* text, const char* at) {
  const char* p = at;
  // Steps back to the first byte that is not a continuation, stopping at the text's start or after
  // 6 bytes.
  for (int back = 0; p > text && back < 6; ++back) {
    --p;
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) break;
  }
  // Still on a continuation byte away from the start means no start was found within reach.
  if (p != text && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) return nullptr;
  const char* q = p;
  // Example: before the end of 'aé' the walk stops on the first byte of 'é', which decodes forward
  // to the end, so that byte is answered.
  UTF8::DecodeNextChar(&q, at);
  return q == at ? p : nullptr;
}

}  // namespace

// An indexed read in characters that answers 0 past the end. Single-byte text indexes bytes
// directly. Other text moves the node's cached cursor, which sits cursorIndex characters into the
// text.
uint32_t ASString::GetCharAt(uint32_t index) const {
  ASStringNode* n = node_;
  const char* text = n->text.chars;
  if (n->IsSingleByte()) return index < n->size ? static_cast<unsigned char>(text[index]) : 0;
  const char* end = text + n->size;
  // A read behind the cursor steps back from it when that is nearer than the start, so a walk
  // from the end decodes each character about twice, not the text's start each time.
  while (n->cursorIndex > 0 && int64_t(index) < n->cursorIndex && n->cursorIndex - int64_t(index) <= int64_t(index)) {
    const char* previous = PreviousCharStart(text, n->cursor);
    if (!previous) {
      // The bytes behind the cursor don't decode back cleanly, so the cursor is dropped and the
      // walk starts from the beginning.
      n->cursorIndex = -1;
      break;
    }
    n->cursor = previous;
    --n->cursorIndex;
  }
  if (n->cursorIndex < 0 || int64_t(index) < n->cursorIndex) {
    n->cursorIndex = 0;
    n->cursor = text;
  }
  while (uint32_t(n->cursorIndex) < index && n->cursor < end) {
    UTF8::DecodeNextChar(&n->cursor, end);
    ++n->cursorIndex;
  }
  // An index past the last character answers 0 and leaves the cursor at the end.
  if (n->cursor >= end) return 0;
  const char* p = n->cursor;
  // A copy is decoded, so the cursor stays on the character just read.
  return UTF8::DecodeNextChar(&p, end);
}

uint32_t ASString::GetNextChar(const char** cursor) const {
  // Single-byte text is read byte by byte, and the cursor holds still on a zero byte.
  if (node_->IsSingleByte()) {
    const unsigned char c = static_cast<unsigned char>(**cursor);
    if (c) ++*cursor;
    return c;
  }
  const char* end = node_->text.chars + node_->size;
  if (*cursor >= end) return 0;
  return UTF8::DecodeNextChar(cursor, end);
}

uint32_t ASString::GetCharAndPositionAfter(uint32_t index, size_t* positionAfter) const {
  const char* p = node_->text.chars;
  const char* end = p + node_->size;
  uint32_t ch = 0;
  // Decodes up to and including the indexed character. Past the end, it answers the last character
  // read (0 for empty text), with positionAfter at the text's size.
  for (uint32_t i = 0; i <= index && p < end; ++i) ch = UTF8::DecodeNextChar(&p, end);
  if (positionAfter) *positionAfter = size_t(p - node_->text.chars);
  return ch;
}

// Character indices [start, end) become byte offsets; a negative offset from GetByteIndex is read
// as the text's end.
ASString ASString::Substring(uint32_t start, uint32_t end) const {
  if (start >= end) return ASString(GetManager()->GetEmptyNode());
  const ptrdiff_t from = UTF8::GetByteIndex(start, GetBytes(), GetSize());
  const ptrdiff_t to = UTF8::GetByteIndex(end, GetBytes(), GetSize());
  const ptrdiff_t a = from < 0 ? GetSize() : from;
  const ptrdiff_t b = to < 0 ? GetSize() : to;
  if (b <= a) return ASString(GetManager()->GetEmptyNode());
  return ASString(GetManager()->CreateString(GetBytes() + a, size_t(b - a)));
}

ASString ASString::ToUpper() const {
  const String upper = String(GetBytes(), GetSize()).ToUpper();
  return ASString(GetManager()->CreateString(upper.ToCStr(), upper.GetSize()));
}

// Goes through the node's cached twin, so lowering the same text again costs nothing more.
ASString ASString::ToLower() const { return ASString(node_->ResolveLowerCase()); }

ASString ASString::TrimWhitespace() const {
  const StringSpan trimmed = StringSpan(GetBytes(), GetSize()).TrimWhitespace();
  // Nothing trimmed answers the same node.
  if (trimmed.size == GetSize()) return *this;
  return ASString(GetManager()->CreateString(trimmed.text, trimmed.size));
}

// Bytewise order, with the shorter text first on a shared prefix: 'ab' < 'abc' < 'b'.
bool ASString::operator<(const ASString& other) const {
  if (node_ == other.node_) return false;
  const uint32_t common = GetSize() < other.GetSize() ? GetSize() : other.GetSize();
  const int c = std::memcmp(GetBytes(), other.GetBytes(), common);
  return c != 0 ? c < 0 : GetSize() < other.GetSize();
}

namespace {

// UTF-8 to wide text, in `local` when it fits, else on the heap.
class ASStringWideText {
 public:
  // Up to 249 characters plus the terminator fit the 256-entry local array, and 250 or more take a
  // heap block of count + 1. A refused allocation leaves the empty wide text.
  ASStringWideText(const char* text, size_t size, bool lower) {
    const size_t count = size_t(UTF8::GetLength(text, ptrdiff_t(size)));
    wchar_t* out = local_;
    if (count >= 250) {
      heap_ = static_cast<wchar_t*>(GlobalHeap->Alloc((count + 1) * sizeof(wchar_t), size_t(8)));
      out = heap_;
    }
    if (!out) return;
    const char* p = text;
    const char* end = text + size;
    size_t i = 0;
    while (p < end && i < count) {
      const uint32_t ch = UTF8::DecodeNextChar(&p, end);
      out[i++] = lower ? wchar_t(std::towlower(wint_t(ch))) : wchar_t(ch);
    }
    out[i] = 0;
    text_ = out;
  }
  ~ASStringWideText() {
    if (heap_) GlobalHeap->Free(heap_);
  }
  const wchar_t* Get() const { return text_; }

 private:
  wchar_t local_[256];
  wchar_t* heap_ = nullptr;
  const wchar_t* text_ = L"";
};

}  // namespace

// A negative size means other is terminated, and a null other compares as empty. The result is
// wcscoll's, under the current locale.
int ASString::LocaleCompare(const char* other, ptrdiff_t size, bool caseSensitive) const {
  const size_t otherSize = size < 0 ? (other ? std::strlen(other) : 0) : size_t(size);
  // The wide C runtime has no case-blind collation: both sides are lowered first.
  const ASStringWideText a(GetBytes(), GetSize(), !caseSensitive);
  const ASStringWideText b(other ? other : "", otherSize, !caseSensitive);
  return std::wcscoll(a.Get(), b.Get());
}

}  // namespace Calyxa
