#pragma once
// Names under integer keys, no two of them equal when letter case is ignored: a name that is
// already stored is stored as a numbered variant instead ("Marker", "Marker 1"; "M07", "M8").
// The motion readers run every marker name of a file through one table so that the marker
// nodes get unique names.
//
// Names are trimmed of surrounding blanks and cut at kMaxNameLength characters; an empty
// name stands as "Default". Every array comes from the SDK allocator.

#include <cstdint>
#include <string>
#include <unordered_map>

class ZnxNameTable {
 public:
  static constexpr int32_t kMaxNameLength = 1023;

  ZnxNameTable(int32_t hashBits, int32_t growthStep);
  ~ZnxNameTable();
  ZnxNameTable(const ZnxNameTable&) = delete;
  ZnxNameTable& operator=(const ZnxNameTable&) = delete;

  // The stored text (in the table's storage, valid until the next change), or null for an
  // empty or null name or a key of 0.
  const char* AddUnique(const char* name, int64_t key);
  // The text of the newest entry with the key, or null.
  const char* FindByKey(int64_t key) const;
  // The key of the name stored equal to it (letter case ignored), or 0.
  int64_t Find(const char* name) const;
  // Null at or beyond the entry count, "Empty Space" for a removed entry.
  const char* GetNameAt(int32_t index) const;
  int32_t GetEntryCount() const { return mEntryCount; }
  void Remove(const char* name);
  // Frees every entry, the storage and the buckets.
  void Destroy();

 private:
  struct Split {
    char text[kMaxNameLength + 1];
    int32_t length;
    // Where the numeric suffix starts: the length when there is none.
    int32_t suffixStart;
  };

  static void SplitName(const char* name, Split& split);
  int32_t Hash(const char* text) const;
  // The entry holding the name (letter case ignored), or -1.
  int32_t Lookup(const char* text, int32_t length) const;
  const char* Insert(const char* text, int32_t length, int64_t key);
  bool GrowEntries();
  bool GrowText(int32_t length);
  bool AddToBucket(int32_t bucket, int32_t entry);
  const char* TextAt(int32_t entry) const { return mText + mOffsets[entry]; }

  int32_t mBucketMask = 1;
  int32_t mEntryCount = 0;
  int64_t* mKeys = nullptr;
  int32_t mEntryCapacity = 0;
  int32_t* mOffsets = nullptr;
  int32_t* mLengths = nullptr;
  char* mText = nullptr;
  int32_t mTextUsed = 0;
  int32_t mTextCapacity = 0;
  int32_t** mBuckets = nullptr;
  int32_t* mBucketCapacities = nullptr;
  int32_t* mBucketCounts = nullptr;
  int32_t mGrowthStep = 64;
  // Entries freed by Remove below the entry count.
  int32_t mFreeEntries = 0;
  // Per base (lower-cased, with the form of its counter), a run of numbered variants known to be
  // taken: a search that starts inside the run goes on after it. Remove drops them all. Without
  // it, a file of many equal names would search through all earlier variants for every name.
  struct TakenRun {
    uint64_t from = 0;
    uint64_t next = 0;
  };
  std::unordered_map<std::string, TakenRun> mCounterHints;
};
