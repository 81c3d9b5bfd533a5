#include "uikit/orl/as3/runtime/abc_reader.h"

#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/test_abc_dump.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/test_child_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::AbcWriter;

// The file over the bytes, read; null when the read failed.
struct ReadResult {
  AbcFile* file = nullptr;
  bool ok = false;
  ~ReadResult() {
    if (file) file->Release();
  }
};

void Read(const std::vector<uint8_t>& bytes, ReadResult& result) {
  result.file = new AbcFile(bytes.data(), uint32_t(bytes.size()), "test");
  AbcReader reader;
  result.ok = reader.ReadFile(*result.file);
}

bool Reads(const std::vector<uint8_t>& bytes) {
  ReadResult result;
  Read(bytes, result);
  return result.ok;
}

AbcWriter::Trait SlotTrait(uint32_t name, uint32_t id, uint32_t valueIndex = 0, uint8_t valueKind = 0) {
  AbcWriter::Trait t;
  t.name = name;
  t.kind = 0;
  t.id = id;
  t.valueIndex = valueIndex;
  t.valueKind = valueKind;
  return t;
}

// Every pool, every multiname kind, a type application before its base, optional parameters and
// parameter names, metadata, an interface and a class with a protected namespace, every trait
// kind, a script, and bodies with exceptions and activation traits.
AbcWriter FullFixture() {
  AbcWriter w;
  w.Int(-5);
  w.Int(0x7FFFFFFF);
  w.UInt(0xFFFFFFFF);
  w.UInt(7);
  w.Double(1.5);
  w.Double(-0.0);
  w.Double(std::nan(""));
  const uint32_t empty = w.String("");
  const uint32_t pkg = w.String("flash.geom");
  const uint32_t point = w.String("Point");
  const uint32_t x = w.String("x");
  const uint32_t utf8 = w.String("\xC3\xA9t\xC3\xA9\\\n");
  const uint32_t vec = w.String("Vector");
  const uint32_t meta = w.String("Meta");
  const uint32_t nsPublic = w.Namespace(0x16, pkg);
  const uint32_t nsPlain = w.Namespace(0x08, utf8);
  const uint32_t nsProtected = w.Namespace(0x18, point);
  const uint32_t nsStaticProtected = w.Namespace(0x1A, point);
  const uint32_t nsPrivate = w.Namespace(0x05, empty);
  const uint32_t nsExplicit = w.Namespace(0x19, x);
  const uint32_t nsInternal = w.Namespace(0x17, pkg);
  const uint32_t set = w.NamespaceSet({nsPublic, nsInternal, nsPrivate});
  w.NamespaceSet({nsPlain});
  // A type application whose base (entry 3) and parameter come later.
  const uint32_t typeName = w.Multiname(0x1D, {3, 1, 4});
  const uint32_t pointName = w.QName(nsPublic, point);
  const uint32_t vecName = w.QName(nsPublic, vec);
  const uint32_t xName = w.QName(nsPublic, x);
  w.Multiname(0x0D, {nsExplicit, x});         // QNameA
  w.Multiname(0x0F, {x});                     // RTQName
  w.Multiname(0x10, {x});                     // RTQNameA
  w.Multiname(0x11, {});                      // RTQNameL
  w.Multiname(0x12, {});                      // RTQNameLA
  w.Multiname(0x09, {x, set});                // Multiname
  w.Multiname(0x0E, {x, set});                // MultinameA
  w.Multiname(0x1B, {set});                   // MultinameL
  w.Multiname(0x1C, {set});                   // MultinameLA
  w.Multiname(0x1D, {vecName, 1, xName});     // a type application after its base
  w.Multiname(0x1D, {15, 1, pointName});      // on itself: stays unresolved
  w.Multiname(0x1D, {1000, 1, pointName});    // past the pool: stays unresolved
  (void)typeName;
  (void)nsStaticProtected;

  AbcWriter::Method withOptions;
  withOptions.params = {pointName, 0, xName};
  withOptions.returnType = pointName;
  withOptions.name = x;
  withOptions.flags = 0x08 | 0x80 | 0x04;  // optional, named, rest
  withOptions.options = {{1, 0x03}, {0, 0x0C}};
  withOptions.paramNames = {x, point, vec};
  const uint32_t m0 = w.AddMethod(withOptions);
  const uint32_t bodiless = w.AddMethod(AbcWriter::Method());
  const uint32_t init = w.AddEmptyMethod();
  AbcWriter::Metadata md;
  md.name = meta;
  md.items = {{x, point}, {0, vec}};
  const uint32_t mdIndex = w.AddMetadata(md);
  w.AddMetadata(AbcWriter::Metadata());

  AbcWriter::Instance iface;
  iface.name = xName;
  iface.flags = 0x04;
  iface.init = bodiless;
  w.AddClass(iface, AbcWriter::ClassEntry{init, {}});
  AbcWriter::Instance cls;
  cls.name = pointName;
  cls.superName = 0;
  cls.flags = 0x08 | 0x01;
  cls.protectedNs = nsProtected;
  cls.interfaces = {xName};
  cls.init = init;
  cls.traits.push_back(SlotTrait(xName, 1, 2, 0x06));
  cls.traits.push_back(SlotTrait(vecName, 2));
  AbcWriter::Trait constant = SlotTrait(pointName, 3, 1, 0x01);
  constant.kind = 0x06 | 0x40;
  constant.metadata = {mdIndex};
  cls.traits.push_back(constant);
  for (uint8_t kind : {0x01, 0x02, 0x03, 0x21, 0x12}) {
    AbcWriter::Trait t;
    t.name = xName;
    t.kind = kind;
    t.id = 0;
    t.index = m0;
    cls.traits.push_back(t);
  }
  AbcWriter::ClassEntry statics{init, {SlotTrait(xName, 1, 0x01, 0x0B)}};
  w.AddClass(cls, statics);

  AbcWriter::Script script;
  script.init = init;
  AbcWriter::Trait classTrait;
  classTrait.name = pointName;
  classTrait.kind = 0x04;
  classTrait.id = 1;
  classTrait.index = 1;
  AbcWriter::Trait functionTrait;
  functionTrait.name = xName;
  functionTrait.kind = 0x05;
  functionTrait.id = 2;
  functionTrait.index = m0;
  script.traits = {classTrait, functionTrait, SlotTrait(vecName, 3, 2, 0x0C)};
  w.AddScript(script);

  AbcWriter::Body body;
  body.method = m0;
  body.maxStack = 3;
  body.locals = 4;
  body.initScope = 1;
  body.maxScope = 2;
  body.code = {0xD0, 0x30, 0x47};
  body.exceptions = {{0, 2, 2, pointName, xName}, {1, 2, 3, 0, 0}};
  body.traits = {SlotTrait(xName, 1)};
  w.AddBody(body);
  return w;
}

class AbcReaderTest : public Calyxa::Testing::KitTest {
 protected:
  // The text abc_dump.py prints for the bytes.
  static std::string PythonDump(const std::vector<uint8_t>& bytes) {
    Calyxa::Testing::TestFolder folder("abc_dump");
    const std::string path = folder.PathOf("file.abc");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Calyxa::Testing::ChildResult result = Calyxa::Testing::RunChildProcess(
        {Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/abc_dump.py", path});
    EXPECT_EQ(result.ExitCode, 0);
    return result.Output;
  }
  static std::string CppDump(const std::vector<uint8_t>& bytes) {
    ReadResult result;
    Read(bytes, result);
    EXPECT_TRUE(result.ok);
    return result.ok ? Testing::DumpAbcFile(*result.file) : std::string();
  }
};

TEST_F(AbcReaderTest, FixturesReadAsTheIndependentDumpSaysTheyShould) {
  std::vector<std::vector<uint8_t>> fixtures = {FullFixture().Build(), AbcWriter().Build()};
#ifdef VISTREL_HAXE_ABC
  std::ifstream haxe(VISTREL_HAXE_ABC, std::ios::binary);
  ASSERT_TRUE(haxe) << VISTREL_HAXE_ABC;
  fixtures.emplace_back(std::istreambuf_iterator<char>(haxe), std::istreambuf_iterator<char>());
#else
  std::printf("haxe is not installed: only the hand-made ABC fixtures are compared\n");
#endif
  for (const std::vector<uint8_t>& bytes : fixtures) {
    const std::string cpp = CppDump(bytes);
    ASSERT_FALSE(cpp.empty());
    EXPECT_EQ(cpp, PythonDump(bytes));
  }
}

TEST_F(AbcReaderTest, TypeNamesResolveAgainstTheWholePool) {
  ReadResult r;
  Read(FullFixture().Build(), r);
  ASSERT_TRUE(r.ok);
  const auto& names = r.file->GetConstPool().multinames;
  // Entry 1 names base 3 (flash.geom::x, read later) with parameter 4.
  EXPECT_EQ(names[1].kind, 0u);
  EXPECT_EQ(names[1].nsIndex, names[3].nsIndex);
  EXPECT_EQ(names[1].nameIndex, names[3].nameIndex);
  EXPECT_EQ(names[1].typeParamIndex, 4u);
  // On itself, and past the pool: kind 16, no namespace, name 0, the parameter kept.
  for (size_t i : {15, 16}) {
    EXPECT_EQ(names[i].kind, uint32_t(MultinameRecord::Kind_TypeName));
    EXPECT_EQ(names[i].nsIndex, MultinameRecord::kNoNamespace);
    EXPECT_EQ(names[i].nameIndex, 0u);
    EXPECT_EQ(names[i].typeParamIndex, 2u);
  }
  // A long chain of type applications, each on the next, resolves without recursion.
  AbcWriter chain;
  const uint32_t base = chain.String("x");
  const uint32_t n = 5000;
  for (uint32_t i = 1; i < n; ++i) chain.Multiname(0x1D, {i + 1, 1, 0});
  chain.QName(0, base);
  ReadResult c;
  Read(chain.Build(), c);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.file->GetConstPool().multinames[n - 1].kind, 0u);
  EXPECT_EQ(c.file->GetConstPool().multinames[n - 1].nameIndex, base);
}

TEST_F(AbcReaderTest, EntryZeroAndEmptyPools) {
  for (const bool countOne : {false, true}) {
    std::vector<uint8_t> bytes = {0x10, 0x00, 0x2E, 0x00};
    // Seven pools of count 0 or 1, then no methods, metadata, classes, scripts or bodies.
    for (int i = 0; i < 7; ++i) bytes.push_back(countOne ? 1 : 0);
    for (int i = 0; i < 5; ++i) bytes.push_back(0);
    ReadResult r;
    Read(bytes, r);
    ASSERT_TRUE(r.ok) << countOne;
    const AbcConstPool& pool = r.file->GetConstPool();
    EXPECT_EQ(pool.ints.GetSize(), 1u);
    EXPECT_EQ(pool.ints[0], 0);
    EXPECT_EQ(pool.uints.GetSize(), 1u);
    EXPECT_EQ(pool.strings.GetSize(), 1u);
    ASSERT_EQ(pool.namespaces.GetSize(), 1u);
    EXPECT_EQ(pool.namespaces[0].kind, 0u);
    EXPECT_EQ(pool.namespaces[0].nameLength, 0u);
    EXPECT_EQ(pool.namespaceSets.GetSize(), 1u);
    EXPECT_EQ(pool.namespaceSets[0], nullptr);
    ASSERT_EQ(pool.multinames.GetSize(), 1u);
    EXPECT_EQ(pool.multinames[0].kind, 0u);
    EXPECT_EQ(pool.multinames[0].typeParamIndex, MultinameRecord::kNoTypeParameter);
    EXPECT_EQ(GetDouble(pool, 0, r.file->GetDataEnd()), 0.0);
    EXPECT_FALSE(std::signbit(GetDouble(pool, 0, r.file->GetDataEnd())));
    AbcText text;
    ASSERT_TRUE(DecodeString(pool.strings[0], r.file->GetDataEnd(), text));
    EXPECT_EQ(text.length, 0u);
  }
}

TEST_F(AbcReaderTest, RefusedFiles) {
  struct Row {
    const char* what;
    void (*change)(AbcWriter&);
  };
  const Row rows[] = {
      {"version 46.17", [](AbcWriter& w) { w.minor = 17; }},
      {"version 47.16", [](AbcWriter& w) { w.major = 47; }},
      {"version 16.46", [](AbcWriter& w) { w.major = 16, w.minor = 46; }},
      {"unknown namespace kind", [](AbcWriter& w) { w.Namespace(0x02, 0); }},
      {"namespace 0 in a set", [](AbcWriter& w) { w.NamespaceSet({1, 0}); }},
      {"namespace past the pool in a set", [](AbcWriter& w) { w.NamespaceSet({60}); }},
      {"unknown multiname kind", [](AbcWriter& w) { w.Multiname(0x02, {}); }},
      {"type parameter count 2", [](AbcWriter& w) { w.Multiname(0x1D, {3, 2, 3, 3}); }},
      {"type parameter past the pool", [](AbcWriter& w) { w.Multiname(0x1D, {3, 1, 70}); }},
      {"multiname namespace past the pool", [](AbcWriter& w) { w.QName(60, 1); }},
      {"multiname name past the pool", [](AbcWriter& w) { w.QName(1, 600); }},
      {"namespace name past the pool", [](AbcWriter& w) { w.Namespace(0x16, 600); }},
      {"namespace set past the pool", [](AbcWriter& w) { w.Multiname(0x1B, {60}); }},
      {"constant kind 0x02", [](AbcWriter& w) { w.AddScript({0, {SlotTrait(3, 1, 1, 0x02)}}); }},
      {"negative trait name", [](AbcWriter& w) { w.AddScript({0, {SlotTrait(0x80000000u, 1)}}); }},
      {"negative script initialiser", [](AbcWriter& w) { w.AddScript({0xFFFFFFFFu, {}}); }},
      {"body of a method the file lacks", [](AbcWriter& w) {
         AbcWriter::Body b;
         b.method = 1000000;
         w.AddBody(b);
       }},
  };
  for (const Row& row : rows) {
    AbcWriter w = FullFixture();
    row.change(w);
    EXPECT_FALSE(Reads(w.Build())) << row.what;
  }
  EXPECT_TRUE(Reads(FullFixture().Build()));
  // A refused version is refused before anything else is read: the pools stay empty.
  AbcWriter w = FullFixture();
  w.minor = 17;
  const std::vector<uint8_t> bytes = w.Build();
  ReadResult r;
  Read(bytes, r);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.file->GetConstPool().ints.GetSize(), 0u);
}

TEST_F(AbcReaderTest, ABodyWithBadTraitsLeavesItsMethodWithoutABody) {
  AbcWriter w;
  w.String("x");
  w.AddEmptyMethod();
  const uint32_t second = w.AddMethod(AbcWriter::Method());
  AbcWriter::Body bad;
  bad.method = second;
  bad.traits = {SlotTrait(1, 1, 1, 0x02)};
  w.AddBody(bad);
  ReadResult r;
  Read(w.Build(), r);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.file->GetMethodBodyIndex(0), 0);
  EXPECT_EQ(r.file->GetMethodBodyIndex(second), -1);
  EXPECT_EQ(r.file->GetMethodBodyIndex(99), -1);
}

TEST_F(AbcReaderTest, HugeCountsAllocateNothingLarge) {
  // 2^32 - 1 announced in each place a count stands, in a file of about twenty bytes.
  for (int place = 0; place < 12; ++place) {
    std::vector<uint8_t> bytes = {0x10, 0x00, 0x2E, 0x00};
    for (int i = 0; i < 12; ++i) {
      if (i == place) {
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
      } else {
        bytes.push_back(0);
      }
    }
    const size_t before = sysAlloc.bytes;
    ReadResult r;
    Read(bytes, r);
    EXPECT_FALSE(r.ok) << place;
    EXPECT_LT(sysAlloc.bytes, before + (size_t(1) << 20)) << place;
  }
}

TEST_F(AbcReaderTest, DamagedFilesReadOrFailWithinTheirBytes) {
  // Each prefix and each one-byte change goes into a buffer of exactly its size, so that a read
  // past the end is caught by the address sanitizer.
  const std::vector<uint8_t> full = FullFixture().Build();
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> prefix(full.begin(), full.begin() + std::ptrdiff_t(n));
    ReadResult r;
    Read(prefix, r);
    EXPECT_FALSE(r.ok) << n;
  }
  AbcWriter small;
  small.String("ab");
  small.QName(0, 1);
  small.AddEmptyMethod();
  small.AddScript({0, {SlotTrait(1, 1, 1, 0x01)}});
  const std::vector<uint8_t> bytes = small.Build();
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (unsigned v = 0; v < 256; ++v) {
      std::vector<uint8_t> changed = bytes;
      changed[i] = uint8_t(v);
      ReadResult r;
      Read(changed, r);
      if (r.ok) {
        EXPECT_FALSE(Testing::DumpAbcFile(*r.file).empty()) << i << " " << v;
      }
    }
  }
}

TEST_F(AbcReaderTest, PrimitiveReads) {
  struct Row {
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t value;
    size_t used;
  };
  const Row rows[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, 0xFFFFFFFF, 5},
      // Five continuation bytes: the fifth ends the value, the sixth is not read.
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true, 0, 5},
      {{0x80, 0x80}, false, 0, 0},
  };
  for (const Row& row : rows) {
    const uint8_t* p = row.bytes.data();
    uint32_t v = 0;
    ASSERT_EQ(ReadVarint(p, row.bytes.data() + row.bytes.size(), v), row.ok);
    if (row.ok) {
      EXPECT_EQ(v, row.value);
      EXPECT_EQ(size_t(p - row.bytes.data()), row.used);
    }
  }
  const uint8_t s24[] = {0xFE, 0xFF, 0xFF, 0x01, 0x00, 0x80};
  const uint8_t* p = s24;
  int32_t s = 0;
  ASSERT_TRUE(ReadS24(p, s24 + 6, s));
  EXPECT_EQ(s, -2);
  ASSERT_TRUE(ReadS24(p, s24 + 6, s));
  EXPECT_EQ(s, -8388607);
  EXPECT_FALSE(ReadS24(p, s24 + 6, s));
  const uint8_t u16[] = {0x34, 0x12};
  p = u16;
  uint32_t u = 0;
  ASSERT_TRUE(ReadU16(p, u16 + 2, u));
  EXPECT_EQ(u, 0x1234u);
  // 1.5 as IEEE 754 binary64, little-endian.
  const uint8_t d[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  p = d;
  double value = 0;
  ASSERT_TRUE(ReadDouble(p, d + 8, value));
  EXPECT_EQ(value, 1.5);
  p = d;
  EXPECT_FALSE(ReadDouble(p, d + 7, value));
  for (uint32_t k = 0; k < 256; ++k) {
    const bool expected = k <= 0x0C ? k != 0x02 && k != 0x07 && k != 0x09 : (k >= 0x16 && k <= 0x1A);
    EXPECT_EQ(IsConstantKind(k), expected) << k;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
