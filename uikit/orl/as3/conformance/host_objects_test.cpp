// A host works on the objects a compiled movie built (host/HostObjects.hx) through the values
// the movie hands out: members and calls, arrays, byte arrays, and the place, matrices and
// colour of display objects. The world matrices are compared with numpy's product of the three
// nested sprites' matrices (oracle/world_matrix.py).

#include "uikit/kernel/render_matrix.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/host_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

using Orl::AS3::HostDisplayInfo;
using Orl::AS3::HostValue;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kHostObjects = std::string(VISTREL_CONFORMANCE_DIR) + "/host/HostObjects.swf";
#else
const std::string kHostObjects;
#endif
#if defined(VISTREL_PYTHON3)
const std::string kWorldOracle =
    std::string(VISTREL_PYTHON3) + " " + VISTREL_SOURCE_DIR + "/uikit/orl/as3/conformance/oracle/world_matrix.py";
#else
const std::string kWorldOracle;
#endif

std::string Text(const HostValue& v) {
  switch (v.GetType()) {
    case HostValue::Type_Undefined: return "undefined";
    case HostValue::Type_Null: return "null";
    case HostValue::Type_Boolean: return v.Payload.Boolean ? "true" : "false";
    case HostValue::Type_Int: return std::to_string(v.Payload.Int);
    case HostValue::Type_UInt: return std::to_string(v.Payload.UInt);
    case HostValue::Type_Number: {
      std::ostringstream out;
      out << v.Payload.Number;
      return out.str();
    }
    case HostValue::Type_String: return v.Payload.Text;
    default: return "object " + std::to_string(v.GetType());
  }
}

class HostObjectsTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kHostObjects.empty()) GTEST_SKIP() << "haxe is not installed";
    player = std::make_unique<TestMoviePlayer>();
    ASSERT_EQ(player->Open(kHostObjects), "");
    ASSERT_TRUE(player->PlayUntil([&] { return !player->Lines().empty(); }, 5))
        << (player->Errors().empty() ? "no output" : player->Errors().front());
    ASSERT_EQ(player->Lines().back(), "HostObjects.hx:61: ready");
  }
  void TearDown() override {
    player.reset();
    KitTest::TearDown();
  }
  void Get(HostValue* out, const char* path) { ASSERT_TRUE(player->GetMovie()->GetVariable(out, path)) << path; }
  size_t ErrorsWith(const std::string& text) const {
    size_t n = 0;
    for (const std::string& e : player->Errors()) n += e.find(text) != std::string::npos;
    return n;
  }
  std::unique_ptr<TestMoviePlayer> player;
};

TEST_F(HostObjectsTest, MembersAndCalls) {
  HostValue data, counter, root, out;
  Get(&data, "root.held.data");
  Get(&counter, "root.held.counter");
  Get(&root, "root");
  ASSERT_EQ(data.GetType(), uint32_t(HostValue::Type_Object));
  ASSERT_EQ(counter.GetType(), uint32_t(HostValue::Type_DisplayObject));

  EXPECT_TRUE(data.GetMember("label", &out));
  EXPECT_EQ(Text(out), "x");
  EXPECT_FALSE(data.GetMember("missing", &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Undefined));
  HostValue seven;
  seven.SetInt(7);
  EXPECT_TRUE(data.SetMember("count", seven));
  EXPECT_TRUE(data.GetMember("count", &out));
  EXPECT_EQ(Text(out), "7");
  EXPECT_TRUE(data.Interface->HasMember(data, "count"));
  EXPECT_TRUE(data.Interface->DeleteMember(data, "count"));
  EXPECT_FALSE(data.Interface->HasMember(data, "count"));

  // A container answers for a child that no property names; a value may not hide the child.
  EXPECT_TRUE(root.GetMember("plain", &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_DisplayObject));
  EXPECT_TRUE(root.Interface->HasMember(root, "plain"));
  EXPECT_FALSE(root.SetMember("plain", seven));
  EXPECT_EQ(ErrorsWith("Property 'plain' already exists as a DisplayObject. SetMember aborted."), 1u);
  EXPECT_TRUE(root.GetMember("plain", &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_DisplayObject));

  // A method runs with the object as this; its trace comes before the call returns.
  HostValue two;
  two.SetInt(2);
  EXPECT_TRUE(counter.Invoke("bump", &out, &two, 1));
  EXPECT_EQ(Text(out), "2");
  EXPECT_EQ(player->Lines().back(), "HostObjects.hx:15: bump 2 -> 2");
  // The method as a closure value keeps its object.
  HostValue bump;
  ASSERT_TRUE(counter.GetMember("bump", &bump));
  ASSERT_EQ(bump.GetType(), uint32_t(HostValue::Type_Closure));
  HostValue three;
  three.SetInt(3);
  EXPECT_TRUE(bump.Interface->InvokeClosure(bump, &out, &three, 1));
  EXPECT_EQ(Text(out), "5");
  // An error the script raises is printed and dropped; the call fails.
  const size_t errors = player->Errors().size();
  EXPECT_FALSE(counter.Invoke("fail", &out));
  EXPECT_GT(player->Errors().size(), errors);
  EXPECT_FALSE(counter.Invoke("noSuchMethod", &out));
  EXPECT_TRUE(counter.Invoke("bump", nullptr, &two, 1));

  EXPECT_TRUE(counter.Interface->IsInstanceOf(counter, "flash.display.Sprite"));
  EXPECT_TRUE(counter.Interface->IsInstanceOf(counter, "Counter"));
  EXPECT_FALSE(counter.Interface->IsInstanceOf(counter, "flash.display.MovieClip"));
  EXPECT_FALSE(counter.Interface->IsByteArray(counter));
  // A visit without a visitor and a byte-array write to a Sprite fail plainly.
  EXPECT_FALSE(counter.Interface->VisitMembers(counter, nullptr));
  EXPECT_FALSE(counter.Interface->WriteToByteArray(counter, "x", 1));
}

TEST_F(HostObjectsTest, Arrays) {
  HostValue list, out, v;
  Get(&list, "root.held.list");
  ASSERT_EQ(list.GetType(), uint32_t(HostValue::Type_Array));
  auto& objects = *list.Interface;
  EXPECT_EQ(objects.GetArraySize(list), 3u);
  EXPECT_TRUE(objects.GetElement(list, 1, &out));
  EXPECT_EQ(Text(out), "two");
  EXPECT_FALSE(objects.GetElement(list, 3, &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Undefined));
  v.SetString("four");
  EXPECT_TRUE(list.SetElement(3, v));
  EXPECT_EQ(objects.GetArraySize(list), 4u);
  v.SetNumber(5.5);
  EXPECT_TRUE(objects.PushBack(list, v));
  EXPECT_TRUE(objects.PopBack(list, &out));
  EXPECT_EQ(Text(out), "5.5");
  EXPECT_TRUE(objects.PopBack(list, nullptr));
  EXPECT_EQ(objects.GetArraySize(list), 3u);
  EXPECT_FALSE(objects.RemoveElements(list, 3, 1));
  EXPECT_TRUE(objects.RemoveElements(list, 0, 1));
  EXPECT_TRUE(objects.GetElement(list, 0, &out));
  EXPECT_EQ(Text(out), "two");
  // A negative count takes everything from the index.
  EXPECT_TRUE(objects.RemoveElements(list, 0, -1));
  EXPECT_EQ(objects.GetArraySize(list), 0u);
  out.SetInt(1);
  EXPECT_FALSE(objects.PopBack(list, &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_Undefined));
  EXPECT_TRUE(objects.SetArraySize(list, 2));
  EXPECT_EQ(objects.GetArraySize(list), 2u);
  // Not an array: every array operation fails.
  HostValue data;
  Get(&data, "root.held.data");
  EXPECT_EQ(objects.GetArraySize(data), 0u);
  EXPECT_FALSE(objects.PushBack(data, v));
}

TEST_F(HostObjectsTest, ByteArrays) {
  HostValue bytes;
  Get(&bytes, "root.held.bytes");
  auto& objects = *bytes.Interface;
  ASSERT_TRUE(objects.IsByteArray(bytes));
  EXPECT_EQ(objects.GetByteArraySize(bytes), 0u);
  ASSERT_TRUE(objects.SetByteArraySize(bytes, 4));
  EXPECT_EQ(objects.GetByteArraySize(bytes), 4u);
  uint8_t* data = objects.GetByteArrayData(bytes);
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 4; ++i) data[i] = uint8_t(10 + i);
  uint8_t read[4] = {};
  EXPECT_TRUE(objects.ReadFromByteArray(bytes, read, 3));
  EXPECT_EQ(read[2], 12);
  // The position moved on: one byte is left, so two cannot be read.
  EXPECT_FALSE(objects.ReadFromByteArray(bytes, read, 2));
  EXPECT_TRUE(objects.ReadFromByteArray(bytes, read, 1));
  EXPECT_EQ(read[0], 13);
}

TEST_F(HostObjectsTest, DisplayInfo) {
  HostValue plain, out;
  Get(&plain, "root.plain");
  auto& objects = *plain.Interface;
  EXPECT_TRUE(objects.IsDisplayObjectActive(plain));

  HostDisplayInfo info;
  info.X = 10, info.Y = 20, info.Rotation = 270, info.XScale = 150;
  info.Flags = HostDisplayInfo::Flag_X | HostDisplayInfo::Flag_Y | HostDisplayInfo::Flag_Rotation | HostDisplayInfo::Flag_XScale;
  ASSERT_TRUE(objects.SetDisplayInfo(plain, info));
  HostDisplayInfo got;
  ASSERT_TRUE(objects.GetDisplayInfo(plain, &got));
  EXPECT_EQ(got.Flags & 0x7FF, 0x7FF);
  EXPECT_DOUBLE_EQ(got.X, 10);
  EXPECT_DOUBLE_EQ(got.Y, 20);
  EXPECT_DOUBLE_EQ(got.Rotation, -90);
  EXPECT_NEAR(got.XScale, 150, 1e-4);
  EXPECT_NEAR(got.YScale, 100, 1e-4);

  // Visibility alone leaves the matrix as it was.
  Render::Matrix2x4 before, after;
  ASSERT_TRUE(objects.GetDisplayMatrix(plain, &before));
  HostDisplayInfo hide;
  hide.Visible = 0;
  hide.Flags = HostDisplayInfo::Flag_Visible;
  ASSERT_TRUE(objects.SetDisplayInfo(plain, hide));
  ASSERT_TRUE(objects.GetDisplayMatrix(plain, &after));
  EXPECT_TRUE(before == after);
  ASSERT_TRUE(objects.GetDisplayInfo(plain, &got));
  EXPECT_EQ(got.Visible, 0);

  // The field of view wins over a 3D matrix given with it.
  HostDisplayInfo view;
  view.FieldOfView = 200;  // taken modulo 180
  for (int i = 0; i < 16; ++i) view.Matrix3D[i] = i % 5 == 0 ? 2.0f : 0.0f;
  view.Flags = HostDisplayInfo::Flag_FieldOfView | HostDisplayInfo::Flag_Matrix3D;
  ASSERT_TRUE(objects.SetDisplayInfo(plain, view));
  ASSERT_TRUE(objects.GetDisplayInfo(plain, &got));
  EXPECT_NEAR(got.FieldOfView, 20, 1e-9);
  EXPECT_EQ(got.Flags & HostDisplayInfo::Flag_Matrix3D, 0);

  // A matrix set by the host places the object in pixels.
  Render::Matrix2x4 m;
  m.SetIdentity();
  m.M[0][3] = 10;
  m.M[1][3] = 20;
  ASSERT_TRUE(objects.SetDisplayMatrix(plain, m));
  ASSERT_TRUE(objects.GetDisplayInfo(plain, &got));
  EXPECT_DOUBLE_EQ(got.X, 10);
  EXPECT_DOUBLE_EQ(got.Y, 20);
  EXPECT_DOUBLE_EQ(got.Rotation, 0);
  m.M[0][0] = NAN;
  EXPECT_FALSE(objects.SetDisplayMatrix(plain, m));

  Render::Cxform cx;
  cx.M[0][0] = 0.5f;
  cx.M[1][2] = 0.25f;
  ASSERT_TRUE(objects.SetCxform(plain, cx));
  Render::Cxform back;
  ASSERT_TRUE(objects.GetCxform(plain, &back));
  EXPECT_TRUE(back == cx);

  // A new child of the host's making, found by its name.
  HostValue made;
  ASSERT_TRUE(objects.CreateEmptyMovieClip(plain, &made, "made"));
  EXPECT_EQ(made.GetType(), uint32_t(HostValue::Type_DisplayObject));
  HostValue parent;
  ASSERT_TRUE(objects.GetParent(made, &parent));
  EXPECT_TRUE(objects.IsInstanceOf(parent, "flash.display.Sprite"));
  EXPECT_TRUE(plain.GetMember("made", &out));
  EXPECT_EQ(out.GetType(), uint32_t(HostValue::Type_DisplayObject));

  // A timeline without the label stays where it is; objects that are no display objects fail.
  HostValue root, data;
  Get(&root, "root");
  EXPECT_FALSE(root.GotoAndStop("nowhere"));
  Get(&data, "root.held.data");
  EXPECT_FALSE(objects.GetDisplayInfo(data, &got));
  EXPECT_FALSE(objects.SetDisplayInfo(data, info));
  EXPECT_FALSE(data.GotoAndStop("a"));
}

TEST_F(HostObjectsTest, WorldMatricesEqualNumpysProduct) {
  if (kWorldOracle.empty()) GTEST_SKIP() << "Debian's python3 is missing";
  FILE* pipe = popen(kWorldOracle.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char name[8];
  double e[6];
  int rows = 0;
  while (std::fscanf(pipe, " %7[a-z]: %lf %lf %lf %lf %lf %lf", name, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]) == 7) {
    ++rows;
    HostValue sprite;
    const std::string path = std::string(name) == "a"   ? "root.a"
                             : std::string(name) == "b" ? "root.a.b"
                                                        : "root.a.b.c";
    Get(&sprite, path.c_str());
    Render::Matrix2x4 w;
    ASSERT_TRUE(sprite.Interface->GetWorldMatrix(sprite, &w)) << name;
    // The kit keeps matrices in float: 1e-5 of the values here is float's own rounding.
    const double got[6] = {w.M[0][0], w.M[1][0], w.M[0][1], w.M[1][1], w.M[0][3], w.M[1][3]};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], e[i], 1e-4) << name << " element " << i;
  }
  pclose(pipe);
  EXPECT_EQ(rows, 3) << "is python3-numpy installed?";
}

}  // namespace
}  // namespace Calyxa::Testing
