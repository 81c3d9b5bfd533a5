/*
 * Writes small 7.x files whose body is only what a test writes through ZnxNativeWriterB, then
 * reads every field of a name back as doubles. Comparing both the values and the number of fields
 * shows what was written and what was left out. The control-point cases cover identity, a
 * translation within tolerance, a real translation and W. The layer-element cases cover readable,
 * empty and write-locked arrays of each value type, and check that no read lock is left behind and
 * that a lock held from outside stays as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/znx_io_plugin_registry.h"

namespace {

class NativeArrayFields : public NativeWriterScene {
 protected:
  // Writes a 7.x file whose body is the given fields only.
  void WriteBody(const std::function<void(ZnxNativeWriterB&)>& body) {
    mExporter->SetIOSettings(mSettings);
    auto* writer = static_cast<ZnxNativeWriterB*>(
        mManager->GetIOPluginRegistry()->CreateWriterForId(mManager, mExporter, 0));
    ASSERT_NE(writer, nullptr);
    // The numbered names keep each case's file apart; mPath then names the file Read opens.
    mPath = mFolder.Sub("arrays" + std::to_string(mFiles++) + ".znx");
    ASSERT_TRUE(writer->FileCreate(mPath.c_str()));
    ASSERT_TRUE(writer->WriteFileHead(mScene));
    body(*writer);
    writer->GetCore().mStream->CloseSection();
    EXPECT_TRUE(writer->FileClose());
    // The writer comes from the plugin registry and is freed with ZnxDelete.
    ZnxDelete(writer);
  }
  // The values of every field of that name, in file order, converted to doubles.
  std::vector<std::vector<double>> Read(const char* name) {
    std::vector<std::vector<double>> found;
    ZnxStatus status;
    // Only the wide record form is opened here, with no narrow retry.
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    if (!r.OpenFile(mPath.c_str(), nullptr, false, true, nullptr)) {
      ADD_FAILURE() << "cannot read " << mPath;
      return found;
    }
    // The loop opens the name count times and expects each OpenField to reach the next field of
    // that name.
    const int32_t count = r.GetFieldCount(name);
    for (int32_t k = 0; k < count; ++k) {
      if (!r.OpenField(name)) break;
      std::vector<double> values;
      int32_t n = 0;
      // Each value type is turned into doubles so one vector type can compare all of them; an
      // unknown type fails the test but still adds an empty entry.
      switch (r.GetValueType()) {
        case 'd':
          if (const double* d = r.ReadDoubleArray(&n)) values.assign(d, d + n);
          break;
        case 'f':
          if (const float* f = r.ReadFloatArray(&n)) values.assign(f, f + n);
          break;
        case 'i':
          if (const int32_t* i = r.ReadIntArray(&n)) values.assign(i, i + n);
          break;
        case 'b':
          if (const bool* b = r.ReadBoolArray(&n)) values.assign(b, b + n);
          break;
        default: ADD_FAILURE() << "value type " << r.GetValueType();
      }
      found.push_back(values);
      r.CloseField();
    }
    r.Close();
    return found;
  }
  int32_t mFiles = 0;
};

TEST_F(NativeArrayFields, ControlPointsFollowTheMatrixAndKeepW) {
  const ZnxVector4 points[] = {ZnxVector4(1, 2, 3, 0.5), ZnxVector4(-4, 5, -6, 2)};
  ZnxAffineMatrix identity;
  ZnxAffineMatrix nearIdentity;
  nearIdentity.SetTranslation(ZnxVector4(1e-7, 0, 0, 0));
  ZnxAffineMatrix moved;
  // For example, (1, 2, 3) moved by (10, 20, 30) becomes (11, 22, 33) and (-4, 5, -6) becomes (6,
  // 25, 24), while W stays 0.5 and 2.
  moved.SetTranslation(ZnxVector4(10, 20, 30, 0));
  struct Case {
    const ZnxAffineMatrix* matrix;
    bool withW;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {&identity, false, {1, 2, 3, -4, 5, -6}},
      {&identity, true, {1, 2, 3, 0.5, -4, 5, -6, 2}},
      // 1e-7 is within the identity's tolerance: the points go out untouched.
      {&nearIdentity, false, {1, 2, 3, -4, 5, -6}},
      {&moved, false, {11, 22, 33, 6, 25, 24}},
      {&moved, true, {11, 22, 33, 0.5, 6, 25, 24, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.withW) + " " + std::to_string(c.matrix->Get(3, 0)));
    WriteBody([&](ZnxNativeWriterB& w) {
      w.WriteControlPoints("Points", 2, points, *c.matrix, c.withW);
      w.WriteControlPoints("Points", 0, points, *c.matrix, c.withW);  // no field
    });
    const std::vector<std::vector<double>> fields = Read("Points");
    // The second call, with count 0, must add no field, so exactly one "Points" field is read.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], c.expected);
  }
}

TEST_F(NativeArrayFields, LayerElementArraysAreWrittenWhenReadable) {
  ZnxLayerElementArrayTemplate<int32_t> indices;
  for (int32_t v : {3, 1, 4, 1, 5}) indices.Add(v);
  ZnxLayerElementArrayTemplate<int32_t> empty;
  ZnxLayerElementArrayTemplate<int32_t> locked;
  locked.Add(9);
  // This write lock, held from outside, makes the writer skip the array, and the lock is still
  // held after writing.
  void* held = locked.GetLocked(ZnxLayerElementArray::eWriteLock, ZnxLayerElementValueType<int32_t>::kCode);
  ASSERT_NE(held, nullptr);
  ZnxLayerElementArrayTemplate<float> floats;
  floats.Add(0.25f);
  ZnxLayerElementArrayTemplate<double> doubles;
  doubles.Add(-1.5);
  ZnxLayerElementArrayTemplate<bool> bools;
  bools.Add(true);
  bools.Add(false);
  const double ramp[] = {0, 0.5, 1};
  WriteBody([&](ZnxNativeWriterB& w) {
    w.WriteLayerElementIntArrayField("UVIndex", &indices);
    // The empty and the locked arrays add no field, so "UVIndex" is read back once.
    w.WriteLayerElementIntArrayField("UVIndex", &empty);
    w.WriteLayerElementIntArrayField("UVIndex", &locked);
    w.WriteDoubleArrayField("Ramp", 3, ramp);
    // A count of 0 adds no "Ramp" field.
    w.WriteDoubleArrayField("Ramp", 0, ramp);
    ZnxFieldStream* s = w.GetCore().mStream;
    for (ZnxLayerElementArray* array : {static_cast<ZnxLayerElementArray*>(&floats),
                                        static_cast<ZnxLayerElementArray*>(&doubles),
                                        static_cast<ZnxLayerElementArray*>(&bools)}) {
      // The value-only writers need the test to open and close each field itself.
      s->BeginField("UserData");
      if (array == &floats) w.WriteLayerElementFloatArray(array);
      if (array == &doubles) w.WriteLayerElementDoubleArray(array);
      if (array == &bools) w.WriteLayerElementBoolArray(array);
      s->EndField();
    }
    s->BeginField("UserData");
    w.WriteLayerElementIntArray(&indices);
    s->EndField();
  });
  EXPECT_EQ(Read("UVIndex"), (std::vector<std::vector<double>>{{3, 1, 4, 1, 5}}));
  EXPECT_EQ(Read("Ramp"), (std::vector<std::vector<double>>{{0, 0.5, 1}}));
  // Booleans come back as 1 and 0, and the int array written through the value-only writer comes
  // last.
  EXPECT_EQ(Read("UserData"), (std::vector<std::vector<double>>{{0.25}, {-1.5}, {1, 0}, {3, 1, 4, 1, 5}}));
  // The writer left no lock behind, and the locked array stays as its holder left it.
  EXPECT_EQ(indices.GetReadLockCount(), 0);
  EXPECT_TRUE(locked.IsWriteLocked());
  locked.Release(&held, ZnxLayerElementValueType<int32_t>::kCode);
  EXPECT_FALSE(locked.IsWriteLocked());
}

}  // namespace
