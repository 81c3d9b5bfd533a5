/*
 * Tests the native reader's property handling end to end: each test writes a small file with
 * WriteNativeTestFile, reopens it with a ZnxFieldStream or a reader, and checks the objects and
 * files that come out. Properties70Test builds an "Object" block whose "Properties70" entries a
 * lambda fills, then runs ReadProperties70 on a fresh object. The other tests cover the blob and
 * file holders, ReplaceUrlPart, property templates applied per class, extraction of embedded files
 * with their consumers repointed, and ReadByteArrayInto.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_native_data_holders.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_property_templates.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"

namespace {

// access with F_OK asks only whether the path exists, not whether it can be read or written.
bool FileExistsAt(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class Properties70Test : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mObject = ZnxObject::Create(mManager, "object");
  }
  void TearDown() override { mManager->Destroy(); }

  // Writes an "Object" block whose "Properties70" the body fills, and reads it into mObject.
  void ReadBlock(const std::function<void(ZnxFieldStream&)>& entries, int32_t version = 7500) {
    const std::string path = mFolder.Sub("p.znx");
    ZnxNativeTestFile form;
    form.mVersion = version;
    ASSERT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) {
      w.BeginField("Object");
      w.BeginBlock();
      w.BeginField("Properties70");
      w.BeginBlock();
      entries(w);
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
    }));
    ZnxFieldStream r(&mStatus, version >= 7500);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenFile(path.c_str())) << mStatus.GetErrorString();
    ASSERT_TRUE(r.OpenField("Object"));
    ASSERT_TRUE(r.EnterBlock());
    // Only expected, not asserted, so the tests can still inspect results and mStatus. Every test
    // using ReadBlock therefore also expects true, including the blob test that leaves an error in
    // mStatus.
    EXPECT_TRUE(ReadProperties70(&r, mObject));
    r.LeaveBlock();
    r.CloseField();
  }

  ZnxProperty Prop(const char* path) { return mObject->FindPropertyByPath(path, true); }

  ZnxTestFolder mFolder;
  ZnxStatus mStatus;
  ZnxManager* mManager = nullptr;
  ZnxObject* mObject = nullptr;
};

// Writes one "BinaryData" field holding the raw bytes. An empty string gives a zero-length chunk,
// which the blob test uses as its broken chunk.
void Chunk(ZnxFieldStream& w, const std::string& bytes) {
  w.BeginField("BinaryData");
  w.WriteRaw(bytes.data(), static_cast<int64_t>(bytes.size()));
  w.EndField();
}

TEST_F(Properties70Test, FlagLettersAndMasks) {
  ZnxProperty existing = ZnxProperty::Create(mObject, ZnxIntegerDT, "Flagged");
  existing.SetFlag(0x2 | 0x4 | 0x10 | 0x20, true);
  ReadBlock([](ZnxFieldStream& w) {
    // Because the letters contain U, the two values after the value (0 and 9) are read as the min
    // and max limits.
    BeginP(w, "Marked", "int", "Integer", "A+U"), w.WriteInt(5), w.WriteInt(0), w.WriteInt(9), w.EndField();
    BeginP(w, "Flagged", "int", "Integer", ""), w.WriteInt(1), w.EndField();
    BeginP(w, "Lock7", "int", "Integer", "L7"), w.WriteInt(1), w.EndField();
    BeginP(w, "Lock0", "int", "Integer", "L0"), w.WriteInt(1), w.EndField();
    BeginP(w, "LockEnd", "int", "Integer", "AL"), w.WriteInt(1), w.EndField();
    BeginP(w, "Muteb", "int", "Integer", "Mb"), w.WriteInt(1), w.EndField();
  });
  EXPECT_FALSE(mStatus.Error()) << mStatus.GetErrorString();
  const ZnxProperty marked = Prop("Marked");
  ASSERT_TRUE(marked.IsValid());
  // The mask 0x3F keeps bits 0 to 5. The letters A+U are expected to yield 0x2, 0x4 and 0x10, plus
  // 0x8, which this property gets only because the read created it.
  EXPECT_EQ(marked.GetFlags() & 0x3F, 0x2u | 0x4u | 0x10u | 0x8u) << "created by the read: 0x8";
  EXPECT_EQ(marked.Get<int32_t>(), 5);
  EXPECT_DOUBLE_EQ(Prop("Marked").GetMinLimit(), 0.0);
  EXPECT_DOUBLE_EQ(Prop("Marked").GetMaxLimit(), 9.0);
  EXPECT_EQ(Prop("Flagged").GetFlags() & (0x2 | 0x4 | 0x10 | 0x20 | 0x780 | 0x7800), 0u);
  // 0x780 covers bits 7 to 10. "L7" is expected to set bits 7 to 9 (0x380), while "L0" and a bare
  // trailing L ("AL") both set all four bits (0x780).
  EXPECT_EQ(Prop("Lock7").GetFlags() & 0x780, 0x380u);
  EXPECT_EQ(Prop("Lock0").GetFlags() & 0x780, 0x780u);
  EXPECT_EQ(Prop("LockEnd").GetFlags() & 0x780, 0x780u);
  // 0x7800 covers bits 11 to 14, and shifting right by 11 yields a 4-bit number. "Mb" is expected
  // to give 11, so the raw bits are 11 << 11 = 0x5800.
  EXPECT_EQ((Prop("Muteb").GetFlags() & 0x7800) >> 11, 11u);
}

TEST_F(Properties70Test, ChildrenLimitsEnumsAndTypes) {
  // Both exist before the read, so "Group" can act as the parent for "Group|Child" and "AnInt"
  // keeps its integer type.
  ZnxProperty::Create(mObject, ZnxCompoundDT, "Group");
  ZnxProperty::Create(mObject, ZnxIntegerDT, "AnInt");
  ReadBlock([](ZnxFieldStream& w) {
    BeginP(w, "Group|Child", "double", "Number", ""), w.WriteDouble(2.5), w.EndField();
    BeginP(w, "Nowhere|Child", "double", "Number", ""), w.WriteDouble(1.0), w.EndField();
    // The empty data type name leaves "bool" to choose the type. U makes the two doubles after the
    // value its limits.
    BeginP(w, "Switch", "bool", "", "U"), w.WriteBool(true), w.WriteDouble(0.0), w.WriteDouble(1.0), w.EndField();
    // The value 2 comes first, then the enum entries in one string separated by '~'. Three entries
    // are expected.
    BeginP(w, "Choice", "enum", "", "U"), w.WriteInt(2), w.WriteString("Red~Green~Blue"), w.EndField();
    // The entry says double but holds an int. Since "AnInt" already exists as an integer, its own
    // type decides how the value is read.
    BeginP(w, "AnInt", "double", "Number", ""), w.WriteInt(7), w.EndField();
    // An unknown data type name falls back to the type name "double".
    BeginP(w, "ByType", "double", "NoSuchType", ""), w.WriteDouble(3.25), w.EndField();
    // When neither name gives a known data type, the entry is skipped and no property is made.
    BeginP(w, "Unknown", "NoSuchType", "", ""), w.WriteDouble(1.0), w.EndField();
    // An empty DateTime string is expected to yield an invalid date rather than an error.
    BeginP(w, "When", "DateTime", "", ""), w.WriteString(""), w.EndField();
  });
  const ZnxProperty child = Prop("Group|Child");
  ASSERT_TRUE(child.IsValid());
  EXPECT_DOUBLE_EQ(child.Get<double>(), 2.5);
  EXPECT_FALSE(Prop("Nowhere|Child").IsValid());
  EXPECT_FALSE(Prop("Child").IsValid());
  EXPECT_TRUE(Prop("Switch").Get<bool>());
  EXPECT_DOUBLE_EQ(Prop("Switch").GetMinLimit(), 0.0);
  EXPECT_DOUBLE_EQ(Prop("Switch").GetMaxLimit(), 1.0);
  const ZnxProperty choice = Prop("Choice");
  ASSERT_EQ(choice.GetEnumCount(), 3);
  EXPECT_STREQ(choice.GetEnumValue(0), "Red");
  EXPECT_STREQ(choice.GetEnumValue(2), "Blue");
  EXPECT_EQ(choice.Get<int32_t>(), 2);
  EXPECT_EQ(Prop("AnInt").Get<int32_t>(), 7) << "the property's own type decides the read";
  EXPECT_DOUBLE_EQ(Prop("ByType").Get<double>(), 3.25);
  EXPECT_FALSE(Prop("Unknown").IsValid());
  EXPECT_FALSE(Prop("When").Get<ZnxDateTime>().IsValid());
}

TEST_F(Properties70Test, BlobsTakeTheDeclaredSizeOrNothing) {
  // "Broken" is given a 4-byte blob before the read, so the test can show that a failed chunk read
  // leaves the old value in place.
  ZnxBlob before("keep", 4);
  ZnxProperty kept = ZnxProperty::Create(mObject, ZnxBlobDT, "Broken");
  kept.Set(&before, 21);
  ReadBlock([](ZnxFieldStream& w) {
    // 10 bytes are declared and two 6-byte chunks supply 12. Only the first 10, "abcdefghij", are
    // expected to be kept.
    BeginP(w, "Whole", "Blob", "", "");
    w.WriteInt(10);
    w.BeginBlock();
    Chunk(w, "abcdef");
    Chunk(w, "ghijkl");
    w.EndBlock();
    w.EndField();
    // 10 bytes are declared, but the second chunk is empty. This is expected to set the chunk
    // decoding error and leave the old blob in place.
    BeginP(w, "Broken", "Blob", "", "");
    w.WriteInt(10);
    w.BeginBlock();
    Chunk(w, "abcdef");
    Chunk(w, "");
    w.EndBlock();
    w.EndField();
    // Placed after the broken blob to show that the remaining entries of the block are still read.
    BeginP(w, "After", "int", "Integer", ""), w.WriteInt(3), w.EndField();
  });
  const ZnxBlob whole = Prop("Whole").Get<ZnxBlob>();
  ASSERT_EQ(whole.GetSize(), 10);
  EXPECT_EQ(std::string(static_cast<const char*>(whole.GetData()), 10), "abcdefghij");
  EXPECT_STREQ(mStatus.GetErrorString(), "Error decoding binary data chunk. The file may be corrupted.");
  EXPECT_TRUE(Prop("Broken").Get<ZnxBlob>() == before);
  EXPECT_EQ(Prop("After").Get<int32_t>(), 3) << "the block goes on after a broken chunk";
}

TEST(NativeDataHolders, BlobsNeverGrowPastWhatArrivesAndTheSource) {
  // The constructor argument is the source size. A negative declared size is refused by Begin.
  ZnxNativeBlobHolder negative(100);
  EXPECT_FALSE(negative.Begin(-1));

  // A size far beyond the source: only what arrived is kept, the rest is not allocated.
  ZnxNativeBlobHolder forged(16);
  // Begin accepts 2000000000 against a 16-byte source. After a 4-byte write the blob is 16 bytes,
  // the source size.
  ASSERT_TRUE(forged.Begin(2000000000));
  EXPECT_TRUE(forged.Write("abcd", 4));
  EXPECT_EQ(forged.TakeBlob().GetSize(), 16);

  // The source is large enough, so the declared 10 is the cap. 4 + 7 = 11 exceeds it, so the
  // second write fails.
  ZnxNativeBlobHolder short_(1000);
  ASSERT_TRUE(short_.Begin(10));
  EXPECT_TRUE(short_.Write("wxyz", 4));
  EXPECT_FALSE(short_.Write("1234567", 7)) << "past the declared size";
  const ZnxBlob blob = short_.TakeBlob();
  ASSERT_EQ(blob.GetSize(), 10);
  const std::string bytes(static_cast<const char*>(blob.GetData()), 10);
  // The refused write adds nothing: the blob keeps "wxyz" and zero-fills the remaining six bytes.
  EXPECT_EQ(bytes, std::string("wxyz") + std::string(6, '\0'));
}

TEST(NativeDataHolders, FilesGoIntoTheFolderByPlainNameOnly) {
  ZnxTestFolder folder;
  // The files are written into this "scene.znm" folder. The expected paths below are relative to
  // it.
  const std::string media = folder.Sub("scene.znm");
  const struct {
    const char* mStored;
    const char* mWritten;  // relative to the media folder; null: refused
  } cases[] = {
      {"wood.png", "wood.png"},
      {"../../escape.png", "escape.png"},
      {"/etc/absolute.png", "absolute.png"},
      {"C:\\maps\\stone.png", "stone.png"},
      {"..", nullptr},
      {"maps/", nullptr},
      {"", nullptr},
  };
  // For each stored name only its last component is kept, with both '/' and '\\' as separators.
  // Names that leave no plain file name ("..", a trailing slash, an empty name) make Begin fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mStored);
    ZnxNativeFileHolder holder(media.c_str(), c.mStored);
    if (!c.mWritten) {
      EXPECT_FALSE(holder.Begin(3));
      continue;
    }
    ASSERT_TRUE(holder.Begin(3));
    EXPECT_TRUE(holder.Write("abc", 3));
    EXPECT_EQ(std::string(holder.GetPath().CStr()), media + "/" + c.mWritten);
  }
  // "../../escape.png" ends up inside the media folder, and nothing is written beside it in the
  // parent folder.
  EXPECT_EQ(folder.ReadFile(media + "/escape.png"), "abc");
  EXPECT_FALSE(FileExistsAt(folder.Sub("escape.png")));

  // An existing file is never replaced, and a failed extraction removes only what it created.
  ZnxNativeFileHolder again(media.c_str(), "wood.png");
  ASSERT_TRUE(again.Begin(3));
  EXPECT_TRUE(again.Write("XYZ", 3));
  // Discarding after a write into an existing file is expected to leave the earlier "abc" contents
  // intact.
  again.Discard();
  EXPECT_EQ(folder.ReadFile(media + "/wood.png"), "abc");
  ZnxNativeFileHolder fresh(media.c_str(), "fresh.png");
  ASSERT_TRUE(fresh.Begin(3));
  // A file that Begin created is removed again by Discard, even though nothing was written to it.
  fresh.Discard();
  EXPECT_FALSE(FileExistsAt(media + "/fresh.png"));
}

// Parts are separated by '|'. An index that is out of range (2 for two parts, or -1) returns the
// string unchanged, and index 0 of a single part replaces the whole string.
TEST(NativeUrlParts, ReplaceUrlPart) {
  EXPECT_STREQ(ReplaceUrlPart("a.png|b.png|c.png", 1, "x.png").CStr(), "a.png|x.png|c.png");
  EXPECT_STREQ(ReplaceUrlPart("a.png", 0, "x.png").CStr(), "x.png");
  EXPECT_STREQ(ReplaceUrlPart("a.png|b.png", 2, "x.png").CStr(), "a.png|b.png");
  EXPECT_STREQ(ReplaceUrlPart("a.png|b.png", -1, "x.png").CStr(), "a.png|b.png");
}

// ---- templates

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mTemplate = ZnxNode::Create(mManager, "Model_TemplateObject");
    mManager->UnregisterObject(mTemplate);
  }
  // The templates are destroyed before the manager, because DestroyTemplates calls Destroy on each
  // stored template object.
  void TearDown() override {
    mTemplates.DestroyTemplates();
    mManager->Destroy();
  }
  ZnxManager* mManager = nullptr;
  ZnxNode* mTemplate = nullptr;
  ZnxNativePropertyTemplates mTemplates;
};

TEST_F(TemplateTest, ValuesFlagsAndMissingPropertiesComeFromTheTemplate) {
  ZnxProperty group = ZnxProperty::Create(mTemplate, ZnxCompoundDT, "Group");
  ZnxProperty child = ZnxProperty::CreateUnder(group, ZnxNumberDT, "Child", "Child label");
  child.Set<double>(4.5);
  child.SetFlag(0x2, true);
  ZnxProperty extra = ZnxProperty::Create(mTemplate, ZnxIntegerDT, "Extra");
  extra.Set<int32_t>(9);
  extra.SetLimits(1.0, 20.0);
  ZnxProperty untouched = ZnxProperty::Create(mTemplate, ZnxIntegerDT, "Untouched");
  (void)untouched;
  ZnxProperty orphanParent = ZnxProperty::Create(mTemplate, ZnxCompoundDT, "OrphanParent");
  ZnxProperty::CreateUnder(orphanParent, ZnxIntegerDT, "Orphan").Set<int32_t>(1);
  // Insert uses emplace, so a second template for the same class is refused and "other" still
  // belongs to the test, which destroys it.
  ASSERT_TRUE(mTemplates.Insert(ZnxNode::ClassId, mTemplate));
  ZnxNode* other = ZnxNode::Create(mManager, "second");
  EXPECT_FALSE(mTemplates.Insert(ZnxNode::ClassId, other)) << "the first template wins";
  other->Destroy();

  ZnxNode* node = ZnxNode::Create(mManager, "node");
  ZnxProperty own = ZnxProperty::Create(node, ZnxIntegerDT, "Extra");
  own.Set<int32_t>(2);  // set locally: keeps its value
  ASSERT_TRUE(ApplyPropertyTemplate(mTemplates, node));
  EXPECT_EQ(node->FindPropertyByPath("Extra").Get<int32_t>(), 2);
  const ZnxProperty made = node->FindPropertyByPath("Group|Child");
  // "Group" exists only on the template, so it must be made on the node before "Group|Child" can
  // be placed under it.
  ASSERT_TRUE(made.IsValid()) << "the missing parent was created first, then the child";
  EXPECT_DOUBLE_EQ(made.Get<double>(), 4.5);
  EXPECT_TRUE(made.HasFlag(0x2));
  EXPECT_STREQ(made.GetLabel().CStr(), "Child label");

  EXPECT_FALSE(ApplyPropertyTemplate(mTemplates, nullptr));
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  // Templates are looked up by the object's exact creation class. A plain ZnxObject has none
  // registered here.
  EXPECT_FALSE(ApplyPropertyTemplate(mTemplates, plain)) << "no template of its exact class";
}

// What the template gives is worked out once per class: each object still gets exactly what
// it lacks, whatever the objects before it held themselves.
TEST_F(TemplateTest, EveryObjectOfTheClassTakesTheTemplateByItsOwnProperties) {
  ZnxProperty value = ZnxProperty::Create(mTemplate, ZnxIntegerDT, "Value");
  value.Set<int32_t>(9);
  ZnxProperty flagged = ZnxProperty::Create(mTemplate, ZnxIntegerDT, "Flagged");
  flagged.SetFlag(0x2, true);
  flagged.SetFlag(0x8, true);
  ZnxProperty group = ZnxProperty::Create(mTemplate, ZnxCompoundDT, "Group");
  ZnxProperty::CreateUnder(group, ZnxNumberDT, "Child").Set<double>(1.5);
  ASSERT_TRUE(mTemplates.Insert(ZnxNode::ClassId, mTemplate));

  struct Read {
    int32_t value;
    bool flag2, flag8;
    double child;
  };
  // Applies the template and samples the result. A missing "Group|Child" reads as -1.0, so its
  // absence shows up in the comparison.
  auto apply = [&](ZnxNode* node) {
    EXPECT_TRUE(ApplyPropertyTemplate(mTemplates, node));
    const ZnxProperty f = node->FindPropertyByPath("Flagged");
    const ZnxProperty c = node->FindPropertyByPath("Group|Child");
    return Read{node->FindPropertyByPath("Value").Get<int32_t>(), f.IsValid() && f.HasFlag(0x2),
                f.IsValid() && f.HasFlag(0x8), c.IsValid() ? c.Get<double>() : -1.0};
  };
  const Read first = apply(ZnxNode::Create(mManager, "first"));
  // The second holds its own value, its own flags and its own group child.
  ZnxNode* second = ZnxNode::Create(mManager, "second");
  ZnxProperty::Create(second, ZnxIntegerDT, "Value").Set<int32_t>(2);
  ZnxProperty ownFlag = ZnxProperty::Create(second, ZnxIntegerDT, "Flagged");
  // Setting the flag on the object makes it the object's own, so the template's 0x2 must not
  // overwrite it.
  ownFlag.SetFlag(0x2, false);
  ZnxProperty ownGroup = ZnxProperty::Create(second, ZnxCompoundDT, "Group");
  ZnxProperty::CreateUnder(ownGroup, ZnxNumberDT, "Child").Set<double>(7.0);
  const Read own = apply(second);
  // Applied after "second", so a wrong reuse of what "second" held would show up in the expected
  // values for "third".
  const Read third = apply(ZnxNode::Create(mManager, "third"));

  for (const Read& fresh : {first, third}) {
    EXPECT_EQ(fresh.value, 9);
    EXPECT_TRUE(fresh.flag2);
    EXPECT_TRUE(fresh.flag8);
    EXPECT_DOUBLE_EQ(fresh.child, 1.5);
  }
  EXPECT_EQ(own.value, 2);
  EXPECT_FALSE(own.flag2);
  EXPECT_FALSE(own.flag8);  // a property made on the object holds all its flags itself
  EXPECT_DOUBLE_EQ(own.child, 7.0);
}

// ---- embedded files

TEST(NativeEmbeddedFiles, ExtractedUnderTheMediaFolderAndConsumersRepointed) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("scene.znx");
  ZnxNativeTestFile form;
  ASSERT_TRUE(WriteNativeTestFile(path, form, [](ZnxFieldStream& w) {
    w.BeginField("Embedding");
    w.BeginBlock();
    // The same five bytes are stored under a relative name that climbs out of the folder and under
    // an absolute name. Both are expected to land in "scene.znm" under their plain names.
    for (const char* name : {"../../outside.png", "/tmp/inside.png"}) {
      w.BeginField("File");
      w.BeginBlock();
      w.WriteStringField("Filename", name);
      w.BeginField("Content");
      w.WriteInt(5);
      w.BeginBlock();
      Chunk(w, "12345");
      w.EndBlock();
      w.EndField();
      w.BeginField("Consumers");
      w.BeginBlock();
      w.BeginField("Consumer");
      w.WriteInt64(42);
      w.WriteString("Path");
      // The last int picks which '|' part of the consumer's "Path" is replaced: part 0 for the
      // relative name, part 1 for the absolute one.
      w.WriteInt(name[0] == '/' ? 1 : 0);
      w.EndField();
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
  }));
  ZnxManager* manager = ZnxManager::Create();
  ZnxStatus status;
  {
    ZnxNativeReaderB reader(manager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 0u)) << status.GetErrorString();
    ZnxObject* user = ZnxObject::Create(manager, "user");
    ZnxProperty urls = ZnxProperty::Create(user, ZnxWqStringDT, "Path");
    urls.Set<ZnxString>(ZnxString("old.png|older.png|last.png"));
    // Object id 42 is what both "Consumer" fields name, so the extraction can find "user".
    reader.GetContext()->RegisterObject(42, user);
    EXPECT_TRUE(reader.ReadEmbeddedFiles()) << status.GetErrorString();
    const std::string media = folder.Sub("scene.znm");
    // Parts 0 and 1 become the extracted paths, and the third part is left as it was.
    EXPECT_EQ(std::string(urls.Get<ZnxString>().CStr()),
              media + "/outside.png|" + media + "/inside.png|last.png");
  }
  EXPECT_EQ(folder.ReadFile(folder.Sub("scene.znm/outside.png")), "12345");
  EXPECT_EQ(folder.ReadFile(folder.Sub("scene.znm/inside.png")), "12345");
  EXPECT_FALSE(FileExistsAt(folder.Sub("../outside.png")));
  manager->Destroy();
}

}  // namespace

namespace {

// Five bytes are stored. A 3-byte buffer receives 3 and the call returns 3. An 8-byte buffer
// receives 5, has bytes 5 to 7 zeroed, and the call returns 5.
TEST(NativeReadHelpers, ByteArraysAreCutOrZeroFilledToTheBuffer) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("bytes.znx");
  ZnxNativeTestFile form;
  ASSERT_TRUE(WriteNativeTestFile(path, form, [](ZnxFieldStream& w) {
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    w.BeginField("Bytes");
    w.WriteUnsignedCharArray(5, bytes);
    w.EndField();
  }));
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(path.c_str()));
  for (int32_t size : {3, 8}) {
    SCOPED_TRACE(size);
    uint8_t buffer[8];
    // Prefilling with 0xAA proves that the zeros past byte 5 were written by the call and not left
    // over.
    std::memset(buffer, 0xAA, sizeof(buffer));
    // The field is reopened on each pass so both sizes read the array from its start.
    ASSERT_TRUE(r.OpenFieldOccurrence("Bytes", 0));
    EXPECT_EQ(ReadByteArrayInto(&r, buffer, size), size < 5 ? size : 5);
    r.CloseField();
    for (int32_t i = 0; i < size; ++i) EXPECT_EQ(buffer[i], i < 5 ? i + 1 : 0) << i;
  }
}

}  // namespace
