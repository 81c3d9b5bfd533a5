/*
 * Keeps a table of unique names, compared without regard to letter case, each tied to a nonzero
 * 64-bit key, and makes up numbered variants when a name is already taken. SplitName trims a name
 * and splits it into a stem and a trailing digit counter. Names are hashed by the sum of their
 * lower-cased bytes into power-of-two buckets and stored NUL-terminated in one growing text pool,
 * with parallel arrays holding each entry's key, offset and length. Remove zeroes an entry's key,
 * which marks its slot free for Insert to reuse, and clears the counter hints AddUnique keeps per
 * stem. Destroy empties the table but keeps the bucket arrays, so the table can be filled again.
 */
#include "sdk/formats/motion/znx_name_table.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"

namespace {

// Counters stop growing here, far below the top of the range, so that a counter read from a
// long run of nines still has room for its successors.
constexpr uint64_t kCounterCeiling = uint64_t(1) << 60;

// ASCII only: bytes outside 'A'..'Z', including those above 127, compare as they are.
char NameFold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares exactly length bytes and never looks for a terminator, so both texts must hold at least
// that many.
bool EqualIgnoringCase(const char* a, const char* b, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (NameFold(a[i]) != NameFold(b[i])) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Growth by the step, and at least by half of what is there, so that many small additions do
// not copy the whole array each time.
int64_t GrownCapacity(int64_t current, int64_t step) {
  // For example, current 100 and step 16 give 100 + 50 = 150; current 0 and step 16 give 16.
  const int64_t half = current / 2;
  return current + (step > half ? step : half);
}

}  // namespace

// hashBits is clamped: 8 gives mask 255 and 256 buckets, 0 or less gives mask 1 (two buckets), and
// 20 or more stops at 2^20 buckets.
ZnxNameTable::ZnxNameTable(int32_t hashBits, int32_t growthStep)
    : mBucketMask(hashBits <= 0 ? 1 : (hashBits >= 20 ? (1 << 20) - 1 : (1 << hashBits) - 1)),
      mGrowthStep(growthStep > 0 ? growthStep : 1) {
  const size_t buckets = static_cast<size_t>(mBucketMask) + 1;
  // Zeroed, so every bucket starts with a null list, capacity 0 and count 0.
  mBuckets = static_cast<int32_t**>(ZnxCalloc(buckets, sizeof(int32_t*)));
  mBucketCapacities = static_cast<int32_t*>(ZnxCalloc(buckets, sizeof(int32_t)));
  mBucketCounts = static_cast<int32_t*>(ZnxCalloc(buckets, sizeof(int32_t)));
}

ZnxNameTable::~ZnxNameTable() {
  // Destroy keeps the three bucket arrays so the table stays usable, which is why they are freed
  // here.
  Destroy();
  ZnxFree(mBuckets);
  ZnxFree(mBucketCapacities);
  ZnxFree(mBucketCounts);
}

void ZnxNameTable::Destroy() {
  // The mBuckets test covers a table whose bucket allocation failed.
  for (int32_t b = 0; mBuckets && b <= mBucketMask; ++b) {
    ZnxFree(mBuckets[b]);
    mBuckets[b] = nullptr;
    mBucketCapacities[b] = mBucketCounts[b] = 0;
  }
  ZnxFree(mKeys);
  ZnxFree(mOffsets);
  ZnxFree(mLengths);
  ZnxFree(mText);
  mKeys = nullptr;
  mOffsets = mLengths = nullptr;
  mText = nullptr;
  mEntryCount = mEntryCapacity = mTextUsed = mTextCapacity = mFreeEntries = 0;
  // Hints describe names that are gone now, so they must not outlive the entries.
  mCounterHints.clear();
}

// ---- names ----------------------------------------------------------------------------------

void ZnxNameTable::SplitName(const char* name, Split& split) {
  // A null name counts as empty and so becomes "Default". For example, "  Arm12 " becomes "Arm12"
  // with length 5 and suffixStart 3; names longer than kMaxNameLength are cut.
  const char* p = name ? name : "";
  while (*p == ' ') ++p;
  int32_t length = 0;
  while (p[length] && length < kMaxNameLength) {
    split.text[length] = p[length];
    ++length;
  }
  while (length > 0 && split.text[length - 1] == ' ') --length;
  if (length == 0) {
    std::strcpy(split.text, "Default");
    length = 7;
  }
  split.text[length] = 0;
  split.length = length;
  int32_t start = length;
  while (start > 0 && IsDigit(split.text[start - 1])) --start;
  // 3 is the length of the shortest kind, and the n <= start check keeps ".mpg" from reading
  // before the text.
  if (start < length && start >= 3) {
    // A digit after ".mp" or ".sd" names a file kind, not a counter.
    for (const char* kind : {".mpg", ".mp", ".sd"}) {
      const int32_t n = static_cast<int32_t>(std::strlen(kind));
      if (n <= start && std::memcmp(split.text + start - n, kind, static_cast<size_t>(n)) == 0) {
        // Dropping the first digit from the counter: "clip.mp4" gets suffixStart 8 == length, so
        // it counts as a name without a counter.
        ++start;
        break;
      }
    }
  }
  split.suffixStart = start;
}

int32_t ZnxNameTable::Hash(const char* text) const {
  // Of the lower-cased bytes: names equal but for letter case must meet in one bucket.
  int32_t sum = 0;
  // Hash reads up to the terminator, not up to a length, so every text passed to Lookup or Insert
  // must end at its length. Bytes above 127 add as negative values before the mask.
  for (const char* p = text; *p; ++p) sum += static_cast<signed char>(NameFold(*p));
  return sum & mBucketMask;
}

int32_t ZnxNameTable::Lookup(const char* text, int32_t length) const {
  if (!mBuckets || length <= 0) return -1;
  const int32_t bucket = Hash(text);
  // Checking the last byte first rejects most names of equal length before the full comparison.
  const char last = NameFold(text[length - 1]);
  // Scans from the newest entry of the bucket back to the oldest.
  for (int32_t i = mBucketCounts[bucket] - 1; i >= 0; --i) {
    const int32_t entry = mBuckets[bucket][i];
    if (mLengths[entry] != length) continue;
    const char* stored = TextAt(entry);
    if (NameFold(stored[length - 1]) == last && EqualIgnoringCase(stored, text, length)) return entry;
  }
  return -1;
}

const char* ZnxNameTable::AddUnique(const char* name, int64_t key) {
  // Key 0 marks a free slot, so it can never be stored as a key.
  if (!name || !*name || key == 0 || !mBuckets) return nullptr;
  Split split;
  SplitName(name, split);
  // When the trimmed name is free, it is stored as it is, without a counter.
  if (Lookup(split.text, split.length) < 0) return Insert(split.text, split.length, key);

  // Numbered variants: "name 1", "name 2" ... without a counter, the counter's successors with
  // one (its leading zeros dropped).
  const bool spaced = split.suffixStart == split.length;
  uint64_t counter = 0;
  for (int32_t i = split.suffixStart; i < split.length; ++i) {
    // Saturates at kCounterCeiling instead of overflowing, so a long run of nines still leaves
    // room for next = counter + 1.
    counter = counter >= kCounterCeiling / 10 ? kCounterCeiling : counter * 10 + uint64_t(split.text[i] - '0');
  }
  // Names with and without a counter, such as "Arm" and "Arm7", keep separate runs, told apart by
  // the '\1' and '\2' ending on the lower-cased stem.
  std::string hintKey(split.text, static_cast<size_t>(split.suffixStart));
  for (char& c : hintKey) c = NameFold(c);
  hintKey += spaced ? '\1' : '\2';
  TakenRun& taken = mCounterHints[hintKey];
  uint64_t next = counter + 1;
  // When the first number to try lies inside the run already handed out for this stem, probing
  // resumes at the run's end instead of retrying taken numbers. Otherwise a new run starts here.
  if (taken.from <= next && next <= taken.next) {
    next = taken.next;
  } else {
    taken.from = next;
  }
  // Room for a stem of up to kMaxNameLength bytes, a blank, up to 20 digits of a uint64_t and the
  // NUL; to_chars stops one byte early to keep space for the NUL.
  char candidate[kMaxNameLength + 32];
  std::memcpy(candidate, split.text, static_cast<size_t>(split.suffixStart));
  int32_t base = split.suffixStart;
  // "Arm" taken becomes "Arm 1", "Arm 2" and so on; "Arm07" taken becomes "Arm8", because the
  // counter is rewritten without its leading zeros.
  if (spaced) candidate[base++] = ' ';
  for (;; ++next) {
    const auto written = std::to_chars(candidate + base, candidate + sizeof candidate - 1, next);
    *written.ptr = 0;
    const int32_t length = static_cast<int32_t>(written.ptr - candidate);
    if (Lookup(candidate, length) < 0) {
      // Remembers where the run stops, so the next AddUnique for this stem starts after the number
      // just used.
      taken.next = next + 1;
      return Insert(candidate, length, key);
    }
  }
}

const char* ZnxNameTable::Insert(const char* text, int32_t length, int64_t key) {
  int32_t entry = -1;
  // A linear scan for the first slot with key 0; it runs only when some slot is known to be free.
  if (mFreeEntries > 0) {
    for (int32_t i = 0; i < mEntryCount; ++i) {
      if (mKeys[i] == 0) {
        entry = i;
        --mFreeEntries;
        break;
      }
    }
  }
  if (entry < 0) {
    if (mEntryCount >= mEntryCapacity && !GrowEntries()) return nullptr;
    entry = mEntryCount++;
  }
  // The entry slot is claimed before the text is stored, so a failed GrowText returns null after
  // the slot is already counted.
  if (!GrowText(length)) return nullptr;
  const int32_t bucket = Hash(text);
  mKeys[entry] = key;
  // An offset rather than a pointer is stored, because GrowText may move the pool.
  mOffsets[entry] = mTextUsed;
  mLengths[entry] = length;
  std::memcpy(mText + mTextUsed, text, static_cast<size_t>(length));
  mText[mTextUsed + length] = 0;
  mTextUsed += length + 1;
  if (!AddToBucket(bucket, entry)) return nullptr;
  return TextAt(entry);
}

bool ZnxNameTable::GrowEntries() {
  const int64_t capacity = GrownCapacity(mEntryCapacity, mGrowthStep);
  // The cap keeps capacity × sizeof(int64_t) within int32_t range.
  if (capacity > INT32_MAX / 8) return false;
  const size_t count = static_cast<size_t>(capacity);
  auto* keys = static_cast<int64_t*>(ZnxRealloc(mKeys, count * sizeof(int64_t)));
  if (keys) mKeys = keys;
  auto* offsets = static_cast<int32_t*>(ZnxRealloc(mOffsets, count * sizeof(int32_t)));
  if (offsets) mOffsets = offsets;
  auto* lengths = static_cast<int32_t*>(ZnxRealloc(mLengths, count * sizeof(int32_t)));
  if (lengths) mLengths = lengths;
  if (!keys || !offsets || !lengths) return false;
  mEntryCapacity = static_cast<int32_t>(capacity);
  return true;
}

bool ZnxNameTable::GrowText(int32_t length) {
  if (static_cast<int64_t>(mTextUsed) + length + 1 <= mTextCapacity) return true;
  // step is the string's size plus its NUL, rounded up to a whole growth step and then multiplied
  // by 16. With a growth step of 16 and length 10, that is (11 / 16 + 1) × 16 × 16 = 256. Since
  // step > length, the grown pool always has room for the string.
  const int64_t step = (static_cast<int64_t>(length + 1) / mGrowthStep + 1) * mGrowthStep * 16;
  const int64_t capacity = GrownCapacity(mTextCapacity, step);
  if (capacity > INT32_MAX) return false;
  char* text = static_cast<char*>(ZnxRealloc(mText, static_cast<size_t>(capacity)));
  if (!text) return false;
  mText = text;
  mTextCapacity = static_cast<int32_t>(capacity);
  return true;
}

bool ZnxNameTable::AddToBucket(int32_t bucket, int32_t entry) {
  if (mBucketCounts[bucket] >= mBucketCapacities[bucket]) {
    const int64_t capacity = GrownCapacity(mBucketCapacities[bucket], mGrowthStep);
    // The cap keeps capacity × sizeof(int32_t) within int32_t range.
    if (capacity > INT32_MAX / 4) return false;
    auto* list = static_cast<int32_t*>(ZnxRealloc(mBuckets[bucket], static_cast<size_t>(capacity) * sizeof(int32_t)));
    if (!list) return false;
    mBuckets[bucket] = list;
    mBucketCapacities[bucket] = static_cast<int32_t>(capacity);
  }
  mBuckets[bucket][mBucketCounts[bucket]++] = entry;
  return true;
}

// ---- queries and removal --------------------------------------------------------------------

const char* ZnxNameTable::FindByKey(int64_t key) const {
  // Searches from the newest entry back. Freed slots hold key 0, and the key != 0 test keeps them
  // from ever matching.
  for (int32_t i = mEntryCount - 1; i >= 0; --i) {
    if (mKeys[i] == key && key != 0) return TextAt(i);
  }
  return nullptr;
}

int64_t ZnxNameTable::Find(const char* name) const {
  if (!name) return 0;
  Split split;
  SplitName(name, split);
  const int32_t entry = Lookup(split.text, split.length);
  // Returns 0 when the name is absent, the same value that marks a free slot.
  return entry < 0 ? 0 : mKeys[entry];
}

const char* ZnxNameTable::GetNameAt(int32_t index) const {
  if (index < 0 || index >= mEntryCount) return nullptr;
  // A freed slot below mEntryCount reads as "Empty Space", not null, so indices keep their places.
  return mKeys[index] == 0 ? "Empty Space" : TextAt(index);
}

void ZnxNameTable::Remove(const char* name) {
  if (!name) return;
  Split split;
  SplitName(name, split);
  const int32_t entry = Lookup(split.text, split.length);
  if (entry < 0) return;
  const int32_t offset = mOffsets[entry];
  const int32_t length = mLengths[entry];
  // Zeroes the name and its NUL, so the stale text can no longer be read through an offset.
  std::memset(mText + offset, 0, static_cast<size_t>(length) + 1);
  if (offset + length + 1 == mTextUsed) {
    while (mTextUsed > 0 && mText[mTextUsed - 1] == 0 && (mTextUsed < 2 || mText[mTextUsed - 2] == 0)) --mTextUsed;
  }
  const int32_t bucket = Hash(split.text);
  int32_t* list = mBuckets[bucket];
  for (int32_t i = 0; i < mBucketCounts[bucket]; ++i) {
    if (list[i] != entry) continue;
    // memmove keeps the other entries in their order, so Lookup still meets the newest first.
    std::memmove(list + i, list + i + 1, static_cast<size_t>(mBucketCounts[bucket] - i - 1) * sizeof(int32_t));
    --mBucketCounts[bucket];
    break;
  }
  mKeys[entry] = 0;
  mOffsets[entry] = mLengths[entry] = -1;
  ++mFreeEntries;
  // Trailing free slots are dropped from mEntryCount, and each one dropped is no longer counted in
  // mFreeEntries.
  while (mEntryCount > 0 && mKeys[mEntryCount - 1] == 0) {
    --mEntryCount;
    --mFreeEntries;
  }
  mCounterHints.clear();
}
