// The archive layer: the independent writer's archives read back (objects, schemas, samples,
// time samplings, transform decomposition against scipy), and hand-built damage refused with a
// reason, never read past.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/alembic/archive/abc_geom.h"
#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_test_bytes.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"
#include "sdk/formats/alembic/archive/abc_xform.h"
#include "sdk/formats/alembic/znx_alembic_test_support.h"

namespace {

using Bytes = OgawaTestBytes;

// Walks the cube fixture's tree from the root and reads the first mesh sample, checking it against
// the values recorded for cube.abc.
TEST(AbcArchiveTest, ReadsTheWrittenCube) {
  ALEMBIC_NEED_FIXTURES();
  const Abc::IArchive archive = Abc::IArchive::Open(AlembicFixture("cube.abc").c_str());
  ASSERT_TRUE(archive.valid()) << archive.getErrorLog();
  const Abc::IObject top = archive.getTop();
  EXPECT_EQ(top.getFullName(), "/");
  ASSERT_EQ(top.getNumChildren(), 2u);
  const Abc::IObject xf = top.getChild(0);
  EXPECT_EQ(xf.getFullName(), "/xf");
  EXPECT_TRUE(Abc::IXform::matches(xf.getMetaData()));
  const Abc::IObject shape(xf, "shape");
  ASSERT_TRUE(shape.valid());
  EXPECT_EQ(shape.getFullName(), "/xf/shape");
  // The child found by name has the transform as its parent: both report the same reader.
  EXPECT_EQ(shape.getParent().getObjectReader(), xf.getObjectReader());
  // An unknown child name yields an invalid object rather than an error.
  EXPECT_FALSE(Abc::IObject(xf, "nothing").valid());

  const AlembicExpected e("cube.abc");
  const Abc::IPolyMesh mesh(xf, "shape");
  ASSERT_TRUE(mesh.valid());
  Abc::IPolyMeshSchema::Sample sample;
  mesh.getSchema().get(sample, Abc::ISampleSelector(uint64_t{0}));
  ASSERT_TRUE(sample.hasPositions && sample.hasFaceIndices && sample.hasFaceCounts);
  // size counts points (8), while data holds raw floats, so the loop below reads 8 * 3 = 24 values
  // of 4 bytes each.
  ASSERT_EQ(sample.positions.size, 8u);
  for (uint64_t i = 0; i < 24; ++i) {
    float value;
    std::memcpy(&value, sample.positions.data + 4 * i, 4);
    // i / 3 picks the point and i % 3 the coordinate: i = 7 is point 2, coordinate 1.
    EXPECT_EQ(value, e.Number("objects|/xf/shape|control_points|" + std::to_string(i / 3) + "|" + std::to_string(i % 3)));
  }
  EXPECT_EQ(sample.faceIndices.size, 24u);
  EXPECT_EQ(mesh.getSchema().getNormalsParam().getScope(), Abc::kVertexScope);

  // Time samplings as written: the default one and 24 a second.
  ASSERT_EQ(archive.getNumTimeSamplings(), size_t(e.Count("time_samplings")));
  // Index 1 is the written sampling; index 0 is the default.
  EXPECT_DOUBLE_EQ(archive.getTimeSampling(1)->getTimePerCycle(), e.Number("time_samplings|1|time_per_cycle"));
}

// Every transform sample decomposes as scipy's Rotation.as_euler('xyz') does the written matrix.
TEST(AbcArchiveTest, TransformsDecomposeAsScipyDoes) {
  ALEMBIC_NEED_FIXTURES();
  // Each fixture is walked depth first with an explicit stack.
  for (const char* name : {"rotate_z.abc", "cube.abc", "nested_sampling.abc"}) {
    const AlembicExpected e(name);
    const Abc::IArchive archive = Abc::IArchive::Open(AlembicFixture(name).c_str());
    ASSERT_TRUE(archive.valid()) << name;
    std::vector<Abc::IObject> pending = {archive.getTop()};
    int checked = 0;
    while (!pending.empty()) {
      const Abc::IObject object = pending.back();
      pending.pop_back();
      // Children are queued before the transform check, so transforms below non-transform objects
      // are still visited.
      for (size_t i = 0; i < object.getNumChildren(); ++i) pending.push_back(object.getChild(i));
      if (!Abc::IXform::matches(object.getMetaData())) continue;
      const Abc::IXform xform(object, Abc::IXform::kWrapExisting);
      const std::string key = "objects|" + object.getFullName() + "|samples";
      for (int k = 0; k < e.Count(key); ++k) {
        const std::string at = key + "|" + std::to_string(k);
        const Abc::XformSample sample = xform.getSchema().getValue(Abc::ISampleSelector(uint64_t(k)));
        const double rotation[3] = {sample.getXRotation(), sample.getYRotation(), sample.getZRotation()};
        for (int c = 0; c < 3; ++c) {
          const std::string axis = std::to_string(c);
          // Translation, rotation and scale are derived from the matrix and get a looser tolerance
          // than the stored matrix entries below.
          EXPECT_NEAR(sample.getTranslation()[c], e.Number(at + "|translation|" + axis), 1e-6) << at;
          EXPECT_NEAR(rotation[c], e.Number(at + "|rotation_xyz_degrees|" + axis), 1e-6) << at;
          EXPECT_NEAR(sample.getScale()[c], e.Number(at + "|scale|" + axis), 1e-6) << at;
        }
        for (int m = 0; m < 16; ++m) {
          // m / 4 is the row and m % 4 the column: m = 6 is row 1, column 2.
          EXPECT_NEAR(sample.getMatrix()[m / 4][m % 4], e.Number(at + "|matrix|" + std::to_string(m)), 1e-12) << at;
        }
        ++checked;
      }
    }
    // This fails if no transform sample was checked at all, so an empty walk cannot pass.
    EXPECT_GT(checked, 0) << name;
  }
}

TEST(AbcArchiveTest, TimeSamplingsPickTheNearestSample) {
  // Uniform samples every 0.5 seconds from 1.0, cyclic repeats 0.0 and 0.25 each second, and
  // acyclic keeps exactly its four times.
  const Abc::TimeSampling uniform(0.5, {1.0});
  const Abc::TimeSampling cyclic(1.0, {0.0, 0.25});
  const Abc::TimeSampling acyclic(Abc::TimeSampling::kAcyclicTimePerCycle, {0.0, 0.1, 0.35, 1.0});
  EXPECT_EQ(acyclic.getType(), Abc::TimeSampling::kAcyclic);
  EXPECT_EQ(cyclic.getType(), Abc::TimeSampling::kCyclic);
  // Sample 3 of the cyclic sampling is cycle 1 plus its second offset: 1.0 + 0.25.
  EXPECT_DOUBLE_EQ(cyclic.getSampleTime(3), 1.25);
  // Past its stored times an acyclic sampling answers its last time.
  EXPECT_DOUBLE_EQ(acyclic.getSampleTime(4), 1.0);
  EXPECT_DOUBLE_EQ(acyclic.getSampleTime(99), 1.0);
  const struct {
    const Abc::TimeSampling* sampling;
    double seconds;
    uint64_t count;
    uint64_t index;
  } cases[] = {{&uniform, -10.0, 5, 0},   {&uniform, 1.0, 5, 0},     {&uniform, 1.24, 5, 0},
               {&uniform, 1.26, 5, 1},    {&uniform, 99.0, 5, 4},    {&uniform, NAN, 5, 0},
               {&uniform, 2.0, 0, 0},     {&cyclic, 1.2, 4, 3},      {&cyclic, 0.6, 4, 1},
               {&acyclic, 0.2, 4, 1},     {&acyclic, 0.3, 4, 2},     {&acyclic, 0.7, 4, 3},
               {&acyclic, 0.05, 4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.sampling->getNearIndex(c.seconds, c.count), c.index) << c.seconds << " of " << c.count;
  }
}

TEST(AbcArchiveTest, MetaDataKeepsTheFirstOfAKeyAndStopsAtAPieceWithoutEquals) {
  // The second "a" is ignored and parsing stops at "broken", so "c" is never seen.
  const Abc::MetaData meta("a=1;b=2;a=3;broken;c=4");
  EXPECT_EQ(meta.get("a"), "1");
  EXPECT_EQ(meta.get("b"), "2");
  EXPECT_FALSE(meta.has("c"));
  // A missing key reads as an empty string rather than failing.
  EXPECT_EQ(meta.get("missing"), "");
}

class AbcDamageTest : public ::testing::Test {
 protected:
  Abc::IArchive OpenBytes(const std::string& bytes) {
    // Every call rewrites the same file name in the fixture folder.
    return Abc::IArchive::Open(mFolder.WriteFile("damaged.abc", bytes).c_str());
  }
  ZnxTestFolder mFolder;
};

TEST_F(AbcDamageTest, AMinimalHandBuiltArchiveOpens) {
  Bytes b;
  // The top object needs only a null first slot and 32 zero bytes of data.
  const uint64_t top = b.Group({0, b.Data(std::string(32, '\0'))});
  const Abc::IArchive archive = OpenBytes(b.Finish(b.Root(top)));
  ASSERT_TRUE(archive.valid()) << archive.getErrorLog();
  EXPECT_EQ(archive.getTop().getNumChildren(), 0u);
  // The application name comes from the metadata the byte builder writes, not from anything given
  // here.
  EXPECT_EQ(archive.getMetaData().get("_ai_Application"), "test");
}

TEST_F(AbcDamageTest, HeadersAndBlocksThatDoNotFitAreRefused) {
  Bytes good;
  const uint64_t top = good.Group({0, good.Data(std::string(32, '\0'))});
  const uint64_t root = good.Root(top);
  const std::string sound = good.Finish(root);
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty file", "", "not an Alembic archive"},
      {"cut header", sound.substr(0, 12), "not an Alembic archive"},
      {"other magic", "Ogawb" + sound.substr(5), "not an Alembic archive"},
      {"unfinished", good.Finish(root, 0x00), "not finished"},
      {"version 2", good.Finish(root, 0xFF, 2), "version 2"},
      {"root past the end", good.Finish(uint64_t(sound.size()) + 100), "outside the file"},
      {"root in the header", good.Finish(8), "outside the file"},
      {"root is data", good.Finish(root | Bytes::kData), "data where a group belongs"},
      {"cut file", sound.substr(0, sound.size() - 9), ""},
      {"HDF5", std::string("\x89HDF\r\n\x1a\n", 8) + std::string(504, '\0'), "HDF5"},
  };
  for (const auto& c : cases) {
    const Abc::IArchive archive = OpenBytes(c.bytes);
    EXPECT_FALSE(archive.valid()) << c.what;
    EXPECT_FALSE(archive.getErrorLog().empty()) << c.what;
    EXPECT_NE(archive.getErrorLog().find(c.reason), std::string::npos) << c.what << ": " << archive.getErrorLog();
    // A refused archive also has no valid top object.
    EXPECT_FALSE(archive.getTop().valid()) << c.what;
  }
}

TEST_F(AbcDamageTest, GroupCountsLoopsAndDepthAreBounded) {
  {
    // A group that claims more children than the file's bytes can hold.
    Bytes b;
    const uint64_t top = b.Group({0, b.Data(std::string(32, '\0'))});
    std::string bytes = b.Finish(b.Root(top));
    // The eight bytes at the top group's offset are overwritten with 0x7F, giving a child count
    // far beyond the file's size.
    for (int i = 0; i < 8; ++i) bytes[size_t(top + i)] = char(0x7F);
    EXPECT_NE(OpenBytes(bytes).getErrorLog().find("past the end"), std::string::npos);
  }
  {
    // An object whose child is the object itself.
    Bytes b;
    const uint64_t headers = b.Data(Bytes::ChildHeaders({{"loop", "schema=x"}}));
    // Finishing a copy shows where the next group will start, so the group built in c can name its
    // own offset as its child.
    std::string bytes = b.Finish(0);
    const uint64_t top = uint64_t(bytes.size());
    Bytes c = b;
    const uint64_t made = c.Group({0, top, headers});
    // This confirms that the group really points at itself before the loop check is tested.
    ASSERT_EQ(made, top);
    EXPECT_NE(OpenBytes(c.Finish(c.Root(top))).getErrorLog().find("reached twice"), std::string::npos);
  }
  {
    // Objects nested far deeper than the cap, each with one child.
    Bytes b;
    uint64_t inner = b.Group({0, b.Data(std::string(32, '\0'))});
    // Each pass wraps the previous object in a new parent with one child header, giving 300
    // levels.
    for (int depth = 0; depth < 300; ++depth) {
      inner = b.Group({0, inner, b.Data(Bytes::ChildHeaders({{"n", ""}}))});
    }
    EXPECT_NE(OpenBytes(b.Finish(b.Root(inner))).getErrorLog().find("deeper"), std::string::npos);
  }
  {
    // Child headers that promise one child where the group has none.
    Bytes b;
    // The group has no slot for the child its headers name.
    const uint64_t top = b.Group({0, b.Data(Bytes::ChildHeaders({{"ghost", ""}}))});
    EXPECT_FALSE(OpenBytes(b.Finish(b.Root(top))).valid());
  }
}

TEST_F(AbcDamageTest, PropertyRecordsAndSamplesAreChecked) {
  // One scalar f64 property "v" of 3 samples on time sampling 1, in the top compound of /o.
  const auto archiveWith = [](const std::string& record, std::vector<std::string> payloads, const std::string& samplings) {
    Bytes b;
    std::vector<uint64_t> slots;
    // An empty payload becomes a bare kData slot in place of a sample block.
    for (const std::string& payload : payloads) slots.push_back(payload.empty() ? Bytes::kData : b.Sample(payload));
    const uint64_t property = b.Group(slots);
    const uint64_t compound = b.Group({property, b.Data(record)});
    const uint64_t object = b.Group({compound, b.Data(std::string(32, '\0'))});
    const uint64_t top = b.Group({0, object, b.Data(Bytes::ChildHeaders({{"o", ""}}))});
    return b.Finish(b.Root(top, samplings));
  };
  const std::string twoSamplings = Bytes::Sampling(1.0, {0.0}) + Bytes::Sampling(0.5, {0.0});
  // info: scalar (1), size hint 0, f64 (11 << 4), sampling given (0x100), extent 1 (0x1000).
  const uint32_t info = 1 | 11 << 4 | 0x100 | 0x1000;
  const std::string record = Bytes::LE32(info) + "\x03" + "\x01" + "\x01" + "v";
  const std::string one = Bytes::F64(1.0), two = Bytes::F64(2.0), three = Bytes::F64(3.0);

  Abc::IArchive archive = OpenBytes(archiveWith(record, {one, two, three}, twoSamplings));
  ASSERT_TRUE(archive.valid()) << archive.getErrorLog();
  const Abc::IScalarProperty v(archive.getTop().getChild(0).getProperties(), "v");
  ASSERT_TRUE(v.valid());
  EXPECT_EQ(v.getNumSamples(), 3u);
  EXPECT_FALSE(v.isConstant());
  double value = 0.0;
  // Sampling 1 places the three samples at 0, 0.5 and 1.0 seconds; 0.9 is nearest 1.0, which is
  // sample 2, value 3.0.
  ASSERT_TRUE(v.getDoubles(Abc::ISampleSelector::nearTime(0.9), &value, 1));
  EXPECT_EQ(value, 3.0);
  // The extent of 1 allows a single value per sample, so a request for 2 is refused.
  EXPECT_FALSE(v.getDoubles(Abc::ISampleSelector(uint64_t{0}), &value, 2)) << "the extent is 1";

  // A sample of the wrong size, or a digest cut short, reads as nothing.
  archive = OpenBytes(archiveWith(record, {one, two + "x", three}, twoSamplings));
  ASSERT_TRUE(archive.valid());
  const Abc::IScalarProperty w(archive.getTop().getChild(0).getProperties(), "v");
  // Sample 1 carries an extra byte and reads as nothing, while sample 2 beside it still reads.
  EXPECT_FALSE(w.getDoubles(Abc::ISampleSelector(uint64_t{1}), &value, 1));
  EXPECT_TRUE(w.getDoubles(Abc::ISampleSelector(uint64_t{2}), &value, 1));

  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"a sampling the archive lacks", archiveWith(record, {one, two, three}, Bytes::Sampling(1.0, {0.0}))},
      {"fewer sample blocks than samples", archiveWith(record, {one, two}, twoSamplings)},
      {"size hint 3", archiveWith(Bytes::LE32(info | 0xC) + "\x03\x01\x01v", {one, two, three}, twoSamplings)},
      {"an unknown data type", archiveWith(Bytes::LE32((info & ~0xF0u) | 14 << 4) + "\x03\x01\x01v", {one, two, three},
                                           twoSamplings)},
      {"a record cut short", archiveWith(Bytes::LE32(info) + "\x03\x01\x05v", {one, two, three}, twoSamplings)},
      {"a metadata index past the table", archiveWith(Bytes::LE32(info | 7 << 20) + "\x03\x01\x01v", {one, two, three},
                                                      twoSamplings)},
      {"a name with a slash", archiveWith(Bytes::LE32(info) + "\x03\x01\x01/", {one, two, three}, twoSamplings)},
      {"a time that is no number", archiveWith(record, {one, two, three},
                                               Bytes::Sampling(1.0, {0.0}) + Bytes::Sampling(0.5, {NAN}))},
      {"a sampling cut short", archiveWith(record, {one, two, three}, twoSamplings.substr(0, twoSamplings.size() - 3))},
  };
  for (const auto& c : refused) {
    const Abc::IArchive damaged = OpenBytes(c.bytes);
    EXPECT_FALSE(damaged.valid()) << c.what;
    // Every refusal is reported in the error log.
    EXPECT_FALSE(damaged.getErrorLog().empty()) << c.what;
  }
}

TEST_F(AbcDamageTest, ArraySamplesWhoseDimensionsDisagreeReadAsNothing) {
  // An array of i32 "a" with one sample: data and dimensions.
  const auto archiveWith = [](const std::string& payload, const std::string& dims) {
    Bytes b;
    const uint64_t data = b.Sample(payload);
    // No dimensions at all is written as a bare kData slot.
    const uint64_t dimensions = dims.empty() ? Bytes::kData : b.Data(dims);
    const uint64_t property = b.Group({data, dimensions});
    // An array property (2) of i32 (6), with extent 1.
    const uint32_t info = 2 | 6 << 4 | 0x1000;
    const uint64_t compound = b.Group({property, b.Data(Bytes::LE32(info) + "\x01\x01" "a")});
    const uint64_t object = b.Group({compound, b.Data(std::string(32, '\0'))});
    const uint64_t top = b.Group({0, object, b.Data(Bytes::ChildHeaders({{"o", ""}}))});
    return b.Finish(b.Root(top));
  };
  const std::string values = Bytes::LE32(1) + Bytes::LE32(2) + Bytes::LE32(3);
  const struct {
    const char* what;
    std::string payload, dims;
    bool readable;
    uint64_t size;
  } cases[] = {
      {"rank 1 from the bytes", values, "", true, 3},
      {"stored dimensions", values, Bytes::LE64(3), true, 3},
      {"dimensions of 2 x 3 over 3 values", values, Bytes::LE64(2) + Bytes::LE64(3), false, 0},
      {"a product that overflows", values, Bytes::LE64(uint64_t(1) << 62) + Bytes::LE64(8), false, 0},
      {"dimensions not a multiple of 8", values, "\x03\x00\x00", false, 0},
      {"bytes not a multiple of the element", values + "x", "", false, 0},
  };
  for (const auto& c : cases) {
    const Abc::IArchive archive = OpenBytes(archiveWith(c.payload, c.dims));
    // Bad dimensions do not stop the archive from opening; they surface only when the sample is
    // read.
    ASSERT_TRUE(archive.valid()) << c.what << ": " << archive.getErrorLog();
    const Abc::IArrayProperty a(archive.getTop().getChild(0).getProperties(), "a");
    ASSERT_TRUE(a.valid()) << c.what;
    Abc::ArraySampleView sample;
    EXPECT_EQ(a.get(Abc::ISampleSelector(uint64_t{0}), sample), c.readable) << c.what;
    // An unreadable sample leaves the view's size at 0.
    EXPECT_EQ(sample.size, c.size) << c.what;
  }
}

TEST(AbcArchiveTest, WideStringsBecomeUtf8) {
  // Each unit is a 32-bit little-endian value: three plain code points, a surrogate pair, a lone
  // high surrogate and a value above U+10FFFF.
  const std::string units = OgawaTestBytes::LE32('t') + OgawaTestBytes::LE32(0xE9) + OgawaTestBytes::LE32(0x6728) +
                            OgawaTestBytes::LE32(0xD83D) + OgawaTestBytes::LE32(0xDE00) + OgawaTestBytes::LE32(0xD800) +
                            OgawaTestBytes::LE32(0x110000);
  // The pair joins into one 4-byte sequence, and the lone surrogate and the out-of-range value
  // each become the replacement character EF BF BD.
  EXPECT_EQ(Abc::WideUnitsToUtf8(reinterpret_cast<const uint8_t*>(units.data()), 7),
            "t\xC3\xA9\xE6\x9C\xA8\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
