// The unique name table: trimming, numbered variants, file-kind digits, removal, and its
// answers against a plain model on many names.

#include <gtest/gtest.h>

#include <random>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "sdk/formats/motion/znx_name_table.h"

namespace {

// The cases share one table and run in order, so each expected text depends on the cases before
// it. "Marker7" is already taken when the second one comes, so it becomes "Marker8", and the later
// "Marker8" then goes on to "Marker9". "M07" loses its leading zero and becomes "M8". The digit
// right after ".mp" or ".sd" counts as part of the name, so "clip.mp4" becomes "clip.mp4 1".
TEST(NameTable, NamesOfAMarkerFileComeOutUnique) {
  ZnxNameTable table(8, 64);
  const std::vector<std::pair<const char*, const char*>> cases = {
      {" Marker ", "Marker"},   {"marker", "marker 1"},     {"MARKER", "MARKER 2"}, {"Marker7", "Marker7"},
      {"Marker7", "Marker8"},   {"Marker8", "Marker9"},     {"clip.mp4", "clip.mp4"},
      {"clip.mp4", "clip.mp4 1"}, {"take.sd2", "take.sd2"}, {"take.sd2", "take.sd2 1"},
      {"A0", "A0"},             {"A0", "A1"},               {"M07", "M07"},         {"M07", "M8"},
      {"   ", "Default"},       {"default", "default 1"},
  };
  // Keys start at 1 because a key of 0 makes AddUnique return null, and 0 is also what Find
  // answers for an absent name.
  int64_t key = 1;
  for (const auto& [in, out] : cases) {
    const char* stored = table.AddUnique(in, key);
    ASSERT_NE(stored, nullptr) << in;
    EXPECT_STREQ(stored, out) << "from \"" << in << "\"";
    EXPECT_STREQ(table.FindByKey(key), out);
    ++key;
  }
  // Only a name that is empty before trimming gets null; "   " above is empty only after trimming,
  // so it was stored as "Default".
  EXPECT_EQ(table.AddUnique("", 99), nullptr);
  // "marker 1" was stored under key 2 by the second case.
  EXPECT_EQ(table.Find("MARKER 1"), 2) << "found ignoring case";
  EXPECT_EQ(table.Find("absent"), 0);
}

// Removing the middle one of three entries leaves entry 1 free, below the entry count of 3.
TEST(NameTable, RemovedEntriesAreReused) {
  ZnxNameTable table(2, 2);
  table.AddUnique("a", 1);
  table.AddUnique("b", 2);
  table.AddUnique("c", 3);
  table.Remove("B");
  EXPECT_STREQ(table.GetNameAt(1), "Empty Space");
  EXPECT_EQ(table.Find("b"), 0);
  EXPECT_STREQ(table.AddUnique("d", 4), "d");
  EXPECT_STREQ(table.GetNameAt(1), "d") << "the freed entry takes the next name";
  EXPECT_EQ(table.GetNameAt(3), nullptr);
  table.Remove("c");
  // Removing "c", the last entry, brings the count from 3 down to 2.
  EXPECT_EQ(table.GetEntryCount(), 2) << "trailing free entries drop off";
  EXPECT_STREQ(table.AddUnique("a", 5), "a 1");
  EXPECT_STREQ(table.GetNameAt(0), "a") << "texts before a removal stay whole";
}

TEST(NameTable, LongNamesAreCut) {
  ZnxNameTable table(8, 64);
  const std::string long1(5000, 'n');
  const char* stored = table.AddUnique(long1.c_str(), 1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(stored), std::string(ZnxNameTable::kMaxNameLength, 'n'));
  // The numbered variant is built on the cut text, so the result is two characters longer than
  // kMaxNameLength.
  EXPECT_STREQ(table.AddUnique(long1.c_str(), 2), (std::string(ZnxNameTable::kMaxNameLength, 'n') + " 1").c_str());
}

// The rule of the table on a plain model: the stored names, lower-cased, in a set, and numbered
// variants searched from the first candidate.
std::string ModelAdd(std::unordered_set<std::string>& stored, std::string name) {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto taken = [&](const std::string& s) { return stored.count(lower(s)) > 0; };
  const size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.empty()) name = "Default";
  std::string result = name;
  if (taken(name)) {
    // start walks back over the trailing digits: "Q07" gives 1, while "m" stays at its length of
    // 1.
    size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) --start;
    // A single digit right after a file kind stays with the name. For "x.mp3", start moves from 4
    // to 5, which is the length, so the variant becomes "x.mp3 1".
    for (const char* kind : {".mpg", ".mp", ".sd"}) {
      const size_t n = std::strlen(kind);
      if (start < name.size() && start >= 3 && n <= start && name.compare(start - n, n, kind) == 0) {
        ++start;
        break;
      }
    }
    // With a suffix, counting goes on from its value plus one, so "Q07" tries 8 first; without a
    // suffix, a blank is appended and counting tries 1.
    uint64_t n = start < name.size() ? std::stoull(name.substr(start)) + 1 : 1;
    const std::string base = start < name.size() ? name.substr(0, start) : name + " ";
    while (taken(base + std::to_string(n))) ++n;
    result = base + std::to_string(n);
  }
  stored.insert(lower(result));
  return result;
}

TEST(NameTable, AgreesWithAPlainModelOnManyNames) {
  std::mt19937 random(7);
  // "m 1", "m 3", "m1" and "M2" are also names the table generates from other bases, so inputs
  // collide with variants that were already made.
  const char* bases[] = {"m", "M", "m 1", "m1", "M2", "x.mp3", "q0", "Q07", " m ", "m 3"};
  for (int round = 0; round < 5; ++round) {
    ZnxNameTable table(4, 3);
    std::unordered_set<std::string> model;
    for (int i = 1; i <= 300; ++i) {
      const std::string name = bases[random() % 10];
      const std::string expected = ModelAdd(model, name);
      const char* stored = table.AddUnique(name.c_str(), i);
      ASSERT_NE(stored, nullptr);
      ASSERT_EQ(std::string(stored), expected) << "round " << round << " name " << i << " \"" << name << "\"";
    }
  }
}

}  // namespace
