/*
 * Exports scenes through both binary layouts and reads the written fields back to check the
 * weighted-map and stereo-camera sections. WeightedMapFields joins each field's values into one
 * string so that expectations stay independent of how many decimals a double was written with. The
 * weighted-map test finds its two blocks by content rather than by position. The stereo test
 * checks which precomputed-file paths end up as embedded bytes, as an empty field, or as no field
 * at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/scene/znx_camera_stereo.h"

namespace {

using NativeWeightedMapSections = NativeWriterScene;
using NativeStereoSections = NativeWriterScene;

// Returns one string per field of that name in the block, in file order. A field with no values
// gives an empty string.
std::vector<std::string> WeightedMapFields(const WrittenField* block, const char* name) {
  std::vector<std::string> fields;
  for (const WrittenField* field : block->All(name)) {
    std::string text;
    for (std::string value : field->mValues) {
      // Only values with a '.' are trimmed, so integers such as "10" keep their zeros. For example
      // "0.500000" becomes "0.5" and "1.000000" becomes "1".
      if (value.find('.') != std::string::npos) {
        while (value.back() == '0') value.pop_back();
        if (value.back() == '.') value.pop_back();
      }
      // Values are separated by single spaces, with no leading space.
      text += (text.empty() ? "" : " ") + value;
    }
    fields.push_back(text);
  }
  return fields;
}

// Source 1 has no relation, so its IndexMapping entry is left out. A map without values still gets
// a block, with a zero SourceCount.
TEST_F(NativeWeightedMapSections, SourcesWithRelationsOnlyInBothLayouts) {
  ZnxWeightedMapping mapping(3, 2);
  mapping.Add(0, 1, 0.5);
  mapping.Add(2, 0, 1.0);
  mapping.Add(2, 1, 0.25);
  ZnxGeometryWeightedMap* map = ZnxGeometryWeightedMap::Create(mScene, "Map");
  map->SetValues(&mapping);
  ZnxGeometryWeightedMap::Create(mScene, "Empty");
  // Writer ids 0 and 3 are the 7.x and 6.x binary writers, as the constraint tests name them.
  for (int32_t writer : {0, 3}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("maps" + std::to_string(writer) + ".znx", writer, "")) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    const std::vector<const WrittenField*> maps = file.Get("Objects")->All("GeometryWeightedMap");
    ASSERT_EQ(maps.size(), 2u);
    // The block order is not assumed; the block holding IndexMapping is taken as the filled map.
    const WrittenField* full = maps[0]->Get("IndexMapping") ? maps[0] : maps[1];
    const WrittenField* empty = full == maps[0] ? maps[1] : maps[0];
    EXPECT_EQ(WeightedMapFields(full, "SourceCount"), std::vector<std::string>({"3"}));
    EXPECT_EQ(WeightedMapFields(full, "DestinationCount"), std::vector<std::string>({"2"}));
    // Each entry is the source index, its relation count, then destination and weight pairs.
    // Source 0 gives "0 1 1 0.5" and source 2 gives "2 2 0 1 1 0.25".
    EXPECT_EQ(WeightedMapFields(full, "IndexMapping"), std::vector<std::string>({"0 1 1 0.5", "2 2 0 1 1 0.25"}));
    EXPECT_EQ(WeightedMapFields(empty, "SourceCount"), std::vector<std::string>({"0"}));
    EXPECT_EQ(empty->Get("IndexMapping"), nullptr);
    EXPECT_EQ(full->Get("Properties70"), nullptr);
    EXPECT_EQ(full->Get("Properties60"), nullptr);
  }
}

// Embedding is switched on for every case. Only a file in the export folder yields content bytes.
TEST_F(NativeStereoSections, PrecomputedFilesComeOnlyFromBesideTheOutput) {
  ZnxTestFolder elsewhere;
  struct Case {
    std::string file;
    int32_t writer;
    bool field;
    bool bytes;
  };
  // Each case names the writer id and says whether the field is expected and whether it carries
  // bytes.
  const Case cases[] = {
      {mFolder.WriteFile("rig.precomp", "PRECOMP"), 1, true, true},     // 7.x text form too
      {elsewhere.WriteFile("rig.precomp", "PRECOMP"), 1, true, false},  // outside: an empty field
      {mFolder.WriteFile("rig2.precomp", "PRECOMP"), 4, false, false},  // 6.x text: never
  };
  ZnxCameraStereo* stereo = ZnxCameraStereo::Create(mScene, "Rig");
  mCube->SetNodeAttribute(stereo);
  SetOption("EMBEDDED", true);
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    stereo->PrecompFileName.Set(ZnxString(c.file.c_str()));
    ASSERT_TRUE(Export("stereo" + std::to_string(n++) + ".znx", c.writer, "")) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    const WrittenField* content = nullptr;
    // The first object holding PrecompFileContent is taken; the camera is the only object expected
    // to have one.
    for (const WrittenField& object : file.Get("Objects")->mChildren)
      if (!content) content = object.Get("PrecompFileContent");
    EXPECT_EQ(content != nullptr, c.field);
    if (content) {
      EXPECT_EQ(!content->mValues.empty(), c.bytes);
    }
  }
}

}  // namespace
