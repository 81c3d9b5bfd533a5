/*
 * Tests AbcReader on hand-built ABC from the test writer and, when present, on a haxe-built file.
 * The checks cover dumps compared with an independent Python dumper, type-name resolution, empty
 * pools, refused inputs, huge counts, cut and byte-changed files, and the primitive reads. Read
 * wraps each byte vector in an AbcFile of exactly that size, and ReadResult releases it when it
 * leaves scope, so the tables of a failed read can still be inspected. Most refusal tests start
 * from FullAbcFixture and change one thing, so each refusal follows from that change.
 */
#include "uikit/orl/as3/runtime/abc_reader.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/test_abc_dump.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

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
using Testing::FullAbcFixture;
using Testing::SlotTrait;

// The file over the bytes, read; null when the read failed.
struct ReadResult {
  // The file is kept even when the read fails, so tests can look at the partly filled tables.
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

class AbcReaderTest : public Calyxa::Testing::KitTest {
 protected:
  // The text abc_dump.py prints for the bytes.
  static std::string PythonDump(const std::vector<uint8_t>& bytes) {
    // The bytes go to a temporary folder, and the script's standard output is returned; a non-zero
    // exit fails the test, but the output is returned all the same.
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
    // A failed read yields an empty string, which the caller asserts against.
    return result.ok ? Testing::DumpAbcFile(*result.file) : std::string();
  }
};

TEST_F(AbcReaderTest, FixturesReadAsTheIndependentDumpSaysTheyShould) {
  // An empty writer's output is included, so the smallest file is compared as well.
  std::vector<std::vector<uint8_t>> fixtures = {FullAbcFixture().Build(), AbcWriter().Build()};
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

using AbcNamesTest = Testing::VMTest;

// Each multiname of the haxe-built file, made into the VM's multiname from its pool entry, prints
// as the independent dump says it should.
TEST_F(AbcNamesTest, HaxeMultinamesBecomeTheVMsMultinames) {
#ifndef VISTREL_HAXE_ABC
  GTEST_SKIP() << "haxe is not installed";
#else
  std::ifstream haxe(VISTREL_HAXE_ABC, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(haxe), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "haxe");
  AbcReader reader;
  ASSERT_TRUE(reader.ReadFile(*abc));
  GcPtr<VMAbcFile> file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, vm->GetFrontDomain()));
  abc->Release();
  auto space = [](const Namespace* ns) {
    return std::to_string(ns->GetKind()) + ":" + Testing::EscapeAbcText(ns->GetUri().ToCStr(), ns->GetUri().GetSize());
  };
  std::string printed;
  const auto& records = file->GetAbcFile().GetConstPool().multinames;
  // Entry 0 is skipped because it is the implicit QName that the data does not hold.
  for (size_t i = 1; i < records.GetSize(); ++i) {
    const Multiname name(*file, records[i]);
    ASSERT_FALSE(vm->IsExceptionPending()) << i;
    std::string where = "-";
    if (name.IsNamespaceSet()) {
      where = "[";
      for (size_t j = 0; j < name.GetNamespaceSet()->GetSize(); ++j) where += (j ? "," : "") + space(name.GetNamespaceSet()->Get(j));
      where += "]";
    } else if (name.GetNamespace()) {
      where = space(name.GetNamespace());
    }
    std::string text = "-";
    if (!name.GetName().IsUndefined()) {
      const ASString s = name.GetName().AsString();
      text = Testing::EscapeAbcText(s.ToCStr(), s.GetSize());
    }
    // Each line holds the index, the flags, the namespace or set as kind:uri, and the escaped
    // name, with - for what is absent; the Python script's --names output is expected to match
    // byte for byte.
    printed += "name " + std::to_string(i) + " " + std::to_string(name.GetFlags()) + " " + where + " " + text + "\n";
  }
  Calyxa::Testing::TestFolder folder("abc_names");
  const std::string path = folder.PathOf("file.abc");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const Calyxa::Testing::ChildResult python = Calyxa::Testing::RunChildProcess(
      {Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/abc_dump.py", "--names", path});
  ASSERT_EQ(python.ExitCode, 0);
  EXPECT_EQ(printed, python.Output);
#endif
}

TEST_F(AbcReaderTest, TypeNamesResolveAgainstTheWholePool) {
  ReadResult r;
  Read(FullAbcFixture().Build(), r);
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
  // Each chain entry names the entry after it as its base with one parameter, so every chain entry
  // is deferred in the first pass.
  for (uint32_t i = 1; i < n; ++i) chain.Multiname(0x1D, {i + 1, 1, 0});
  chain.QName(0, base);
  ReadResult c;
  Read(chain.Build(), c);
  ASSERT_TRUE(c.ok);
  // Entry n - 1 is the last of the chain; its base is the QName added after it, so the deferred
  // pass copies kind 0 and the name.
  EXPECT_EQ(c.file->GetConstPool().multinames[n - 1].kind, 0u);
  EXPECT_EQ(c.file->GetConstPool().multinames[n - 1].nameIndex, base);
}

TEST_F(AbcReaderTest, EntryZeroAndEmptyPools) {
  for (const bool countOne : {false, true}) {
    // Minor 16, then major 46, as little-endian 16-bit values: the one version the reader accepts.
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
    const char* text = nullptr;
    uint32_t length = 1;
    ASSERT_TRUE(r.file->GetString(0, text, length));
    EXPECT_EQ(length, 0u);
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
    // Each row starts from a fresh fixture, so only its own change can explain the refusal; the
    // unchanged fixture is then shown to read.
    AbcWriter w = FullAbcFixture();
    row.change(w);
    EXPECT_FALSE(Reads(w.Build())) << row.what;
  }
  EXPECT_TRUE(Reads(FullAbcFixture().Build()));
  // A refused version is refused before anything else is read: the pools stay empty.
  AbcWriter w = FullAbcFixture();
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
  // Constant kind 0x02 is refused, so the read fails inside the second body, after the first
  // body's mapping was stored.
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
    // Growth under 1 MiB shows that ReadCount refused each count before any reservation sized by
    // it.
    EXPECT_LT(sysAlloc.bytes, before + (size_t(1) << 20)) << place;
  }
}

TEST_F(AbcReaderTest, DamagedFilesReadOrFailWithinTheirBytes) {
  // Each prefix and each one-byte change goes into a buffer of exactly its size, so that a read
  // past the end is caught by the address sanitizer.
  const std::vector<uint8_t> full = FullAbcFixture().Build();
  // Every proper prefix must fail. With n = 0 the vector is empty and its data may be null, which
  // ReadFile refuses first.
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
  // Every value at every position of a small file: a read may succeed or fail, but when it
  // succeeds the dump must walk the stored pointers within the buffer.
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
  // Varints are the abc_file test's rows.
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
  // One byte short of a double must fail.
  EXPECT_FALSE(ReadDouble(p, d + 7, value));
  for (uint32_t k = 0; k < 256; ++k) {
    // The test expects these constant kinds to be accepted: 0x00 to 0x0C except 0x02, 0x07 and
    // 0x09, and 0x16 to 0x1A.
    const bool expected = k <= 0x0C ? k != 0x02 && k != 0x07 && k != 0x09 : (k >= 0x16 && k <= 0x1A);
    EXPECT_EQ(IsConstantKind(k), expected) << k;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
