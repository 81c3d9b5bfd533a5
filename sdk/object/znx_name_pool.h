#pragma once
// Two process-wide string registries of the object model.
//
// The name pool keeps every distinct property name once; property definitions hold a
// ZnxPooledName instead of a string of their own. The pool lives from the construction of the
// first manager to the destruction of the last one; while it does not exist, interning gives
// the null handle, and no handle may be used after the pool is destroyed.
//
// The name-id registry gives every distinct (text, category) pair a small integer that stays
// the same for the rest of the process.

#include <cstdint>

class ZnxString;

class ZnxNamePool {
 public:
  // Creates the empty pool when none exists.
  static void Create();
  // Frees every entry and the pool.
  static void Destroy();
  static bool Exists();
  static int32_t GetCount();
};

// A plain handle on a pool entry, or null. Copying copies the pointer; nothing is counted.
class ZnxPooledName {
 public:
  ZnxPooledName() = default;
  // Interns the text (byte for byte); a null text interns the empty text. Null handle when the
  // pool does not exist.
  explicit ZnxPooledName(const char* text);
  ZnxPooledName(const ZnxPooledName& other) = default;
  ZnxPooledName& operator=(const ZnxPooledName& other) = default;

  // Interns like the constructor, except that a null text gives the null handle.
  void Assign(const char* text);
  void Clear() { mEntry = nullptr; }

  bool IsNull() const { return mEntry == nullptr; }
  // The pooled text; the empty text for the null handle.
  const char* CStr() const;
  // The pooled string, or null for the null handle.
  const ZnxString* GetString() const { return mEntry; }

  // Equal texts share one entry, so comparing handles compares texts.
  bool operator==(const ZnxPooledName& other) const { return mEntry == other.mEntry; }
  bool operator!=(const ZnxPooledName& other) const { return mEntry != other.mEntry; }

 private:
  static const ZnxString* Intern(const char* text);

  const ZnxString* mEntry = nullptr;
};

class ZnxNameId {
 public:
  ZnxNameId() = default;
  // The id of the pair: the id it was given before, or the next id (1 for the first pair ever).
  // A null text or category counts as the empty text.
  ZnxNameId(const char* text, const char* category);

  int32_t GetValue() const { return mValue; }
  bool operator==(const ZnxNameId& other) const { return mValue == other.mValue; }
  bool operator!=(const ZnxNameId& other) const { return mValue != other.mValue; }

 private:
  int32_t mValue = 0;
};
