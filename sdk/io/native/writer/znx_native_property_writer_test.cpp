/*
 * Checks the native property writer by writing entries and blocks through a real field stream and
 * reading them back. The fixture wraps each write in a "Host" field of a fresh file, so each check
 * sees only the fields its body wrote. Other checks call the flag text and mode name helpers
 * directly. The expected value lists show the column order of each layout: name, type word,
 * sub-type (7.x and the compatible 6.x layout), flags, then the value and any extras.
 */
#include "sdk/io/native/writer/znx_native_property_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_blob.h"
#include "sdk/io/native/writer/znx_native_mode_names.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/writer/znx_object_type_table.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"

namespace {

using Values = std::vector<std::string>;

// Builds on the shared writer scene, which supplies the folder, the manager and the cube that the
// properties here are created on.
class NativePropertyWriter : public NativeWriterScene {
 protected:
  // Writes inside a field "Host" of a new file and reads the field back.
  WrittenField WriteInFile(bool seven, bool binary, const std::function<void(ZnxFieldStream&)>& body) {
    // The counter gives every write its own path (p0.znx, p1.znx, ...), so no check reads a file
    // left by an earlier one.
    const std::string path = mFolder.Sub("p" + std::to_string(mFiles++) + ".znx");
    {
      // The inner block ends the stream's life before the file is read back below.
      ZnxStatus status;
      ZnxFieldStream w(&status, seven);
      w.SetVersion7Mode(seven);
      ZnxFileHeaderInfo info;
      info.mFileVersion = seven ? 7500 : 6100;
      EXPECT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, binary, false, &info)) << status.GetErrorString();
      w.BeginField("Host");
      w.BeginBlock();
      body(w);
      w.EndBlock();
      w.EndField();
      EXPECT_FALSE(status.Error()) << status.GetErrorString();
      EXPECT_TRUE(w.Close());
    }
    // A missing "Host" gives an empty field, so later Get calls return null rather than failing
    // here.
    const WrittenField file = ReadWrittenFile(path);
    const WrittenField* host = file.Get("Host");
    return host ? *host : WrittenField();
  }
  // The values of the one entry written for the property.
  Values Entry(const ZnxProperty& property, ZnxNativePropertyLayout layout, bool attribute = false) {
    const bool seven = layout == ZnxNativePropertyLayout::kSeven;
    const WrittenField host = WriteInFile(seven, false, [&](ZnxFieldStream& s) {
      ZnxWriteNativeProperty(&s, property, layout, attribute);
    });
    const WrittenField* entry = host.Get(seven ? "P" : "Property");
    // The sentinel compares unequal to any expected list and shows in the failure message when no
    // entry was written.
    return entry ? entry->mValues : Values{"<no entry>"};
  }
  int32_t mFiles = 0;
};

// The cases place the lock mask at bit 7 and the mute mask at bit 11, four bits each, so 10u << 7
// is lock mask 10 and gives "La".
TEST(NativePropertyFlags, LettersAndMasks) {
  using L = ZnxNativePropertyLayout;
  struct Case {
    uint32_t flags;
    bool attribute;
    L layout;
    const char* text;
  };
  // Short names for the four flags whose letters come before the masks, in the order A, +, U, H.
  const uint32_t a = ZnxPropertyFlags::eAnimatable, plus = ZnxPropertyFlags::eAnimated,
                 u = ZnxPropertyFlags::eUserDefined, h = ZnxPropertyFlags::eHidden;
  const Case cases[] = {
      {0, false, L::kSeven, ""},
      {a, false, L::kSeven, "A"},
      {a | plus, false, L::kSeven, "A+"},
      {plus, false, L::kSeven, ""},  // no '+' without 'A'
      {u | h, false, L::kSeven, "UH"},
      {a | plus | u | h, true, L::kSix, "A+UHN"},
      {h, true, L::kSixCompatible, "HN"},
      {u, true, L::kSeven, "U"},  // 'N' belongs to the 6.x layouts
      {1u << 7, false, L::kSeven, "L1"},
      {9u << 7, false, L::kSeven, "L9"},
      {10u << 7, false, L::kSeven, "La"},
      {14u << 7, false, L::kSeven, "Le"},
      {15u << 7, false, L::kSeven, "L"},
      {(15u << 7) | (3u << 11), false, L::kSeven, "LM3"},
      {(10u << 7) | (12u << 11) | a, false, L::kSeven, "ALaMc"},
      {15u << 7, false, L::kSix, ""},  // masks belong to the 7.x layout
  };
  // The flags are printed in hex on failure, which makes the mask bits readable.
  for (const Case& c : cases) {
    EXPECT_STREQ(ZnxNativePropertyFlagText(c.flags, c.attribute, c.layout).CStr(), c.text) << std::hex << c.flags;
  }
  // A mask of 0 and an out-of-range 16 both give no letter, the same as a full mask of 15.
  EXPECT_EQ(ZnxNativeMaskLetter(0), 0);
  EXPECT_EQ(ZnxNativeMaskLetter(16), 0);
}

// Out-of-range indexes fall back to a fixed name: mapping 6 and -1 give the name of mode 0, blend
// 32 and -1 give "Normal".
TEST(NativeModeNames, TablesAndDefaults) {
  EXPECT_STREQ(ZnxNativeMappingModeName(0), "NoMappingInformation");
  EXPECT_STREQ(ZnxNativeMappingModeName(2), "ByPolygonVertex");
  EXPECT_STREQ(ZnxNativeMappingModeName(5), "AllSame");
  EXPECT_STREQ(ZnxNativeMappingModeName(6), "NoMappingInformation");
  EXPECT_STREQ(ZnxNativeMappingModeName(-1), "NoMappingInformation");
  EXPECT_STREQ(ZnxNativeReferenceModeName(2), "IndexToDirect");
  EXPECT_STREQ(ZnxNativeReferenceModeName(3), "Direct");
  EXPECT_STREQ(ZnxNativeBlendModeName(0), "Translucent");
  // Blend names 12 and 17 carry a trailing tab, and the size checks make sure it is part of the
  // returned text.
  EXPECT_STREQ(ZnxNativeBlendModeName(12), "Screen\t");
  EXPECT_EQ(std::string(ZnxNativeBlendModeName(12)).size(), 7u);
  EXPECT_STREQ(ZnxNativeBlendModeName(17), "Hardlight\t");
  EXPECT_EQ(std::string(ZnxNativeBlendModeName(17)).size(), 10u);
  EXPECT_STREQ(ZnxNativeBlendModeName(31), "MaxBlend");
  EXPECT_STREQ(ZnxNativeBlendModeName(32), "Normal");
  EXPECT_STREQ(ZnxNativeBlendModeName(-1), "Normal");
}

// Reading down the cases: 7.x has five columns, 6.x drops the sub-type, and the compatible layout
// keeps it and adds 'N' for an attribute.
TEST_F(NativePropertyWriter, EntryFormsOfBothLayouts) {
  ZnxProperty number = ZnxProperty::Create(mCube, ZnxNumberDT, "Weight");
  number.Set(2.5);
  using L = ZnxNativePropertyLayout;
  EXPECT_EQ(Entry(number, L::kSeven), (Values{"Weight", "double", "Number", "", "2.5"}));
  EXPECT_EQ(Entry(number, L::kSix), (Values{"Weight", "double", "", "2.5"}));
  EXPECT_EQ(Entry(number, L::kSixCompatible, true), (Values{"Weight", "double", "Number", "N", "2.5"}));
  // Animatable properties are typed by their registered name.
  number.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  // Once animatable, the registered name "Number" takes the type column and the sub-type column is
  // empty.
  EXPECT_EQ(Entry(number, L::kSeven), (Values{"Weight", "Number", "", "A", "2.5"}));
  // A type missing from the display table takes the first row of its type code.
  ZnxProperty translation = ZnxProperty::Create(mCube, ZnxLclTranslationDT, "Moved");
  EXPECT_EQ(Entry(translation, L::kSeven),
            (Values{"Moved", "ColorRGB", "Lcl Translation", "", "0", "0", "0"}));
  ZnxProperty flag = ZnxProperty::Create(mCube, ZnxBoolDT, "Flag");
  flag.Set(true);
  // The sub-type is left empty when it differs from the type word only in letter case.
  EXPECT_EQ(Entry(flag, L::kSeven), (Values{"Flag", "bool", "", "", "1"}));
  // Not saved: no entry at all.
  number.SetFlag(ZnxPropertyFlags::eNotSavable, true);
  EXPECT_EQ(Entry(number, L::kSeven), (Values{"<no entry>"}));
}

// For an animatable, user-defined Number or Integer the entry gains two values after the value;
// without set limits both repeat the value, as in 4, 4, 4.
TEST_F(NativePropertyWriter, LimitsOnlyForAnimatableUserDefinedAndTheSceneKeepsItsOwn) {
  const uint32_t au = ZnxPropertyFlags::eAnimatable | ZnxPropertyFlags::eUserDefined;
  ZnxProperty open = ZnxProperty::Create(mCube, ZnxNumberDT, "Open");
  open.Set(4.0);
  open.SetFlag(au, true);
  EXPECT_EQ(Entry(open, ZnxNativePropertyLayout::kSeven),
            (Values{"Open", "Number", "", "AU", "4", "4", "4"}));
  // Writing leaves the property's own limits as they were.
  EXPECT_FALSE(open.HasMinLimit());
  EXPECT_FALSE(open.HasMaxLimit());

  // Limits of -2.9 and 7.9 on an Integer come out as -2 and 7.
  ZnxProperty bounded = ZnxProperty::Create(mCube, ZnxIntegerDT, "Bounded");
  bounded.Set(int32_t{3});
  bounded.SetFlag(au, true);
  bounded.SetMinLimit(-2.9);
  bounded.SetMaxLimit(7.9);
  // Integers are truncated toward zero.
  EXPECT_EQ(Entry(bounded, ZnxNativePropertyLayout::kSeven), (Values{"Bounded", "Integer", "", "AU", "3", "-2", "7"}));

  // A user-defined but not animatable Number keeps the plain five values.
  ZnxProperty user = ZnxProperty::Create(mCube, ZnxNumberDT, "NotAnimatable");
  user.SetFlag(ZnxPropertyFlags::eUserDefined, true);
  EXPECT_EQ(Entry(user, ZnxNativePropertyLayout::kSeven).size(), 5u);
  // Float and Bool get no extra values even when animatable and user-defined.
  for (const ZnxDataType* type : {&ZnxFloatDT, &ZnxBoolDT}) {
    ZnxProperty never = ZnxProperty::Create(mCube, *type, type->GetName());
    never.SetFlag(au, true);
    EXPECT_EQ(Entry(never, ZnxNativePropertyLayout::kSeven).size(), 5u) << type->GetName();
  }
}

// Enum items appear only with the user-defined flag, joined by '~' as in "a~b".
TEST_F(NativePropertyWriter, EnumItemsOnlyForUserDefined) {
  ZnxProperty choice = ZnxProperty::Create(mCube, ZnxEnumDT, "Choice");
  choice.AddEnumValue("a");
  choice.AddEnumValue("b");
  choice.Set(int32_t{1});
  EXPECT_EQ(Entry(choice, ZnxNativePropertyLayout::kSeven), (Values{"Choice", "enum", "", "", "1"}));
  choice.SetFlag(ZnxPropertyFlags::eUserDefined, true);
  EXPECT_EQ(Entry(choice, ZnxNativePropertyLayout::kSeven), (Values{"Choice", "enum", "", "U", "1", "a~b"}));
  // In the 6.x layout the flags sit in the third column, and an enum with no items still gets an
  // empty item column.
  ZnxProperty empty = ZnxProperty::Create(mCube, ZnxEnumDT, "Empty");
  empty.SetFlag(ZnxPropertyFlags::eUserDefined, true);
  EXPECT_EQ(Entry(empty, ZnxNativePropertyLayout::kSix), (Values{"Empty", "enum", "U", "0", ""}));
}

// Each size is checked in the binary 7.x layout; the fifth value of the entry is the blob's byte
// count.
TEST_F(NativePropertyWriter, BlobsGiveTheirSizeAndTheirBytes) {
  ZnxProperty blob = ZnxProperty::Create(mCube, ZnxBlobDT, "Data");
  for (int32_t size : {0, 5}) {
    SCOPED_TRACE(size);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ZnxBlob value(bytes, size);
    blob.Set(&value, 21);
    const WrittenField host = WriteInFile(true, true, [&](ZnxFieldStream& s) {
      ZnxWriteNativeProperty(&s, blob, ZnxNativePropertyLayout::kSeven, false);
    });
    const WrittenField* entry = host.Get("P");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Value(4), std::to_string(size));
    const WrittenField* data = entry->Get("BinaryData");
    // An empty blob writes no "BinaryData" child; five bytes come back as a single raw value.
    if (size == 0) {
      EXPECT_EQ(data, nullptr);
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->mValues, (Values{"raw:5"}));
    }
  }
}

// A fresh object whose only added property is not saved shows the two block rules side by side.
TEST_F(NativePropertyWriter, BlocksOfBothLayouts) {
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  ZnxProperty kept = ZnxProperty::Create(plain, ZnxNumberDT, "Kept");
  kept.SetFlag(ZnxPropertyFlags::eNotSavable, true);
  // Every property skipped: the 6.x block is there and empty, the 7.x block is left out.
  WrittenField host = WriteInFile(false, false, [&](ZnxFieldStream& s) { ZnxWriteProperties60(&s, plain, false); });
  ASSERT_NE(host.Get("Properties60"), nullptr);
  EXPECT_TRUE(host.Get("Properties60")->mChildren.empty());
  host = WriteInFile(true, false, [&](ZnxFieldStream& s) { ZnxWriteProperties70(&s, plain, nullptr); });
  EXPECT_EQ(host.Get("Properties70"), nullptr);

  // A 7.x type with a template leaves out default values unless a lock or mute bit is set.
  ZnxObjectTypeTable table;
  // Adding the cube to the table gives its type a template, so properties still at their default
  // are left out and the block is omitted entirely.
  table.AddObject(mCube);
  ASSERT_EQ(table.GetCount(), 1);
  host = WriteInFile(true, false, [&](ZnxFieldStream& s) { ZnxWriteProperties70(&s, mCube, &table); });
  EXPECT_EQ(host.Get("Properties70"), nullptr);
  ZnxProperty visibility = mCube->FindProperty("Visibility");
  ASSERT_TRUE(visibility.IsValid());
  // Setting mute bit 0 keeps Visibility in the block even at its default; its flags read "AM1",
  // animatable with mute mask 1.
  visibility.SetFlag(ZnxPropertyFlags::eMutedMember0, true);
  host = WriteInFile(true, false, [&](ZnxFieldStream& s) { ZnxWriteProperties70(&s, mCube, &table); });
  ASSERT_NE(host.Get("Properties70"), nullptr);
  ASSERT_EQ(host.Get("Properties70")->All("P").size(), 1u);
  EXPECT_EQ(host.Get("Properties70")->Get("P")->Value(0), "Visibility");
  EXPECT_EQ(host.Get("Properties70")->Get("P")->Value(3), "AM1");
}

}  // namespace
