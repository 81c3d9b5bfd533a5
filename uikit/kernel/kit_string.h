#pragma once
// The kit's immutable, shared UTF-8 string: one word pointing to a counted node, with the
// node's heap told by the word's two low bits (0: the global heap; 1: the heap that owns the
// string object; 2: a heap stored right after the word). Strings share a node only when they
// live on the same heap, so destroying a heap never strands a node another heap's string uses.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;
class StringBuffer;

struct StringNode {
  static constexpr uint64_t kSingleByte = uint64_t(1) << 63;

  uint64_t sizeAndFlag;
  int32_t refCount;
  char data[4];  // size + 1 bytes in fact

  // The bytes, which run past the declared array: addressed from the node, never by an index
  // into `data`.
  char* Bytes() { return reinterpret_cast<char*>(this) + offsetof(StringNode, data); }
  size_t GetSize() const { return size_t(sizeAndFlag & ~kSingleByte); }
  bool IsSingleByte() const;
  void SetSingleByte();
  void AddRef();
  void Release();
};

// Fills a node's bytes for String::AssignWriter.
class StringWriter {
 public:
  virtual void Write(char* out, size_t size) = 0;

 protected:
  ~StringWriter() = default;
};

class String {
 public:
  String();
  String(const char* text);
  String(const char* text, size_t size);
  String(const char16_t* wide);
  String(const char* a, const char* b, const char* c);
  String(const StringBuffer& buffer);
  String(const String& other);
  ~String();

  String& operator=(const String& other) { Assign(other); return *this; }
  String& operator=(const char* text) { AssignText(text); return *this; }
  String& operator=(const char16_t* wide) { AssignWide(wide); return *this; }
  String& operator=(const StringBuffer& buffer);

  void Assign(const String& other);
  void AssignText(const char* text);
  void AssignText(const char* text, size_t size);
  void AssignWide(const char16_t* wide);
  void AssignWriter(size_t size, StringWriter& writer);
  void AppendString(const String& other);
  // size -1: up to the terminating zero. A null text or size 0 does nothing.
  void AppendText(const char* text, ptrdiff_t size = -1);
  void AppendWide(const char16_t* wide);
  void AppendChar(uint32_t ch);
  String Concat(const String& other) const;
  String ConcatText(const char* text, ptrdiff_t size = -1) const;
  void Clear();

  const char* ToCStr() const { return Node()->data; }
  size_t GetSize() const { return Node()->GetSize(); }
  bool IsEmpty() const { return GetSize() == 0; }
  // Characters; counts once and remembers when every character is one byte.
  size_t GetLength() const;
  uint32_t GetCharAt(size_t index) const;
  // Characters from start to end (exclusive, limited to the length); empty when start is not
  // below both the length and end.
  String Substring(size_t start, size_t end) const;
  String ToLower() const;
  String ToUpper() const;

  static uint64_t BernsteinHash(const void* data, size_t size, uint64_t seed = 5381);
  static uint64_t BernsteinHashNoCase(const void* data, size_t size, uint64_t seed = 5381);
  static int CompareNoCase(const char* a, const char* b);
  static int CompareNoCaseN(const char* counted, size_t size, const char* text);

  // Paths and URLs; both '/' and '\\' separate.
  String GetPath() const;
  String GetExtension() const;
  bool HasExtension() const { return HasExtension(ToCStr()); }
  static bool HasExtension(const char* text);
  void StripExtension();
  // Cuts the string after its last separator; false, with the string unchanged, when it has none.
  bool StripFileName();
  String GetProtocol() const;
  bool HasProtocol() const;
  static bool HasAbsolutePath(const char* text);
  static const char* GetFileName(const char* text);

  bool operator==(const String& other) const;
  bool operator!=(const String& other) const { return !(*this == other); }

  // Node shared with another string, for tests of sharing.
  const StringNode* GetNode() const { return Node(); }
  // The heap new nodes of this string go to.
  MemoryHeap* GetHeap() const;

 protected:
  enum HeapTag : uintptr_t { Tag_Global = 0, Tag_Owner = 1, Tag_Dynamic = 2 };
  explicit String(HeapTag tag);

  StringNode* Node() const { return reinterpret_cast<StringNode*>(word_ & ~uintptr_t(3)); }
  HeapTag Tag() const { return HeapTag(word_ & 3); }
  // Takes over `node` (one reference) and drops the old one; the tag stays.
  void SetNode(StringNode* node);
  void CopyFrom(const String& other);

 private:
  uintptr_t word_;
};

// Hash of string keys in the kit's tables: case-folded, over the bytes, seed 5381.
struct StringHashNoCase {
  uint64_t operator()(const String& s) const { return String::BernsteinHashNoCase(s.ToCStr(), s.GetSize()); }
};

// A string whose nodes live on a heap of the caller's choice.
class HeapString : public String {
 public:
  explicit HeapString(MemoryHeap* heap);
  HeapString(const String& source, MemoryHeap* heap = nullptr);
  HeapString(const HeapString& other);
  using String::operator=;
  HeapString& operator=(const HeapString& other) { Assign(other); return *this; }

 private:
  friend class String;
  MemoryHeap* heap_;
};

// A string whose nodes live on the heap that owns the string object itself.
class OwnerHeapString : public String {
 public:
  OwnerHeapString();
  OwnerHeapString(const char* text);
  OwnerHeapString(const String& source);
  OwnerHeapString(const OwnerHeapString& other);
  using String::operator=;
  OwnerHeapString& operator=(const OwnerHeapString& other) { Assign(other); return *this; }
};

}  // namespace Calyxa
