/*
 * Round-trips curve cores through in-memory native files. Each test writes a file with WriteFile,
 * reopens it with a Reader, and then either retrieves a core or inspects the raw fields. The
 * parameterised suite runs every case in both binary and ASCII form; the other suites fix the
 * form. WriteArrays and WriteList craft damaged array files and key lists by hand, so each
 * rejection path in the reader is reached. CurveCorePools::Init runs before any core is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

// The bytes of a memory file whose first section holds what `body` writes.
std::string WriteFile(bool binary, const std::function<void(ZnxFieldStream&)>& body) {
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  // Version 7 mode and file version 7500 are set before CreateMemory, and Reader sets the same
  // mode, so both sides agree on the format.
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  EXPECT_TRUE(w.CreateMemory(ZnxMalloc(1), 0, nullptr, binary, false, &info));
  body(w);
  void* block = nullptr;
  int64_t size = 0;
  // Close hands back the written block, which is copied into the string and freed, so the returned
  // bytes own their memory.
  w.Close(&block, &size);
  std::string bytes(static_cast<const char*>(block), static_cast<size_t>(size));
  ZnxFree(block);
  return bytes;
}

// The status member is declared before the stream so it exists when the stream takes its address;
// tests read it after a retrieve to check the error code and text.
struct Reader {
  ZnxStatus status;
  ZnxFieldStream stream{&status, true};
  explicit Reader(const std::string& bytes) {
    stream.SetVersion7Mode(true);
    EXPECT_TRUE(stream.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())));
  }
};

class CurveStorageTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { CurveCorePools::Init(); }
  // The suite parameter is true for binary files, false for ASCII.
  bool Binary() const { return GetParam(); }

  std::string Store(const AnimCurveCore& core, int32_t version, bool withColor = false) {
    return WriteFile(Binary(), [&](ZnxFieldStream& w) {
      EXPECT_TRUE(AnimCurveCoreStorage::Store(core, &w, false, withColor, version));
    });
  }
};

TEST_P(CurveStorageTest, KeysRoundTripWithTheirRecords) {
  // Both array versions are checked; at 4007 in ASCII the data words travel as floats, at 4009 as
  // integers.
  for (int32_t version : {4007, 4009}) {
    SCOPED_TRACE(version);
    AnimCurveCore core;
    core.SetDefaultValue(1.5f);
    const CurveKeyRecord keys[] = {
        MakeKey(0, 1.0f, CurveKeyFlag::kCubic | CurveKeyFlag::kModeUser, 0.5f, -0.25f),
        MakeKey(1, 2.0f, CurveKeyFlag::kCubic | CurveKeyFlag::kModeAuto),
        MakeKey(2, -3.0f, CurveKeyFlag::kLinear),
        MakeKey(3.5, 4.0f, CurveKeyFlag::kConstant | CurveKeyFlag::kConstantNext),
    };
    AddKeys(core, keys);
    // Weights travel as packed words: they must come back bit for bit.
    core.KeySetRightWeight(0, 0.7f, false);
    core.SetPostExtrapolation(CurveExtrapolation::kRepetition);
    core.SetPreExtrapolation(CurveExtrapolation::kMirrorRepetition);
    core.SetPreExtrapolationCount(3);
    const float color[3] = {0.25f, 0.5f, 0.75f};
    core.SetColor(color);

    Reader r(Store(core, version, true));
    AnimCurveCore back;
    ASSERT_TRUE(AnimCurveCoreStorage::Retrieve(back, &r.stream, false, true));
    EXPECT_EQ(r.status.GetCode(), 0);
    EXPECT_EQ(back.GetDefaultValue(), 1.5f);
    ASSERT_EQ(back.GetKeyCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
      const CurveKeyRecord a = core.GetKey(i);
      const CurveKeyRecord b = back.GetKey(i);
      EXPECT_EQ(a.time, b.time) << i;
      EXPECT_EQ(a.value, b.value) << i;
      EXPECT_EQ(a.flags, b.flags) << i;
      EXPECT_EQ(a.data0, b.data0) << i;
      EXPECT_EQ(a.data1, b.data1) << i;
      EXPECT_EQ(a.data2, b.data2) << i;
      EXPECT_EQ(a.data3, b.data3) << i;
    }
    EXPECT_EQ(back.GetPostExtrapolation(), CurveExtrapolation::kRepetition);
    // Mode 2 with count 0 is still written, since the writer skips only mode 0 and mode 1 with
    // count 0.
    EXPECT_EQ(back.GetPostExtrapolationCount(), 0);
    EXPECT_EQ(back.GetPreExtrapolation(), CurveExtrapolation::kMirrorRepetition);
    EXPECT_EQ(back.GetPreExtrapolationCount(), 3);
    EXPECT_EQ(back.GetColor()[2], 0.75f);
    EXPECT_TRUE(KeysAreSound(back));
    // Reading must leave no pending change info and notification switched back on.
    EXPECT_EQ(back.GetChangeInfo().count, 0);
    EXPECT_TRUE(back.IsImmediateNotify());
  }
}

TEST_P(CurveStorageTest, RunsOfSharedRecordsAreOneEntry) {
  AnimCurveCore core;
  const CurveKeyRecord shared[] = {MakeKey(0, 0, CurveKeyFlag::kLinear),
                                   MakeKey(1, 1, CurveKeyFlag::kLinear),
                                   MakeKey(2, 2, CurveKeyFlag::kLinear)};
  AddKeys(core, shared);
  core.MergeEqualAttributes(0, 2);
  ASSERT_EQ(core.GetKeyAttributes(0), core.GetKeyAttributes(2));
  // The three keys share one record after the merge, so the writer emits a single entry with a run
  // of three.
  Reader r(Store(core, 4009));
  int32_t n = 0;
  ASSERT_TRUE(r.stream.OpenField("KeyAttrRefCount"));
  const int32_t* runs = r.stream.ReadIntArray(&n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(runs[0], 3);
  r.stream.CloseField();

  // Equal values in separate records: two entries.
  core.MakeAttributesPrivate(1);
  Reader separate(Store(core, 4009));
  ASSERT_TRUE(separate.stream.OpenField("KeyAttrRefCount"));
  separate.stream.ReadIntArray(&n);
  EXPECT_EQ(n, 3);
}

TEST_P(CurveStorageTest, ExtrapolationBlocksAndLetters) {
  struct Case {
    int32_t mode;
    int32_t count;
    int32_t version;
    bool written;
    char letter;
  };
  // Covers the skipped case (mode 1 with count 0), a count written with mode 1, and mode 5 written
  // as 'A' at 4009 but as 'C' at 4007.
  const Case cases[] = {
      {1, 0, 4009, false, 0},  {2, 0, 4009, true, 'R'}, {1, 2, 4009, true, 'C'},
      {5, -1, 4009, true, 'A'}, {5, -1, 4007, true, 'C'}, {4, 0, 4009, true, 'K'},
  };
  for (const Case& c : cases) {
    AnimCurveCore core;
    core.KeyAdd(Sec(0), MakeKey(0, 0, CurveKeyFlag::kLinear));
    core.SetPostExtrapolation(c.mode);
    core.SetPostExtrapolationCount(c.count);
    Reader r(Store(core, c.version));
    // The pre side keeps the core's default, which the writer skips.
    EXPECT_FALSE(r.stream.OpenField("Pre-Extrapolation"));
    ASSERT_EQ(r.stream.OpenField("Post-Extrapolation"), c.written) << c.mode;
    if (!c.written) continue;
    ASSERT_TRUE(r.stream.EnterBlock());
    EXPECT_EQ(r.stream.ReadCharField("Type"), c.letter);
    // The default 99 makes a missing "Repetition" field show up as a mismatch.
    EXPECT_EQ(r.stream.ReadIntField("Repetition", 99), c.count);
  }
}

TEST_P(CurveStorageTest, CurveWithoutKeysStoresTheDefaultOnly) {
  AnimCurveCore core;
  core.SetDefaultValue(-2.0f);
  // A core without keys writes no "KeyVer" field at all.
  Reader r(Store(core, 4009));
  EXPECT_FALSE(r.stream.OpenField("KeyVer"));
  AnimCurveCore back;
  // The target starts with a key so that clearing it on read is observable.
  back.KeyAdd(Sec(0), MakeKey(0, 0, CurveKeyFlag::kLinear));
  ASSERT_TRUE(AnimCurveCoreStorage::Retrieve(back, &r.stream, false, false));
  EXPECT_EQ(back.GetKeyCount(), 0);
  EXPECT_EQ(back.GetDefaultValue(), -2.0f);

  // A file with no "Default" field makes Retrieve return false and RetrieveNewCurveCore return
  // null.
  Reader none(WriteFile(Binary(), [](ZnxFieldStream& w) { w.WriteIntField("Other", 1); }));
  EXPECT_FALSE(AnimCurveCoreStorage::Retrieve(back, &none.stream, false, false));
  EXPECT_EQ(AnimCurveCoreStorage::RetrieveNewCurveCore(&none.stream, false, false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, CurveStorageTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

// At 4009 in ASCII the data words are written as integers, after comment lines that start with
// ';'. The right weight on key 0 gives it different flags from key 1, so there are two entries and
// eight integers. The weight 0.123 prints as 0.122912 because it is stored packed, and data2 must
// still come back bit for bit.
TEST(CurveStorageAsciiTest, DataWordsTravelAsIntegersWithComments) {
  CurveCorePools::Init();
  AnimCurveCore core;
  core.KeyAdd(Sec(0), MakeKey(0, 1, CurveKeyFlag::kCubic | CurveKeyFlag::kModeUser, 0.5f, 0.25f));
  core.KeyAdd(Sec(1), MakeKey(1, 2, CurveKeyFlag::kCubic | CurveKeyFlag::kModeUser, 0.5f, 0.25f));
  core.KeySetRightWeight(0, 0.123f, false);
  const std::string text = WriteFile(false, [&](ZnxFieldStream& w) { AnimCurveCoreStorage::Store(core, &w, false, false, 4009); });
  EXPECT_NE(text.find(";KeyAttrFlags: Cubic|TangeantUser|WeightedRight, Cubic|TangeantUser"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(";KeyAttrDataFloat: RightSlope:0.5, NextLeftSlope:0.25, RightWeight:0.122912"),
            std::string::npos);
  Reader r(text);
  ASSERT_TRUE(r.stream.OpenField("KeyAttrDataFloat"));
  int32_t n = 0;
  r.stream.ReadIntArray(&n);
  EXPECT_EQ(n, 8);
  r.stream.CloseField();
  Reader again(text);
  AnimCurveCore back;
  ASSERT_TRUE(AnimCurveCoreStorage::Retrieve(back, &again.stream, false, false));
  EXPECT_EQ(back.GetKey(0).data2, core.GetKey(0).data2);
}

// ---- damaged arrays ------------------------------------------------------------------------

struct Arrays {
  // The sound baseline: three keys one second apart, two records with runs {2, 1}, and eight data
  // words; each damage case changes one member.
  std::vector<int64_t> times = {0, ZnxTime::kOneSecond, 2 * ZnxTime::kOneSecond};
  std::vector<float> values = {1, 2, 3};
  std::vector<int32_t> flags = {int32_t(CurveKeyFlag::kLinear), int32_t(CurveKeyFlag::kCubic | 0x100)};
  std::vector<float> data = std::vector<float>(8, 0.0f);
  std::vector<int32_t> runs = {2, 1};
  bool withFlags = true;
  bool withRuns = true;
  // Any value of zero or more makes WriteArrays write a legacy 4005 header with that count and no
  // key list.
  int32_t keyCount = -1;  // legacy count; -1 writes the array form
};

std::string WriteArrays(const Arrays& a) {
  return WriteFile(true, [&](ZnxFieldStream& w) {
    w.WriteDoubleField("Default", 0.5);
    if (a.keyCount >= 0) {
      w.WriteIntField("KeyVer", 4005);
      w.WriteIntField("KeyCount", a.keyCount);
      return;
    }
    w.WriteIntField("KeyVer", 4009);
    // Comma expressions keep each field's begin, write and end on one statement.
    w.BeginField("KeyTime"), w.WriteInt64Array(int64_t(a.times.size()), a.times.data()), w.EndField();
    w.BeginField("KeyValueFloat"), w.WriteFloatArray(int64_t(a.values.size()), a.values.data()),
        w.EndField();
    if (a.withFlags) {
      w.BeginField("KeyAttrFlags"), w.WriteIntArray(int64_t(a.flags.size()), a.flags.data()),
          w.EndField();
    }
    w.BeginField("KeyAttrDataFloat"), w.WriteFloatArray(int64_t(a.data.size()), a.data.data()),
        w.EndField();
    if (a.withRuns) {
      w.BeginField("KeyAttrRefCount"), w.WriteIntArray(int64_t(a.runs.size()), a.runs.data()),
          w.EndField();
    }
  });
}

// Every damaged file must make Retrieve return false and report the corruption message with code
// 1. It must also leave the core without keys, yet with the default 0.5, because the default is
// read before the keys.
TEST(CurveStorageDamageTest, DamagedArraysLeaveNoKeys) {
  CurveCorePools::Init();
  std::vector<std::pair<const char*, Arrays>> cases;
  Arrays a;
  cases.push_back({"sound", a});
  a = Arrays();
  a.times = {0, 0, ZnxTime::kOneSecond};
  cases.push_back({"equal times", a});
  a = Arrays();
  a.times = {ZnxTime::kOneSecond, 0, 2 * ZnxTime::kOneSecond};
  cases.push_back({"decreasing times", a});
  a = Arrays();
  // Two keys at the same tick fail the strictly-increasing check.
  a.times = {5, 5};
  a.values = {1, 1};
  a.flags = {4};
  a.data.resize(4);
  a.runs = {2};
  cases.push_back({"zero period", a});
  a = Arrays();
  a.values.pop_back();
  cases.push_back({"short values", a});
  a = Arrays();
  a.withFlags = false;
  cases.push_back({"no flags", a});
  a = Arrays();
  a.data.pop_back();
  cases.push_back({"short data", a});
  a = Arrays();
  a.withRuns = false;
  cases.push_back({"no runs", a});
  a = Arrays();
  a.runs = {1, 1};
  cases.push_back({"runs short of the keys", a});
  a = Arrays();
  a.runs = {2, 5};
  cases.push_back({"runs past the keys", a});
  a = Arrays();
  a.runs = {3, 0};
  cases.push_back({"empty run", a});
  a = Arrays();
  // One run of three covers the keys but does not match the two flag entries.
  a.runs = {3};
  cases.push_back({"one run for two entries", a});

  for (const auto& [name, arrays] : cases) {
    SCOPED_TRACE(name);
    Reader r(WriteArrays(arrays));
    AnimCurveCore core;
    core.KeyAdd(Sec(9), MakeKey(9, 9, CurveKeyFlag::kLinear));
    const bool sound = std::string(name) == "sound";
    EXPECT_EQ(AnimCurveCoreStorage::Retrieve(core, &r.stream, false, false), sound);
    EXPECT_TRUE(KeysAreSound(core));
    if (sound) {
      ASSERT_EQ(core.GetKeyCount(), 3);
      // Key 1 still has the first record's flags because the first run is two keys long.
      EXPECT_EQ(core.GetKeyFlags(1), CurveKeyFlag::kLinear);
      EXPECT_EQ(core.GetKeyFlags(2), CurveKeyFlag::kCubic | 0x100);
      EXPECT_EQ(r.status.GetCode(), 0);
    } else {
      EXPECT_EQ(core.GetKeyCount(), 0);
      EXPECT_EQ(r.status.GetCode(), 1);
      EXPECT_STREQ(r.status.GetErrorString(), "Corrupted animation data.");
      EXPECT_EQ(core.GetDefaultValue(), 0.5f);
    }
  }
}

// ---- the key list of older files -----------------------------------------------------------

TEST_P(CurveStorageTest, KeyListsRoundTripInTheirVersions) {
  using namespace CurveKeyFlag;
  // Legacy lists are compared loosely: interpolation for every key, tangent mode and data only for
  // cubic keys that are not automatic.
  for (int32_t version : {4004, 4005}) {
    SCOPED_TRACE(version);
    AnimCurveCore core;
    const CurveKeyRecord keys[] = {
        MakeKey(0, 1.0f, kConstant | kConstantNext),
        MakeKey(1, 2.0f, kLinear),
        MakeKey(2, -3.0f, kCubic | kModeUser, 0.5f, -0.25f),
        MakeKey(3, 4.0f, kCubic | kModeUserBroken, 1.5f, 2.0f),
        MakeKey(4, 5.0f, kCubic | kModeAuto),
        MakeKey(5, 6.0f, kCubic | kModeTcb, 0.25f, -0.5f),
    };
    AddKeys(core, keys);
    core.KeySetRightTangentWeighted(2, true);
    core.KeySetRightWeight(2, 0.5f, false);
    core.SetPostExtrapolation(CurveExtrapolation::kRepetition);

    Reader r(Store(core, version));
    AnimCurveCore back;
    ASSERT_TRUE(AnimCurveCoreStorage::Retrieve(back, &r.stream, false, false));
    EXPECT_EQ(r.status.GetCode(), 0) << r.status.GetErrorString();
    ASSERT_EQ(back.GetKeyCount(), core.GetKeyCount());
    for (int32_t i = 0; i < core.GetKeyCount(); ++i) {
      const CurveKeyRecord a = core.GetKey(i);
      const CurveKeyRecord b = back.GetKey(i);
      EXPECT_EQ(a.time, b.time) << i;
      EXPECT_EQ(a.value, b.value) << i;
      EXPECT_EQ(Interp(a.flags), Interp(b.flags)) << i;
      if (IsCubic(a.flags) && !IsAuto(a.flags)) {
        EXPECT_EQ(Mode(a.flags), Mode(b.flags)) << i;
        EXPECT_FLOAT_EQ(a.data0, b.data0) << i;
        EXPECT_FLOAT_EQ(a.data1, b.data1) << i;
      }
    }
    EXPECT_EQ(back.GetKeyFlags(0) & kConstantNext, kConstantNext);
    EXPECT_TRUE(back.KeyIsRightTangentWeighted(2));
    // Compared with a tolerance, not exactly, unlike the array form's bit-for-bit weight check.
    EXPECT_NEAR(back.KeyGetRightWeight(2), 0.5f, 1e-4f);
    EXPECT_EQ(back.GetPostExtrapolation(), CurveExtrapolation::kRepetition);
    EXPECT_TRUE(KeysAreSound(back));
  }
}

// Writes a key list by hand: each key is (seconds, value, letters and numbers after them).
struct ListKey {
  double seconds;
  double value;
  std::vector<char> letters;
  std::vector<double> numbers;
};

// The count is written independently of the list, so tests can make them disagree; all keys go
// into one "Key" field back to back.
std::string WriteList(int32_t version, int32_t count, const std::vector<ListKey>& keys) {
  return WriteFile(true, [&](ZnxFieldStream& w) {
    w.WriteDoubleField("Default", 0.0);
    w.WriteIntField("KeyVer", version);
    w.WriteIntField("KeyCount", count);
    w.BeginField("Key");
    for (const ListKey& k : keys) {
      w.WriteTime(Sec(k.seconds));
      w.WriteDouble(k.value);
      for (char letter : k.letters) w.WriteChar(letter);
      for (double number : k.numbers) w.WriteDouble(number);
    }
    w.EndField();
  });
}

TEST(CurveStorageLegacyTest, DamagedKeysAreDroppedAndTheRestLoads) {
  CurveCorePools::Init();
  struct Case {
    const char* name;
    int32_t count;
    std::vector<ListKey> keys;
    int32_t expected;
    bool reported;
  };
  // Bad keys are dropped and reported while the rest load. A count larger than the list loads what
  // is there, and a count smaller than the list loads only that many keys; neither of these two is
  // reported.
  const Case cases[] = {
      {"sound", 2, {{0, 1, {'L'}, {}}, {1, 2, {'C', 'n'}, {}}}, 2, false},
      {"equal times", 2, {{1, 1, {'L'}, {}}, {1, 2, {'L'}, {}}}, 1, true},
      {"unknown interpolation", 2, {{0, 1, {'X'}, {}}, {1, 2, {'L'}, {}}}, 1, true},
      {"unknown clamp letter", 1, {{0, 1, {'U', 'a', 'z'}, {}}}, 0, true},
      {"count beyond the list", 2000000000, {{0, 1, {'L'}, {}}}, 1, false},
      {"count short of the list", 1, {{0, 1, {'L'}, {}}, {1, 2, {'L'}, {}}}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 4008 - 3 is 4005, the version whose automatic keys carry clamp letters.
    Reader r(WriteList(4008 - 3, c.count, c.keys));  // 4005: clamp letters after automatic keys
    AnimCurveCore core;
    EXPECT_TRUE(AnimCurveCoreStorage::Retrieve(core, &r.stream, false, false));
    EXPECT_EQ(core.GetKeyCount(), c.expected);
    // A huge count must not reserve capacity for keys the list does not contain.
    EXPECT_LE(core.GetKeyCapacity(), 1344) << "no room reserved for keys the list lacks";
    EXPECT_TRUE(KeysAreSound(core));
    if (c.reported) {
      EXPECT_STREQ(r.status.GetErrorString(), "Corrupted animation data found and ignored.");
    } else {
      EXPECT_EQ(r.status.GetCode(), 0);
    }
  }
}

TEST(CurveStorageLegacyTest, OldestListsConvertToCubicKeys) {
  CurveCorePools::Init();
  // Version 3000: a Bezier key with handles, then a linear key.
  Reader r(WriteList(3000, 3,
                     {{0, 0, {'B', 'b'}, {0.0, 1.0}}, {1, 3, {'B', 'b'}, {2.0, 3.0}}, {2, 5, {'L'}, {}}}));
  AnimCurveCore core;
  ASSERT_TRUE(AnimCurveCoreStorage::Retrieve(core, &r.stream, false, false));
  ASSERT_EQ(core.GetKeyCount(), 3);
  // The last key turns cubic, then takes its slope from the user key before it.
  EXPECT_TRUE(CurveKeyFlag::IsCubicUser(core.GetKeyFlags(2)));
  // Bezier handles of the first key became derivatives: (handle - value) * 3 / interval.
  EXPECT_FLOAT_EQ(core.GetKey(0).data1, 3.0f);
  EXPECT_TRUE(KeysAreSound(core));
  // Evaluates at 0, 0.5 and 1 second; converted tangents must not produce infinities or NaNs.
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(core.Evaluate(Sec(0.5 * i)))) << i;
}

}  // namespace
