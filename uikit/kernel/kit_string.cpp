/*
 * Implements String, a word holding a pointer to a shared, reference-counted StringNode of UTF-8
 * bytes with a terminator, with a tag ORed into its low bits that picks the heap new nodes come
 * from. Changes build a fresh node, or take the shared null node, and install it through SetNode,
 * which releases the old node afterwards. Empty results share one static null node that is never
 * freed. A single-byte flag cached on the node lets length, indexing and substrings skip UTF-8
 * scanning. Path helpers treat '/' and '\\' both as separators.
 */
#include "uikit/kernel/kit_string.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace Calyxa {

namespace {

// Starts flagged single-byte with size 0 and a count of 1, so its data is an empty terminated
// string; Release never frees it.
alignas(8) StringNode gNullNode = {StringNode::kSingleByte, 1, {0, 0, 0, 0}};

// Bytes before data; each allocation adds size plus one for the terminator.
constexpr size_t kNodeHeader = offsetof(StringNode, data);

// A node of `size` bytes with its count at 1 and its terminator written, or null.
StringNode* AllocNode(MemoryHeap* heap, size_t size) {
  // The cap keeps the top two bits of any size zero.
  if (!heap || size > (size_t(-1) >> 2)) return nullptr;
  AllocInfo info;
  auto* node = static_cast<StringNode*>(heap->Alloc(kNodeHeader + size + 1, &info));
  if (!node) return nullptr;
  // A new node starts unflagged; GetLength sets the flag later if every byte is one character.
  node->sizeAndFlag = size;
  node->refCount = 1;
  node->Bytes()[size] = 0;
  return node;
}

StringNode* NodeFromText(MemoryHeap* heap, const char* text, size_t size) {
  // Both empty text and a failed allocation give the null node with a new reference, so callers
  // never get null.
  if (size == 0) {
    gNullNode.AddRef();
    return &gNullNode;
  }
  StringNode* node = AllocNode(heap, size);
  if (!node) {
    gNullNode.AddRef();
    return &gNullNode;
  }
  std::memcpy(node->Bytes(), text, size);
  return node;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Offset of the last separator, or -1.
ptrdiff_t LastSeparator(const char* text, size_t size) {
  for (size_t i = size; i > 0; --i) {
    if (IsSeparator(text[i - 1])) return ptrdiff_t(i - 1);
  }
  return -1;
}

// Offset of the extension's dot, or -1.
ptrdiff_t ExtensionDot(const char* text, size_t size) {
  const ptrdiff_t separator = LastSeparator(text, size);
  // A dot is searched for only after the last separator, so "a.d/b" has no extension; with no
  // separator the loop runs down to 0.
  for (size_t i = size; i > size_t(separator + 1); --i) {
    if (text[i - 1] == '.') return ptrdiff_t(i - 1);
  }
  return -1;
}

// Length of the protocol part including "://", or 0.
size_t ProtocolLength(const char* text, size_t size) {
  // The first "://" found ends the protocol.
  for (size_t i = 0; i + 2 < size; ++i) {
    if (text[i] == ':' && text[i + 1] == '/' && text[i + 2] == '/') return i + 3;
  }
  return 0;
}

}  // namespace

bool StringNode::IsSingleByte() const {
  // atomic_ref because const readers such as GetLength may set the flag on a shared node; the bit
  // is only ever set, so relaxed order suffices.
  return (std::atomic_ref<uint64_t>(const_cast<uint64_t&>(sizeAndFlag)).load(std::memory_order_relaxed) & kSingleByte) != 0;
}

void StringNode::SetSingleByte() {
  std::atomic_ref<uint64_t>(sizeAndFlag).fetch_or(kSingleByte, std::memory_order_relaxed);
}

void StringNode::AddRef() { AtomicExchangeAdd(&refCount, 1); }

void StringNode::Release() {
  // AtomicExchangeAdd returns the old count, so 1 means this was the last reference.
  if (AtomicExchangeAdd(&refCount, -1) == 1 && this != &gNullNode) GlobalHeap->Free(this);
}

String::String() : word_(reinterpret_cast<uintptr_t>(&gNullNode)) { gNullNode.AddRef(); }

// The tag shares the pointer word, so nodes need aligned addresses; gNullNode is alignas(8).
String::String(HeapTag tag) : word_(reinterpret_cast<uintptr_t>(&gNullNode) | tag) { gNullNode.AddRef(); }

String::String(const char* text) : String() { AssignText(text); }

String::String(const char* text, size_t size) : String() { AssignText(text, size); }

String::String(const char16_t* wide) : String() { AssignWide(wide); }

String::String(const char* a, const char* b, const char* c) : String() {
  const size_t sa = a ? std::strlen(a) : 0, sb = b ? std::strlen(b) : 0, sc = c ? std::strlen(c) : 0;
  StringNode* node = AllocNode(GlobalHeap, sa + sb + sc);
  // An empty total or a failed allocation leaves the default null node; a zero-size node that was
  // allocated is freed first.
  if (!node || sa + sb + sc == 0) {
    if (node) GlobalHeap->Free(node);
    return;
  }
  if (sa) std::memcpy(node->Bytes(), a, sa);
  if (sb) std::memcpy(node->Bytes() + sa, b, sb);
  if (sc) std::memcpy(node->Bytes() + sa + sb, c, sc);
  SetNode(node);
}

String::String(const StringBuffer& buffer) : String() { AssignText(buffer.ToCStr(), buffer.GetSize()); }

String::String(const String& other) : String() { Assign(other); }

String::~String() { Node()->Release(); }

String& String::operator=(const StringBuffer& buffer) {
  AssignText(buffer.ToCStr(), buffer.GetSize());
  return *this;
}

MemoryHeap* String::GetHeap() const {
  switch (Tag()) {
    case Tag_Owner: {
      // Owner-tagged strings use the heap that holds the String object itself, else the global
      // heap.
      MemoryHeap* heap = GlobalHeap ? GlobalHeap->GetHeapOf(this) : nullptr;
      return heap ? heap : GlobalHeap;
    }
    // The cast holds because only HeapString constructors set Tag_Dynamic.
    case Tag_Dynamic: return static_cast<const HeapString*>(this)->heap_;
    default: return GlobalHeap;
  }
}

void String::SetNode(StringNode* node) {
  StringNode* old = Node();
  // The new node is installed before the old one is released, so text taken from this string's own
  // buffer is copied before it can be freed.
  word_ = reinterpret_cast<uintptr_t>(node) | Tag();
  old->Release();
}

void String::CopyFrom(const String& other) {
  StringNode* source = other.Node();
  // On the same heap the node is shared; otherwise the bytes are copied to this string's heap.
  if (source == &gNullNode || other.GetHeap() == GetHeap()) {
    source->AddRef();
    SetNode(source);
    return;
  }
  StringNode* node = NodeFromText(GetHeap(), source->data, source->GetSize());
  // The flag is carried over only to a freshly made node.
  if (node != &gNullNode && source->IsSingleByte()) node->SetSingleByte();
  SetNode(node);
}

void String::Assign(const String& other) {
  if (this != &other) CopyFrom(other);
}

void String::AssignText(const char* text) { AssignText(text, text ? std::strlen(text) : 0); }

void String::AssignText(const char* text, size_t size) { SetNode(NodeFromText(GetHeap(), text, text ? size : 0)); }

void String::AssignWide(const char16_t* wide) {
  if (!wide) {
    Clear();
    return;
  }
  const size_t size = size_t(UTF8::GetWideEncodedLength(wide));
  // A zero-length encoding ends in Clear, giving the null node.
  StringNode* node = size ? AllocNode(GetHeap(), size) : nullptr;
  if (!node) {
    Clear();
    return;
  }
  UTF8::EncodeWide(node->Bytes(), ptrdiff_t(size), wide);
  SetNode(node);
}

void String::AssignWriter(size_t size, StringWriter& writer) {
  StringNode* node = AllocNode(GetHeap(), size);
  if (!node) {
    Clear();
    return;
  }
  // The writer fills exactly size bytes; the terminator is written again afterwards.
  writer.Write(node->Bytes(), size);
  node->Bytes()[size] = 0;
  SetNode(node);
}

void String::AppendString(const String& other) {
  const size_t a = GetSize(), b = other.GetSize();
  // Appending nothing leaves the node untouched, even when shared.
  if (b == 0) return;
  StringNode* node = AllocNode(GetHeap(), a + b);
  // A failed allocation leaves the string unchanged.
  if (!node) return;
  std::memcpy(node->Bytes(), ToCStr(), a);
  std::memcpy(node->Bytes() + a, other.ToCStr(), b);
  // Flagged only when both parts are known single-byte; otherwise GetLength decides later.
  if (Node()->IsSingleByte() && other.Node()->IsSingleByte()) node->SetSingleByte();
  SetNode(node);
}

void String::AppendText(const char* text, ptrdiff_t size) {
  if (!text) return;
  // A negative size means text is NUL-terminated.
  const size_t b = size < 0 ? std::strlen(text) : size_t(size);
  if (b == 0) return;
  const size_t a = GetSize();
  StringNode* node = AllocNode(GetHeap(), a + b);
  if (!node) return;
  std::memcpy(node->Bytes(), ToCStr(), a);
  std::memcpy(node->Bytes() + a, text, b);
  SetNode(node);
}

void String::AppendWide(const char16_t* wide) {
  if (!wide) return;
  const size_t b = size_t(UTF8::GetWideEncodedLength(wide));
  if (b == 0) return;
  const size_t a = GetSize();
  StringNode* node = AllocNode(GetHeap(), a + b);
  if (!node) return;
  std::memcpy(node->Bytes(), ToCStr(), a);
  UTF8::EncodeWide(node->Bytes() + a, ptrdiff_t(b), wide);
  SetNode(node);
}

void String::AppendChar(uint32_t ch) {
  // EncodeChar is given 6 bytes; size receives the count it wrote.
  char bytes[7];
  ptrdiff_t size = 0;
  UTF8::EncodeChar(bytes, 6, &size, ch);
  AppendText(bytes, size);
}

String String::Concat(const String& other) const {
  String result;
  result.AssignText(ToCStr(), GetSize());
  result.AppendString(other);
  // result was filled by AssignText, which leaves it unflagged, so AppendString never flags it;
  // the flag is set here instead, skipping the null node, which is already flagged.
  if (Node()->IsSingleByte() && other.Node()->IsSingleByte() && result.Node() != &gNullNode) {
    result.Node()->SetSingleByte();
  }
  return result;
}

String String::ConcatText(const char* text, ptrdiff_t size) const {
  String result;
  result.AssignText(ToCStr(), GetSize());
  result.AppendText(text, size);
  return result;
}

void String::Clear() {
  gNullNode.AddRef();
  SetNode(&gNullNode);
}

size_t String::GetLength() const {
  StringNode* node = Node();
  if (node->IsSingleByte()) return node->GetSize();
  const size_t length = size_t(UTF8::GetLength(node->Bytes(), ptrdiff_t(node->GetSize())));
  // "hello" is 5 bytes and 5 characters, so it is flagged and later calls return the size
  // directly; "héllo" is 6 bytes and 5 characters and stays unflagged.
  if (length == node->GetSize()) node->SetSingleByte();
  return length;
}

uint32_t String::GetCharAt(size_t index) const {
  StringNode* node = Node();
  if (node->IsSingleByte()) {
    // An index past the end gives 0.
    if (index >= node->GetSize()) return 0;
    const char* p = node->Bytes() + index;
    return UTF8::DecodeNextChar(&p, node->Bytes() + node->GetSize());
  }
  return UTF8::GetCharAt(ptrdiff_t(index), node->Bytes(), ptrdiff_t(node->GetSize()));
}

String String::Substring(size_t start, size_t end) const {
  const size_t length = GetLength();
  // start and end are character indices, with end clamped: "abcdef".Substring(2, 10) gives "cdef".
  if (start >= length || start >= end) return String();
  if (end > length) end = length;
  StringNode* node = Node();
  // In a single-byte string a character index is a byte index.
  if (node->IsSingleByte()) return String(node->Bytes() + start, end - start);
  const ptrdiff_t size = ptrdiff_t(node->GetSize());
  const ptrdiff_t from = UTF8::GetByteIndex(ptrdiff_t(start), node->Bytes(), size);
  const ptrdiff_t to = UTF8::GetByteIndex(ptrdiff_t(end), node->Bytes(), size);
  return String(node->Bytes() + from, size_t(to - from));
}

namespace {

String MapCase(const String& source, char16_t (*map)(uint32_t)) {
  String result;
  char buffer[512];
  ptrdiff_t used = 0;
  const char* p = source.ToCStr();
  const char* end = p + source.GetSize();
  while (p < end) {
    uint32_t ch = UTF8::DecodeNextChar(&p, end);
    // Only characters up to 0xFFFF go through map, which returns char16_t.
    if (ch <= 0xFFFF) ch = map(ch);
    UTF8::EncodeChar(buffer, sizeof(buffer), &used, ch);
    // Flushing at 504 keeps at least 8 of the 512 bytes free for the next encoded character.
    if (used >= 504) {
      result.AppendText(buffer, used);
      used = 0;
    }
  }
  if (used) result.AppendText(buffer, used);
  return result;
}

}  // namespace

String String::ToLower() const { return MapCase(*this, ToLowerChar); }

String String::ToUpper() const { return MapCase(*this, ToUpperChar); }

uint64_t String::BernsteinHash(const void* data, size_t size, uint64_t seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Hashes bytes from last to first as h = h * 33 ^ byte: "ab" with seed 0 gives 98, then 98 * 33
  // ^ 97 = 3267.
  uint64_t h = seed;
  while (size > 0) h = (h * 33) ^ bytes[--size];
  return h;
}

uint64_t String::BernsteinHashNoCase(const void* data, size_t size, uint64_t seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // ASCII letters are folded, so "AB" and "ab" hash alike.
  uint64_t h = seed;
  while (size > 0) h = (h * 33) ^ static_cast<unsigned char>(FoldAscii(char(bytes[--size])));
  return h;
}

int String::CompareNoCase(const char* a, const char* b) {
  for (;;) {
    const int ca = static_cast<unsigned char>(FoldAscii(*a++));
    const int cb = static_cast<unsigned char>(FoldAscii(*b++));
    // Stops at the first difference or at a terminator both strings share.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int String::CompareNoCaseN(const char* counted, size_t size, const char* text) {
  size_t i = 0;
  for (; i < size && text[i]; ++i) {
    const int ca = static_cast<unsigned char>(FoldAscii(counted[i]));
    const int cb = static_cast<unsigned char>(FoldAscii(text[i]));
    if (ca != cb) return ca - cb;
  }
  // When all compared bytes match, the result is size minus the text's length: "ab" against "abc"
  // gives -1.
  return int(ptrdiff_t(size) - ptrdiff_t(i + std::strlen(text + i)));
}

String String::GetPath() const {
  const ptrdiff_t separator = LastSeparator(ToCStr(), GetSize());
  // Keeps the trailing separator: "a/b.txt" gives "a/".
  return separator < 0 ? String() : String(ToCStr(), size_t(separator + 1));
}

String String::GetExtension() const {
  const ptrdiff_t dot = ExtensionDot(ToCStr(), GetSize());
  // "a/b.txt" gives ".txt".
  return dot < 0 ? String() : String(ToCStr() + dot, GetSize() - size_t(dot));
}

bool String::HasExtension(const char* text) { return text && ExtensionDot(text, std::strlen(text)) >= 0; }

bool String::StripFileName() {
  const ptrdiff_t separator = LastSeparator(ToCStr(), GetSize());
  if (separator < 0) return false;
  AssignText(ToCStr(), size_t(separator + 1));
  return true;
}

void String::StripExtension() {
  const ptrdiff_t dot = ExtensionDot(ToCStr(), GetSize());
  if (dot >= 0) AssignText(ToCStr(), size_t(dot));
}

String String::GetProtocol() const {
  const size_t length = ProtocolLength(ToCStr(), GetSize());
  // No protocol gives the empty string.
  return String(ToCStr(), length);
}

bool String::HasProtocol() const {
  const size_t length = ProtocolLength(ToCStr(), GetSize());
  const char* text = ToCStr();
  return (length == 7 && (std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "file://", 7) == 0)) ||
         (length == 8 && std::strncmp(text, "https://", 8) == 0);
}

bool String::HasAbsolutePath(const char* text) {
  // Null, empty or separator-led text counts as absolute; otherwise it is absolute only when ':'
  // plus a separator comes before any other separator: "c:/x" yes, "dir/c:/x" no.
  if (!text || !*text || IsSeparator(*text)) return true;
  for (const char* p = text; *p; ++p) {
    if (IsSeparator(*p)) return false;
    if (*p == ':' && IsSeparator(p[1])) return true;
  }
  return false;
}

const char* String::GetFileName(const char* text) {
  const char* name = text;
  for (const char* p = text; *p; ++p) {
    // Returns a pointer into text just past the last separator, or text itself when there is none.
    if (IsSeparator(*p)) name = p + 1;
  }
  return name;
}

bool String::operator==(const String& other) const {
  // A shared node is equal without comparing bytes.
  return Node() == other.Node() ||
         (GetSize() == other.GetSize() && std::memcmp(ToCStr(), other.ToCStr(), GetSize()) == 0);
}

HeapString::HeapString(MemoryHeap* heap) : String(Tag_Dynamic), heap_(heap) {}

HeapString::HeapString(const String& source, MemoryHeap* heap) : String(Tag_Dynamic), heap_(heap) {
  // With no heap given, the source's heap is used, so Assign shares the node instead of copying.
  if (!heap_) heap_ = source.GetHeap();
  Assign(source);
}

HeapString::HeapString(const HeapString& other) : String(Tag_Dynamic), heap_(other.heap_) { Assign(other); }

OwnerHeapString::OwnerHeapString() : String(Tag_Owner) {}

OwnerHeapString::OwnerHeapString(const char* text) : String(Tag_Owner) { AssignText(text); }

OwnerHeapString::OwnerHeapString(const String& source) : String(Tag_Owner) { Assign(source); }

OwnerHeapString::OwnerHeapString(const OwnerHeapString& other) : String(Tag_Owner) { Assign(other); }

}  // namespace Calyxa
