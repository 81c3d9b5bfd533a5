#pragma once
// The ActionScript virtual machine's strings: every text is an interned node owned by the
// movie's ASStringManager, so equal texts share one node and equality is pointer equality. The
// node caches its hash, character count, a decoding cursor and its lower-case twin. Nodes and
// texts of up to 15 bytes come from page pools. Counts are plain: a manager and its strings
// belong to the one thread that plays the movie.
//
// Appending must not copy the whole text each time (a script's `s += x` in a loop, haxe's
// StringBuf): a longer text made by concatenation lives in a growable buffer, and appending to the
// buffer's newest node writes the piece after it and makes the longer node over the same bytes.
// The shorter node keeps its bytes, only its terminator is overwritten; reading its `text` as a C
// string then gives it a copy of its own, and a node whose text was read is never extended in
// place (a caller may hold the pointer). The set that interns nodes is keyed by a hash that runs
// front to back, so a longer node's key follows from the shorter one's and the piece; the hash
// that callers see (a case-blind Bernstein hash, which orders dynamic properties) is worked out
// on first use.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class ASStringManager;
class LogState;
class MemoryHeap;

// A node's text: reads as the zero-terminated `const char*`, giving a node that shares a growing
// buffer a terminated text first (see above). `chars` is the pointer as it is, for code that
// reads at most `size` bytes and holds no pointer past a call into scripts.
struct ASStringText {
  const char* chars;
  operator const char*() const;
};

struct ASStringNode {
  enum Flags : uint32_t {
    HashMask = 0x00FFFFFF,
    Flag_Hashed = 0x01000000,      // the low bits hold the hash
    Flag_BufferText = 0x02000000,  // the text is in a growable buffer shared with longer nodes
    Flag_TextTaken = 0x04000000,   // the text was read as a C string: never extended in place
    Flag_SingleByte = 0x08000000,
    Flag_ConstText = 0x40000000,
    Flag_Permanent = 0x80000000,
  };

  ASStringText text;  // first: the text finds its node at its own address
  ASStringManager* manager;
  ASStringNode* lowerCase;  // also the free-list link
  uint32_t refCount;
  mutable uint32_t hashFlags;
  uint32_t size;
  int32_t length;       // -1 until counted
  int32_t cursorIndex;  // -1 when unset
  uint32_t key;         // the interning set's hash of the text
  const char* cursor;

  uint32_t GetHash() const {
    if (!(hashFlags & Flag_Hashed)) ComputeHash();
    return hashFlags & HashMask;
  }
  bool IsSingleByte() const { return hashFlags & Flag_SingleByte; }
  void AddRef() { ++refCount; }
  void Release();
  uint32_t GetLength();
  // The lower-case twin, resolved on first use.
  ASStringNode* ResolveLowerCase();
  // The text of a node in a growable buffer, terminated: the buffer's own when the node is its
  // newest, else a copy the node keeps from then on.
  const char* TakeText();

 private:
  void ComputeHash() const;
};

inline ASStringText::operator const char*() const {
  // `text` is the node's first member, so the text's address is the node's.
  const auto* node = reinterpret_cast<const ASStringNode*>(this);
  if (node->hashFlags & ASStringNode::Flag_BufferText) return const_cast<ASStringNode*>(node)->TakeText();
  return chars;
}

class ASString {
 public:
  explicit ASString(ASStringNode* node) : node_(node) { node_->AddRef(); }
  ASString(const ASString& other) : node_(other.node_) { node_->AddRef(); }
  ~ASString() { node_->Release(); }
  ASString& operator=(const ASString& other) {
    SetNode(other.node_);
    return *this;
  }

  ASStringNode* GetNode() const { return node_; }
  ASStringManager* GetManager() const { return node_->manager; }
  const char* ToCStr() const { return node_->text; }
  // The text's bytes, not necessarily terminated: at most GetSize() may be read.
  const char* GetBytes() const { return node_->text.chars; }
  uint32_t GetSize() const { return node_->size; }
  uint32_t GetHash() const { return node_->GetHash(); }
  bool IsEmpty() const { return node_->size == 0; }
  uint32_t GetLength() const { return node_->GetLength(); }

  void AssignText(const char* text);
  void Append(const ASString& other);
  void AppendText(const char* text, size_t size);
  void AppendChar(uint32_t ch);
  ASString Concat(const ASString& other) const;
  ASString ConcatText(const char* text, size_t size) const;
  void SetEmpty();

  // Character at a character index; sequential access decodes each character once.
  uint32_t GetCharAt(uint32_t index) const;
  // The character at a byte cursor, advancing it (not past the terminator).
  uint32_t GetNextChar(const char** cursor) const;
  // Decodes from the start up to character `index` (or the end): the last character decoded and
  // the byte position after it.
  uint32_t GetCharAndPositionAfter(uint32_t index, size_t* positionAfter) const;

  // Characters [start, end), 0 <= start <= end <= length.
  ASString Substring(uint32_t start, uint32_t end) const;
  ASString ToUpper() const;
  ASString ToLower() const;
  ASString TrimWhitespace() const;

  bool operator==(const ASString& other) const { return node_ == other.node_; }
  bool operator!=(const ASString& other) const { return node_ != other.node_; }
  // Bytewise; a prefix is less than the longer string.
  bool operator<(const ASString& other) const;
  // Locale collation with the C runtime; `size` -1 means zero-terminated.
  int LocaleCompare(const char* other, ptrdiff_t size, bool caseSensitive) const;

 private:
  void SetNode(ASStringNode* node) {
    node->AddRef();
    node_->Release();
    node_ = node;
  }
  ASStringNode* node_;
};

class ASStringManager : public RefCountBase {
 public:
  explicit ASStringManager(MemoryHeap* heap);

  // Results carry no reference: the ASString that stores one adds it. On memory shortage the
  // empty node.
  ASStringNode* CreateString(const char* text, size_t size);
  ASStringNode* CreateString(const char* text);
  ASStringNode* CreateStringFromWide(const char16_t* wide);
  // The caller's text stays the node's text (not copied); it must outlive the manager.
  ASStringNode* CreateConstString(const char* text, size_t size, uint32_t extraFlags = 0);
  // The same for a zero-terminated text. A text among the program's own constants (the names
  // of native tables, literals) is measured once per process, not once per manager.
  ASStringNode* CreateConstString(const char* text);
  ASStringNode* CreateConcat(const char* a, size_t aSize, const char* b, size_t bSize);
  // `left`'s text followed by `b`: in place when `left` is its buffer's newest node and room is
  // left (see above), else in a new buffer with room to grow. `b` may be `left`'s own text.
  ASStringNode* CreateAppended(ASStringNode* left, const char* b, size_t bSize);

  // Built-in names: each slot gets a permanent node with its lower-case twin and one reference.
  void InitBuiltins(ASStringNode** slots, const char* const* texts, size_t count);
  static void ReleaseBuiltins(ASStringNode** slots, size_t count);

  ASStringNode* GetEmptyNode() { return &emptyNode_; }
  ASStringNode* GetNullNode() { return &nullNode_; }
  MemoryHeap* GetHeap() const { return heap_; }
  size_t GetNodeCount() const { return nodeSet_.GetSize(); }

  // Where the leak report at the end of the movie goes; keeps a reference. Null: nowhere.
  void SetLogState(LogState* log);
  void SetMovieName(const String& name) { movieName_ = name; }

  // Called by ASStringNode::Release at count zero.
  void ReleaseNode(ASStringNode* node);
  // Called by ASStringNode::TakeText for a node in a growable buffer.
  const char* TakeBufferText(ASStringNode* node);

 protected:
  ~ASStringManager() override;

 private:
  struct NodeKey {
    const char* text;
    uint32_t size;
    uint32_t key;
  };
  struct NodeKeyHash {
    uint64_t operator()(const NodeKey& k) const { return k.key; }
  };
  struct NodeKeyEqual {
    bool operator()(const NodeKey& a, const NodeKey& b) const;
  };
  struct NodePage;
  struct TextPage;

  // A growable text: the header sits before the text, which `used` bytes and a terminator fill.
  struct TextBuffer {
    uint32_t refs;  // nodes over the text
    uint32_t used;
    uint32_t capacity;  // bytes of text, the terminator not counted
    uint32_t unused;
  };

 public:
  // The case-blind Bernstein hash, masked to HashMask.
  static uint32_t HashOf(const char* text, size_t size);
  // The interning set's hash, continued over `size` more bytes from `key` (KeyOf of "" is
  // kKeySeed): a text's key follows from a prefix's key and the rest.
  static constexpr uint32_t kKeySeed = 2166136261u;
  static uint32_t KeyOf(const char* text, size_t size, uint32_t key = kKeySeed);

 private:
  // Size and key of a zero-terminated constant text (see CreateConstString).
  static void MeasureConst(const char* text, size_t* size, uint32_t* key);
  static TextBuffer* BufferOf(const char* text) { return reinterpret_cast<TextBuffer*>(const_cast<char*>(text)) - 1; }
  ASStringNode* AddConstString(const char* text, size_t size, uint32_t key, uint32_t extraFlags);
  ASStringNode* Find(const char* text, size_t size, uint32_t key);
  ASStringNode* TakeFreeNode();
  char* AllocText(size_t size);
  void FreeText(const char* text, size_t size);
  // The text of a released or detached node goes back: its block, or its buffer's reference.
  void FreeNodeText(const ASStringNode& node);
  // A node over a text block already filled; the block is given back when the text exists.
  ASStringNode* CreateFromBlock(char* block, size_t size, uint32_t key);
  ASStringNode* AddNode(const char* text, size_t size, uint32_t key, uint32_t flags);

  MemoryHeap* heap_;
  HashTable<NodeKey, ASStringNode*, NodeKeyHash, NodeKeyEqual> nodeSet_;
  ASStringNode* freeNodes_ = nullptr;
  NodePage* nodePages_ = nullptr;
  struct TextBlock {
    TextBlock* next;
  };
  TextBlock* freeTexts_ = nullptr;
  TextPage* textPages_ = nullptr;
  ASStringNode emptyNode_;
  ASStringNode nullNode_;
  LogState* log_ = nullptr;
  OwnerHeapString movieName_;
};

}  // namespace Calyxa
