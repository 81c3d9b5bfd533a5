/*
 * Tests qvCacheChannel's sampling and records. It covers regular ranges and their turn into lists,
 * previous and next times, and agreement with a Python model over random sequences. It also covers
 * records kept sorted one per time with owned or borrowed data, and the bucket index on long lists
 * checked against a plain sorted vector. SampleTimes rebuilds a channel's times through
 * GetSampleCount and GetSampleTime, so nearly every check exercises those two. Channels made by
 * NewChannel come from the SDK allocator and are released with ZnxDelete.
 */
#include "sdk/cache/qv/qv_cache_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

// A counted sample without a time fails the test instead of shortening the result.
std::vector<int32_t> SampleTimes(const qvCacheChannel& c) {
  std::vector<int32_t> times;
  for (int32_t i = 0; i < c.GetSampleCount(); ++i) {
    int32_t t = 0;
    EXPECT_TRUE(c.GetSampleTime(i, t));
    times.push_back(t);
  }
  return times;
}

// Neighbours are compared as text, so "none" (shown as "-") and a found time match one expected
// string.
std::string Neighbour(bool found, int32_t value) { return found ? std::to_string(value) : "-"; }

// The candidates that have a record, in the candidates' order.
std::vector<int32_t> RecordTimes(const qvCacheChannel& c, std::initializer_list<int32_t> candidates) {
  std::vector<int32_t> times;
  for (int32_t t : candidates) {
    int32_t index;
    if (c.FindRecord(t, index)) times.push_back(t);
  }
  return times;
}

qvCacheChannel* NewChannel(int32_t dataType) {
  return ZnxNew<qvCacheChannel>(QvText("points"), QvText("Points"), dataType);
}

}  // namespace

TEST(QvCacheChannel, NewChannelIsRegularAndEmpty) {
  qvCacheChannel c(QvText("c"), QvText("Points"), qvCacheDoubleVectorArray);
  int32_t t = 99;
  // A new channel's range ends at -1, before its start of 0, so it has no samples.
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.GetSampleCount(), 0);
  // The empty range still bounds neighbour queries: 0 is at or past the end -1 and has no next
  // time, while -5 lies before the start 0 and gets 0.
  EXPECT_FALSE(c.GetNextTime(0, t));
  EXPECT_FALSE(c.GetNextTime(1000, t));
  EXPECT_TRUE(c.GetNextTime(-5, t));
  EXPECT_EQ(t, 0);
  EXPECT_FALSE(c.GetSampleTime(0, t));
  EXPECT_TRUE(c.HasName(QvText("c")));
  EXPECT_FALSE(c.HasName(QvText("C")));
  // HasInterpretation reads the first entry of a list of channel pointers.
  qvCacheChannel* list[] = {&c};
  EXPECT_TRUE(qvCacheChannel::HasInterpretation(list, QvText("Points")));
  qvCacheChannel blank;
  EXPECT_EQ(blank.GetDataType(), 0);
  EXPECT_TRUE(blank.IsEmpty());
}

TEST(QvCacheChannel, TimesStayRegularOnOneStep) {
  qvCacheChannel c(QvText("c"), QvText("Points"), qvCacheDoubleArray);
  // 0 then 10 set a step of 10, and 20 and 30 each extend the end by one step.
  for (int32_t t : {0, 10, 20, 30}) c.AddTime(t);
  EXPECT_EQ(c.GetSampleCount(), 4);
  std::vector<int32_t> times;
  EXPECT_FALSE(c.GetTimes(times));  // regular: no list
  // 35 is 5 past the end, not one step of 10, so the four regular times become a list with 35
  // added.
  c.AddTime(35);
  EXPECT_TRUE(c.GetTimes(times));
  EXPECT_EQ(times, std::vector<int32_t>({0, 10, 20, 30, 35}));

  qvCacheChannel d(QvText("d"), QvText("Points"), qvCacheDoubleArray);
  // Adding below a single sample moves the start: 20 then 0 give start 0, end 20, step 20.
  d.AddTime(20);
  d.AddTime(0);
  EXPECT_EQ(SampleTimes(d), std::vector<int32_t>({0, 20}));
  // 10 lies inside the range but off the step of 20, so the channel turns into the list 0, 10, 20.
  d.AddTime(10);
  EXPECT_TRUE(d.GetTimes(times));
  EXPECT_EQ(times, std::vector<int32_t>({0, 10, 20}));
  d.SetIrregular(0);  // regular again, the list dropped
  EXPECT_FALSE(d.GetTimes(times));

  // A step wider than 32 bits is listed rather than kept.
  qvCacheChannel wide(QvText("w"), QvText("Points"), qvCacheDoubleArray);
  wide.AddTime(INT32_MIN);
  // The distance from INT32_MIN to INT32_MAX is 2^32 - 1, which no 32-bit step holds.
  wide.AddTime(INT32_MAX);
  EXPECT_EQ(SampleTimes(wide), std::vector<int32_t>({INT32_MIN, INT32_MAX}));
  int32_t next = 0;
  // In the list, the first time after 0 is INT32_MAX.
  EXPECT_TRUE(wide.GetNextTime(0, next));
  EXPECT_EQ(next, INT32_MAX);
}

TEST(QvCacheChannel, NeighbouringTimes) {
  qvCacheChannel regular(QvText("r"), QvText("Points"), qvCacheDoubleArray);
  for (int32_t t = 0; t <= 100; t += 10) regular.AddTime(t);
  // The expected neighbours are text, "-" meaning none, for times 0 to 100 every 10: on the grid,
  // between grid points and past either end.
  struct Case {
    int32_t time;
    const char* previous;
    const char* next;
    bool has;
  } const regularCases[] = {{20, "10", "30", true}, {25, "20", "30", false}, {0, "-", "10", true},
                            {150, "100", "-", false}, {95, "90", "100", false}, {100, "90", "-", true},
                            {-5, "-", "0", false}, {30, "20", "40", true}, {35, "30", "40", false}};
  for (const Case& k : regularCases) {
    int32_t p = 0;
    int32_t n = 0;
    // At the end, 100, the previous time is 90 because an on-grid offset is lowered before
    // flooring; 150 lies past the end and gets the end, 100.
    const bool hasPrevious = regular.GetPreviousTime(k.time, p);
    const bool hasNext = regular.GetNextTime(k.time, n);
    EXPECT_EQ(Neighbour(hasPrevious, p), k.previous) << k.time;
    EXPECT_EQ(Neighbour(hasNext, n), k.next) << k.time;
    EXPECT_EQ(regular.HasTime(k.time), k.has) << k.time;
  }

  qvCacheChannel irregular(QvText("i"), QvText("Points"), qvCacheDoubleArray);
  // Kind 1 makes the empty channel list its times from the first one on.
  irregular.SetIrregular(1);
  // The repeated 10 is dropped, leaving 0, 10, 35.
  for (int32_t t : {35, 0, 10, 10}) irregular.AddTime(t);
  int32_t t = 0;
  EXPECT_TRUE(irregular.GetPreviousTime(35, t));
  EXPECT_EQ(t, 10);
  EXPECT_TRUE(irregular.GetNextTime(10, t));
  EXPECT_EQ(t, 35);
  EXPECT_TRUE(irregular.GetSampleTime(2, t));
  EXPECT_EQ(t, 35);
  EXPECT_EQ(irregular.GetSampleCount(), 3);
  EXPECT_FALSE(irregular.GetSampleTime(-1, t));

  qvCacheChannel copy(QvText("copy"), QvText("Points"), qvCacheDoubleArray);
  EXPECT_FALSE(copy.CopyTimesFrom(irregular));  // this one is regular
  copy.SetIrregular(1);
  EXPECT_TRUE(copy.CopyTimesFrom(irregular));
  EXPECT_EQ(SampleTimes(copy), std::vector<int32_t>({0, 10, 35}));
  EXPECT_FALSE(copy.CopyTimesFrom(regular));  // the other is regular
}

// Counts, sample times, HasTime and both neighbours after every step of random sequences
// equal an independent model's.
TEST(QvCacheChannel, MatchesThePlainListModel) {
  if (!ZnxHasPythonModules("random")) GTEST_SKIP() << "python3 is needed";
  std::string script;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/cache_channel_model.py", "1000"}, script));
  std::istringstream lines(script);
  std::string line;
  qvCacheChannel* c = nullptr;
  // The deleter holds a reference to c, so whichever channel is current is freed even when an
  // ASSERT returns early.
  struct Deleter {
    qvCacheChannel*& channel;
    ~Deleter() { ZnxDelete(channel); }
  } deleter{c};
  int sequences = 0;
  int steps = 0;
  std::string last;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "S") {
      ZnxDelete(c);
      // c is cleared before the new allocation, so the deleter never sees a pointer that was
      // already freed.
      c = nullptr;
      c = NewChannel(qvCacheDoubleVectorArray);
      ++sequences;
      last.clear();
      continue;
    }
    ASSERT_NE(c, nullptr);
    if (kind == "A" || kind == "I") {
      int32_t value = 0;
      words >> value;
      if (kind == "A")
        c->AddTime(value);
      else
        c->SetIrregular(value);
      // last records the latest change, so a failure message shows which add or kind change broke
      // agreement with the model.
      last = line;
      ++steps;
    } else if (kind == "C") {
      int32_t count = 0;
      words >> count;
      std::vector<int32_t> expected(static_cast<size_t>(count));
      for (int32_t& t : expected) words >> t;
      ASSERT_EQ(c->GetSampleCount(), count) << "sequence " << sequences << " after " << last;
      ASSERT_EQ(SampleTimes(*c), expected) << "sequence " << sequences << " after " << last;
      ASSERT_EQ(c->IsEmpty(), count == 0) << "sequence " << sequences << " after " << last;
    } else if (kind == "P") {
      int32_t t = 0;
      int has = 0;
      std::string previous;
      std::string next;
      words >> t >> has >> previous >> next;
      int32_t p = 0;
      int32_t n = 0;
      const bool hasPrevious = c->GetPreviousTime(t, p);
      const bool hasNext = c->GetNextTime(t, n);
      ASSERT_EQ(c->HasTime(t), has != 0) << "sequence " << sequences << " after " << last << ", time " << t;
      ASSERT_EQ(Neighbour(hasPrevious, p), previous) << "sequence " << sequences << " after " << last << ", time " << t;
      ASSERT_EQ(Neighbour(hasNext, n), next) << "sequence " << sequences << " after " << last << ", time " << t;
    }
  }
  // These counts confirm that the whole output was read: the 1000 sequences requested and more
  // than 5000 changes.
  EXPECT_EQ(sequences, 1000);
  EXPECT_GT(steps, 5000);
}

TEST(QvCacheChannel, RecordsStaySortedWithOnePerTime) {
  // The allocator's own accounting shows what the channel releases: run under the sanitizers,
  // a copy kept past its record or released twice fails the test.
  qvCacheChannel* c = NewChannel(qvCacheFloatArray);
  const float a[2] = {1, 2};
  const float b[2] = {3, 4};
  // Added as 20, 0, 10, the records are stored as 0, 10, 20, so the one at 10 is at index 1.
  EXPECT_TRUE(c->AddArrayRecord(a, 2, true, 20, true));
  EXPECT_TRUE(c->AddArrayRecord(a, 2, true, 0, true));
  EXPECT_TRUE(c->AddArrayRecord(a, 2, true, 10, true));
  EXPECT_EQ(c->GetRecordCount(), 3);
  int32_t index = -1;
  EXPECT_TRUE(c->FindRecord(10, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(c->AddArrayRecord(b, 2, true, 10, false));  // replaces the one at 10
  EXPECT_EQ(c->GetRecordCount(), 3);
  float out[2] = {};
  EXPECT_TRUE(c->CopyArrayRecord(out, 2, 10));
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_FALSE(c->CopyArrayRecord(out, 3, 10));  // another count
  EXPECT_FALSE(c->CopyArrayRecord(out, 2, 5));   // no record there
  void* data = nullptr;
  int32_t count = 0;
  EXPECT_TRUE(c->GetArrayRecord(20, data, count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(static_cast<float*>(data)[1], 2.0f);
  // 20 and 0 set a range of step 20, and 10, off that grid, turns the times into the list 0, 10,
  // 20.
  EXPECT_EQ(SampleTimes(*c), std::vector<int32_t>({0, 10, 20}));

  // With 0 and 10 kept, the earliest record not kept is 20.
  c->EvictOneRecord({0, 10});
  EXPECT_EQ(RecordTimes(*c, {0, 10, 20}), std::vector<int32_t>({0, 10}));
  // Every remaining record is kept, so nothing is evicted.
  c->EvictOneRecord({0, 10});
  EXPECT_EQ(c->GetRecordCount(), 2);
  // An empty keep list evicts the earliest record, 0.
  c->EvictOneRecord({});
  EXPECT_EQ(RecordTimes(*c, {0, 10, 20}), std::vector<int32_t>({10}));
  c->ClearRecords();
  EXPECT_EQ(c->GetRecordCount(), 0);
  // This copy is left for the channel's destructor to release.
  EXPECT_TRUE(c->AddArrayRecord(a, 2, true, 7, false));
  ZnxDelete(c);  // releases the last copy

  // A channel of borrowed data leaves the data alone; double records hold a value.
  qvCacheChannel* d = NewChannel(qvCacheDouble);
  d->AddDoubleRecord(2.5, 4);
  double value = 0;
  EXPECT_TRUE(d->GetDoubleRecord(4, value));
  EXPECT_EQ(value, 2.5);
  // A double record answers the array query with no data and a count of 0.
  EXPECT_TRUE(d->GetArrayRecord(4, data, count));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(d->CopyArrayRecord(out, 0, 4));  // no array form
  EXPECT_TRUE(d->HasTime(4));
  ZnxDelete(d);
  qvCacheChannel* borrowed = NewChannel(qvCacheFloatArray);
  // Without copy, the channel keeps a pointer to the stack array a; deleting the channel must not
  // free it, and a is read afterwards.
  EXPECT_TRUE(borrowed->AddArrayRecord(a, 2, false, 1, true));
  ZnxDelete(borrowed);
  EXPECT_EQ(a[0], 1.0f);
}

// Long lists are searched through an index that appends and insertions keep up to date; its
// answers equal a plain binary search's.
TEST(QvCacheChannel, LongListsAnswerAsAPlainSearch) {
  qvCacheChannel c(QvText("c"), QvText("Points"), qvCacheDoubleArray);
  // The channel is listed from the start, so every time goes into the list and the long list
  // reaches the bucket index.
  c.SetIrregular(1);
  std::vector<int32_t> reference;
  std::mt19937 random(11);
  auto add = [&](int32_t t) {
    c.AddTime(t);
    // The reference is a plain vector kept sorted and without repeats, like the channel's list.
    const auto at = std::lower_bound(reference.begin(), reference.end(), t);
    if (at == reference.end() || *at != t) reference.insert(at, t);
  };
  auto check = [&](int32_t t) {
    int32_t p = 0;
    int32_t n = 0;
    const auto lower = std::lower_bound(reference.begin(), reference.end(), t);
    const auto upper = std::upper_bound(reference.begin(), reference.end(), t);
    const bool hasPrevious = c.GetPreviousTime(t, p);
    const bool hasNext = c.GetNextTime(t, n);
    // Before the first and after the last time the channel's own rules answer (start, end).
    if (t > reference.front() && t <= reference.back()) {
      ASSERT_EQ(hasPrevious, lower != reference.begin()) << t;
      if (hasPrevious) {
        ASSERT_EQ(p, *(lower - 1)) << t;
      }
    }
    if (t >= reference.front() && t < reference.back()) {
      ASSERT_EQ(hasNext, upper != reference.end()) << t;
      if (hasNext) {
        ASSERT_EQ(n, *upper) << t;
      }
    }
    ASSERT_EQ(c.HasTime(t), lower != reference.end() && *lower == t) << t;
  };
  int32_t t = -5000;
  // 3000 times, each 1 to 9 ticks after the previous one starting from -5000, are all appended in
  // order; the checks range over -6000 to 23999, wider than the list on both sides.
  for (int i = 0; i < 3000; ++i) add(t += 1 + static_cast<int32_t>(random() % 9));
  for (int i = 0; i < 2000; ++i) check(static_cast<int32_t>(random() % 30000) - 6000);
  // Appended beyond the indexed end, then inserted in the middle, then clustered at one end.
  for (int i = 0; i < 500; ++i) add(t += 3);
  for (int i = 0; i < 2000; ++i) check(static_cast<int32_t>(random() % 30000) - 6000);
  // Random times mostly land inside the list, so their insertions mark the index stale.
  for (int i = 0; i < 300; ++i) add(static_cast<int32_t>(random() % 20000) - 5000);
  // INT32_MAX is appended, and each lower value is then inserted before it, stretching the span
  // across most of the 32-bit range and widening the rebuilt buckets.
  for (int i = 0; i < 300; ++i) add(INT32_MAX - i);
  for (int i = 0; i < 2000; ++i) check(static_cast<int32_t>(random() % 30000) - 6000);
  // These probes test times before the first and past the last, and the first and last listed
  // times themselves.
  for (int32_t probe : {INT32_MIN, INT32_MAX, INT32_MAX - 150, reference.front(), reference.back()}) check(probe);
  // Finally, the whole list read back by index must equal the reference.
  EXPECT_EQ(SampleTimes(c), reference);
}
