/*
 * Tests ZnxNameMap, a map from names to value pointers kept sorted by key. The tests cover its
 * order under the case-folded and the exact comparison, and Add refusing a name that is present
 * while Set replaces the value and Insert keeps duplicates. They also cover lookup and removal by
 * name and by position, growth in blocks through the realloc handler, including a refused
 * allocation, and agreement with a case-folded std::map under random operations. The helpers read
 * keys back in position order and swap in a recording realloc handler for one scope.
 */
#include "sdk/object/znx_name_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"

namespace {

// Only the addresses matter: each slot gives a distinct non-null value to store and compare.
int gValues[8];
void* V(int i) { return &gValues[i]; }

// Walks positions 0 to count-1, so the vector shows the map's sorted order.
std::vector<std::string> Keys(ZnxNameMap& map) {
  std::vector<std::string> keys;
  for (int32_t i = 0; i < map.GetCount(); ++i) {
    const char* key = nullptr;
    map.GetAt(i, &key);
    keys.push_back(key);
  }
  return keys;
}

std::vector<size_t> gReallocSizes;
bool gReallocFails = false;
// Records each requested size. In fail mode it returns null without freeing the block, so the map
// keeps its old items.
void* RecordingRealloc(void* block, size_t size) {
  gReallocSizes.push_back(size);
  return gReallocFails ? nullptr : std::realloc(block, size);
}

// Clears the recorded sizes and installs the recorder for one scope. The destructor restores the
// previous handler, so later adds use the normal allocator again.
class ReallocHook {
 public:
  explicit ReallocHook(bool fail) : mOld(ZnxGetReallocHandler()) {
    gReallocSizes.clear();
    gReallocFails = fail;
    ZnxSetReallocHandler(&RecordingRealloc);
  }
  ~ReallocHook() { ZnxSetReallocHandler(mOld); }

 private:
  ZnxReallocProc mOld;
};

TEST(ZnxNameMap, CaseOfKeys) {
  for (bool sensitive : {false, true}) {
    ZnxNameMap map(20);
    map.SetCaseSensitive(sensitive);
    map.Add("Mesh", V(0));
    int32_t index = 5;
    // The index is preset to 5 so the miss case shows that Find writes -1.
    EXPECT_EQ(map.Find("MESH", &index), sensitive ? nullptr : V(0)) << sensitive;
    EXPECT_EQ(index, sensitive ? -1 : 0);
    EXPECT_EQ(map.Find("Mesh"), V(0));
  }
  // Case-insensitive order folds ASCII letters only, so '_' sorts before every letter.
  ZnxNameMap folded(20);
  for (const char* key : {"b", "_x", "A", "c"}) folded.Add(key, V(1));
  EXPECT_EQ(Keys(folded), (std::vector<std::string>{"_x", "A", "b", "c"}));
  ZnxNameMap exact(20);
  exact.SetCaseSensitive(true);
  // Exact order compares bytes: 'A' sorts before '_', which sorts before the lowercase letters,
  // and the text whose first byte is above 0x7F sorts last, so bytes compare as unsigned.
  for (const char* key : {"b", "_x", "A", "c", "\xC3\xA9"}) exact.Add(key, V(1));
  EXPECT_EQ(Keys(exact), (std::vector<std::string>{"A", "_x", "b", "c", "\xC3\xA9"}));
}

TEST(ZnxNameMap, OrderDuplicatesAndRemoval) {
  ZnxNameMap map(20);
  EXPECT_EQ(map.Find("a"), nullptr);
  EXPECT_EQ(map.GetAt(0), nullptr);
  map.Add("b", V(1));
  map.Add("a", V(0));
  map.Add("c", V(2));
  const char* key = "untouched";
  EXPECT_EQ(map.GetAt(0, &key), V(0));
  EXPECT_STREQ(key, "a");
  EXPECT_EQ(map.GetAt(2, &key), V(2));
  EXPECT_STREQ(key, "c");
  key = "untouched";
  // An index out of range, either way, gives null and leaves the key pointer as it was.
  EXPECT_EQ(map.GetAt(3, &key), nullptr);
  EXPECT_EQ(map.GetAt(-1, &key), nullptr);
  EXPECT_STREQ(key, "untouched");

  // A name names one item: a repeated Add is refused, Set replaces the value and keeps the
  // first key's spelling, so a lookup and a removal mean the same item.
  EXPECT_FALSE(map.Add("B", V(3)));  // equal to "b" under the default order
  EXPECT_EQ(map.GetCount(), 3);
  EXPECT_EQ(map.Find("b"), V(1));
  void* previous = V(7);
  EXPECT_TRUE(map.Set("B", V(3), &previous));
  EXPECT_EQ(previous, V(1));
  EXPECT_EQ(map.GetCount(), 3);
  EXPECT_EQ(map.Find("b"), V(3));
  EXPECT_TRUE(map.Set("d", V(5), &previous));
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(map.Remove("b"));
  EXPECT_FALSE(map.Remove("b"));
  EXPECT_EQ(map.Find("b"), nullptr);
  map.RemoveAt(2);
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"a", "c"}));

  // Remove goes by the found value, so it finds nothing here and the item stays; the count is
  // still 3.
  map.Add("null", nullptr);  // a null value reads as absent
  EXPECT_FALSE(map.Remove("null"));
  EXPECT_EQ(map.GetCount(), 3);
  int32_t index = -1;
  map.Find("c", &index);
  // The index comes from Find and is used to write the value in place by position.
  map.ValueRefAt(index) = V(4);
  EXPECT_EQ(map.Find("c"), V(4));
  map.RemoveAt(0);
  // Position 7 is past the end, so nothing is removed.
  map.RemoveAt(7);
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"c", "null"}));
  map.Add(nullptr, V(5));  // a null key is the empty text
  EXPECT_EQ(map.Find(""), V(5));
}

TEST(ZnxNameMap, BlockGrowthAndFailure) {
  ZnxNameMap map(20);
  {
    ReallocHook hook(false);
    // With a block size of 20, the first Add allocates 20 items and the 21st grows the storage to
    // 40, giving exactly the two sizes checked below.
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(map.Add(std::to_string(100 + i).c_str(), V(0)));
    EXPECT_EQ(gReallocSizes,
              (std::vector<size_t>{20 * sizeof(ZnxNameMapItem), 40 * sizeof(ZnxNameMapItem)}));
  }
  EXPECT_EQ(map.GetBlockCount(), 2);
  // This fills the map to exactly 40 items, so the next Add needs a third block.
  for (int i = 21; i < 40; ++i) map.Add(std::to_string(100 + i).c_str(), V(0));
  {
    ReallocHook hook(true);
    EXPECT_FALSE(map.Add("refused", V(1)));
  }
  EXPECT_EQ(map.GetCount(), 40);
  EXPECT_EQ(map.Find("refused"), nullptr);
  EXPECT_EQ(map.GetBlockCount(), 2);

  // Clear frees the blocks but keeps the case mode and the block size; a second Clear changes
  // nothing.
  map.SetCaseSensitive(true);
  map.Clear();
  map.Clear();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetBlockCount(), 0);
  EXPECT_TRUE(map.IsCaseSensitive());
  EXPECT_EQ(map.GetBlockSize(), 20);
  // A block size of 0 is raised to 1.
  EXPECT_EQ(ZnxNameMap(0).GetBlockSize(), 1);
}

// Lists walked by position keep every item of a shared key, side by side in key order.
TEST(ZnxNameMap, InsertKeepsItemsThatShareAKey) {
  ZnxNameMap list(20);
  list.SetCaseSensitive(true);
  // Insert accepts a key that is present; the order among equal keys is not fixed, hence the sort
  // below.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.Insert("target", V(i)));
  ASSERT_TRUE(list.Insert("camera", V(3)));
  ASSERT_TRUE(list.Insert(nullptr, V(4)));
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"", "camera", "target", "target", "target"}));
  std::vector<void*> shared;
  for (int32_t i = 2; i < 5; ++i) shared.push_back(list.GetAt(i));
  std::sort(shared.begin(), shared.end());
  EXPECT_EQ(shared, (std::vector<void*>{V(0), V(1), V(2)}));
  // Once a key is present, Add refuses it even though it is held several times.
  EXPECT_FALSE(list.Add("target", V(5)));
  EXPECT_EQ(list.GetCount(), 5);
}

// Random adds, sets and removals against a case-folded std::map: same keys in the same order,
// the same value under each.
TEST(ZnxNameMap, MatchesReferenceUnderRandomOperations) {
  std::mt19937 random(2024);
  const char* words[] = {"mesh", "Mesh", "MESH", "node", "Node_1", "node_1", "a", "", "z~", "Z"};
  auto fold = [](std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return s;
  };
  // A block size of 3 makes the map grow often during the run.
  ZnxNameMap map(3);
  // Keeps the first spelling under the folded key, matching Set, which keeps the first key.
  std::map<std::string, std::pair<std::string, void*>> reference;  // folded key -> key, value
  for (int step = 0; step < 3000; ++step) {
    const char* word = words[random() % 10];
    void* value = V(int(random() % 8));
    // Looked up before the operation, so each case checks against the state before the step.
    const auto held = reference.find(fold(word));
    switch (random() % 3) {
      case 0:
        ASSERT_EQ(map.Add(word, value), held == reference.end());
        if (held == reference.end()) reference[fold(word)] = {word, value};
        break;
      case 1: {
        void* previous = V(0);
        ASSERT_TRUE(map.Set(word, value, &previous));
        // Preset to non-null, to show that Set writes null for a new key.
        ASSERT_EQ(previous, held == reference.end() ? nullptr : held->second.second);
        if (held == reference.end()) {
          reference[fold(word)] = {word, value};
        } else {
          held->second.second = value;
        }
        break;
      }
      default:
        ASSERT_EQ(map.Remove(word), held != reference.end());
        if (held != reference.end()) reference.erase(held);
    }
    ASSERT_EQ(map.GetCount(), int32_t(reference.size()));
    ASSERT_EQ(map.Find(word), reference.count(fold(word)) ? reference[fold(word)].second : nullptr);
  }
  int32_t i = 0;
  for (const auto& [folded, entry] : reference) {
    const char* key = nullptr;
    EXPECT_EQ(map.GetAt(i++, &key), entry.second);
    // Compares texts: the stored key must be the spelling that first entered the map.
    EXPECT_EQ(key, entry.first);
  }
}

}  // namespace
