// The DisplayObject binding through its thunks: units between script and movie layer, the
// properties with more behaviour (alpha, blend mode, name, filters, cache-as-bitmap, scroll
// rectangle, nine-slice grid), the parent chain, and an instance bound to nothing.

#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/render/context/filter_set.h"

#include <cmath>
#include <limits>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Checks the DisplayObject binding by binding script instances to the children of the fixture's
// movie and reaching each property and method through its thunks, as a script would. Each test
// reads back what it set and, where the units differ, compares it with the movie-layer object's
// own state: twips, percent scales, the render filter set, the mask. The parent-chain test swaps
// the loaderInfo of the main timeline and the stage, then puts them back before it ends, so the
// objects end as the started movie left them. The remaining tests cover an instance bound to
// nothing, 3D conversions on a flat tree, masks, and members that only log.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds nothing to the fixture; it only names the suite.
class DisplayObjectTest : public DisplayMovieTest {};

TEST_F(DisplayObjectTest, PositionsScalesAndDepthConvertBetweenPixelsAndTwips) {
  DisplayObject* square = Child("square");
  const Value self = Bind(square);
  // Each row sets one property and expects a value back; rows of one property run in order, so a
  // row that changes nothing (NaN) reads the previous row's value.
  struct Row {
    const char* property;
    double set;
    double read;
  };
  // The movie layer keeps whole twips, floored; NaN changes nothing, an infinity is 0.
  const Row rows[] = {
      {"x", 10.03, 10}, {"x", -0.01, -0.05}, {"x", kNaN, -0.05}, {"x", kInf, 0}, {"x", -kInf, 0}, {"y", 7.5, 7.5},
      {"scaleX", 1.5, 1.5}, {"scaleY", -2, -2}, {"z", 2, 2}, {"rotation", 30, 30}, {"rotationZ", -45, -45},
      {"alpha", 2, 2}, {"alpha", 0.3, 0.30000001192092896}, {"alpha", kNaN, 0.30000001192092896}, {"alpha", -0.5, -0.5},
  };
  // Worked through: x = 10.03 is 200.6 twips, floored to 200, read as 10; x = -0.01 is -0.2 twips,
  // floored to -1, read as -0.05. alpha is not clamped (2 and -0.5 read back as set), and 0.3
  // reads back as 0.3 rounded to single precision.
  for (const Row& row : rows) {
    Set(self, row.property, Value(row.set));
    // Stops the test at the first row that throws, naming the property.
    ASSERT_FALSE(vm_->IsExceptionPending()) << row.property;
    EXPECT_EQ(Number(Get(self, row.property)), row.read) << row.property << " = " << row.set;
  }
  // The movie layer's own units.
  EXPECT_EQ(square->GetXScale(), 150);
  // scaleX 1.5 from the rows shows as 150 in the movie layer (percent), and z = 2 pixels is kept
  // as 40 twips.
  EXPECT_EQ(square->GetZ(), 40);
  // rotationZ -45 was set after rotation 30, so rotation reads the later value.
  EXPECT_EQ(Number(Get(self, "rotation")), -45) << "rotation and rotationZ are one value";
}

TEST_F(DisplayObjectTest, BlendModesAreMatchedExactly) {
  const Value self = Bind(Child("square"));
  // Names are matched case-sensitively: "Multiply" and the empty string read back as "normal"
  // rather than keeping the previous mode.
  const std::pair<const char*, const char*> rows[] = {
      {"multiply", "multiply"}, {"Multiply", "normal"}, {"hardlight", "hardlight"}, {"layer", "layer"}, {"", "normal"}, {"erase", "erase"},
  };
  for (const auto& [set, read] : rows) {
    Set(self, "blendMode", Value(vm_->MakeString(set)));
    EXPECT_EQ(Text(Get(self, "blendMode")), read) << set;
  }
}

TEST_F(DisplayObjectTest, NamesOfTimelineObjectsAreFixedUntilTheyLeaveTheTimeline) {
  DisplayObject* box = Child("box");
  const Value placed = Bind(box);
  // A timeline-placed object reads the name it was placed under.
  EXPECT_EQ(Text(Get(placed, "name")), "box");
  Set(placed, "name", Value(vm_->MakeString("other")));
  // Renaming a timeline-placed object raises error 1074 and leaves the name as it was.
  EXPECT_EQ(TakeErrorId(), 1074);
  EXPECT_EQ(Text(Get(placed, "name")), "box");
  // Taken out of its container by a script, it may be renamed.
  box->SetFlags2(DisplayObject::Flag2_TimelinePlaced, false);
  // With Flag2_TimelinePlaced cleared, the same set raises nothing (TakeErrorId gives -1) and the
  // new name reads back.
  Set(placed, "name", Value(vm_->MakeString("other")));
  EXPECT_EQ(TakeErrorId(), -1);
  EXPECT_EQ(Text(Get(placed, "name")), "other");

  // An object no timeline or script named reads null until a script names it, even "".
  DisplayObject* leaf = FirstChild(Child("deep"));
  // Clearing the timeline flag, emptying the name and setting Flag2_NoInstanceName together make
  // an object that no timeline or script named.
  leaf->SetFlags2(DisplayObject::Flag2_TimelinePlaced, false);
  leaf->SetName(ASString(root_->GetStringManager()->GetEmptyNode()));
  leaf->SetFlags2(DisplayObject::Flag2_NoInstanceName, true);
  const Value fresh = Bind(leaf);
  EXPECT_EQ(Text(Get(fresh, "name")), "null");
  // An empty name set by a script counts as a name: the getter then gives the string "" rather
  // than null.
  Set(fresh, "name", Value(vm_->MakeString("")));
  EXPECT_TRUE(Get(fresh, "name").IsString());
  EXPECT_EQ(Text(Get(fresh, "name")), "");
}

TEST_F(DisplayObjectTest, FiltersGoInAsClonesOfWorkingFiltersAndComeBackAsNewObjects) {
  DisplayObject* square = Child("square");
  const Value self = Bind(square);
  // BlurFilter(3.3, 2.0) sets blurX and blurY. The ShaderFilter between the two working filters is
  // left out of the render set, so the set keeps two of the three and the glow moves to index 1.
  const Value blur = New("flash.filters.BlurFilter", {Value(3.3), Value(2.0)});
  const Value glow = New("flash.filters.GlowFilter");
  const Value stub = New("flash.filters.ShaderFilter");
  Value list = New("Array", {blur, stub, glow});
  Set(self, "filters", list);
  ASSERT_FALSE(vm_->IsExceptionPending());
  const Render::FilterSet* set = square->GetFilters();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetFilterCount(), 2u);
  EXPECT_EQ(set->GetFilter(0)->Type, Render::Filter::Type_Blur);
  EXPECT_EQ(set->GetFilter(1)->Type, Render::Filter::Type_Glow);
  EXPECT_NE(set->GetFilter(0), AsBitmapFilter(blur)->GetFilter()) << "the set holds clones";

  // A later change to the object does not reach the display object.
  Set(blur, "blurX", Value(10.0));
  // The render filter is in twips: blurX 3.3 is kept as 3.3f x 20 = 66, and stays so after the
  // script object's blurX becomes 10.
  EXPECT_EQ(set->GetFilter(0)->BlurX, 3.3f * 20.0f);

  const Value read = Get(self, "filters");
  ArrayInstance* array = AsArray(read);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->GetLength(), 2u);
  // The getter builds new script filters from the render set, so the first element is not the
  // BlurFilter put in, and its blurX reads back as 3.3 in single precision.
  EXPECT_NE(array->At(0).GetObject(), blur.GetObject());
  EXPECT_EQ(Number(Get(array->At(0), "blurX")), 3.299999952316284);
  EXPECT_EQ(Number(Get(array->At(0), "blurY")), 2);
  // A GlowFilter made with no arguments reads strength 2.
  EXPECT_EQ(Number(Get(array->At(1), "strength")), 2);
  EXPECT_FALSE(Get(self, "cacheAsBitmap").AsBool()) << "a filters array alone does not cache as a bitmap";

  // What lives only in the script object does not come back: a gradient filter's arrays and a
  // displacement map's bitmap; the render filters keep drawing as before.
  const Value colors = New("Array", {Value(uint32_t(0xFF0000)), Value(uint32_t(0x0000FF))});
  const Value gradient = New("flash.filters.GradientGlowFilter", {Value(4.0), Value(45.0), colors, New("Array", {Value(1.0), Value(1.0)})});
  const Value map = New("flash.filters.DisplacementMapFilter", {New("flash.display.BitmapData", {Value(int32_t(4)), Value(int32_t(4))})});
  Set(self, "filters", New("Array", {gradient, map}));
  const Value back = Get(self, "filters");
  ASSERT_NE(AsArray(back), nullptr);
  ASSERT_EQ(AsArray(back)->GetLength(), 2u);
  // The returned gradient filter reads colors as null, yet its render filter still holds gradient
  // data; likewise the displacement filter reads mapBitmap as null while its render filter keeps
  // its map.
  EXPECT_TRUE(Get(AsArray(back)->At(0), "colors").IsNullObject());
  EXPECT_EQ(Text(Get(AsArray(back)->At(0), "type")), "inner");
  EXPECT_NE(AsBitmapFilter(AsArray(back)->At(0))->GetFilter()->GetGradient(), nullptr);
  EXPECT_TRUE(Get(AsArray(back)->At(1), "mapBitmap").IsNullObject());
  EXPECT_NE(AsBitmapFilter(AsArray(back)->At(1))->GetFilter()->GetDisplacementMap(), nullptr);

  // Setting null clears the filters; the getter then gives an empty array, not null.
  Set(self, "filters", Value::GetNull());
  const Value none = Get(self, "filters");
  ASSERT_NE(AsArray(none), nullptr);
  EXPECT_EQ(AsArray(none)->GetLength(), 0u);
}

TEST_F(DisplayObjectTest, CacheAsBitmapAloneReadsAsOneNullFilter) {
  const Value self = Bind(Child("square"));
  EXPECT_FALSE(Get(self, "cacheAsBitmap").AsBool());
  // An empty filters array does not turn caching on.
  Set(self, "filters", New("Array"));
  EXPECT_FALSE(Get(self, "cacheAsBitmap").AsBool());
  Set(self, "cacheAsBitmap", Value(true));
  EXPECT_TRUE(Get(self, "cacheAsBitmap").AsBool());
  // With caching on and no filters, filters reads as an array holding one null.
  const Value filters = Get(self, "filters");
  ArrayInstance* array = AsArray(filters);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->GetLength(), 1u);
  EXPECT_TRUE(array->At(0).IsNullObject());
  // The flag survives a new filters array.
  Set(self, "filters", New("Array", {New("flash.filters.BlurFilter")}));
  EXPECT_TRUE(Get(self, "cacheAsBitmap").AsBool());
  // Turning caching off keeps the single BlurFilter, so filters still reads one element.
  Set(self, "cacheAsBitmap", Value(false));
  EXPECT_FALSE(Get(self, "cacheAsBitmap").AsBool());
  const Value kept = Get(self, "filters");
  ASSERT_NE(AsArray(kept), nullptr);
  EXPECT_EQ(AsArray(kept)->GetLength(), 1u);
}

TEST_F(DisplayObjectTest, ScrollRectanglesAndNineSliceGridsRoundTrip) {
  const Value box = Bind(Child("box"));
  Set(box, "scrollRect", New("flash.geom.Rectangle", {Value(10.0), Value(20.0), Value(30.0), Value(40.0)}));
  // The rectangle's pixel values round-trip unchanged.
  EXPECT_EQ(Text(Get(box, "scrollRect")), "(x=10, y=20, w=30, h=40)");
  // Setting null removes the scroll rectangle, and the getter reads null.
  Set(box, "scrollRect", Value::GetNull());
  EXPECT_EQ(Text(Get(box, "scrollRect")), "null");

  Set(box, "scale9Grid", New("flash.geom.Rectangle", {Value(5.0), Value(6.0), Value(7.0), Value(8.0)}));
  EXPECT_EQ(Text(Get(box, "scale9Grid")), "(x=5, y=6, w=7, h=8)");
  // A grid of zero width is not kept: the getter reads null, as it does after null is set.
  Set(box, "scale9Grid", New("flash.geom.Rectangle", {Value(5.0), Value(6.0), Value(0.0), Value(8.0)}));
  EXPECT_EQ(Text(Get(box, "scale9Grid")), "null");
  Set(box, "scale9Grid", Value::GetNull());
  EXPECT_EQ(Text(Get(box, "scale9Grid")), "null");
}

TEST_F(DisplayObjectTest, TheParentChainLeadsToContainersRootsAndTheStage) {
  DisplayObject* deep = Child("deep");
  // deep holds middle, which holds inner, which holds the shape, so three steps down reach the
  // shape leaf.
  DisplayObject* leaf = FirstChild(FirstChild(FirstChild(deep)));
  ASSERT_NE(leaf, nullptr);
  const Value self = Bind(leaf);
  // The parent's script object exists only once its part made it.
  Object* parentObject = DisplayObjectInstance::InstanceOf(leaf->GetParent());
  EXPECT_EQ(Get(self, "parent").GetObject(), DisplayObjectInstance::IsContainerKind(DisplayObjectInstance::KindOf(parentObject))
                                                  ? parentObject
                                                  : nullptr);
  // deep sits on the main timeline, so its parent is the timeline's script object, which is
  // checked to be a MovieClip.
  EXPECT_EQ(Get(Bind(deep), "parent").GetObject(), DisplayObjectInstance::InstanceOf(main_));
  ASSERT_NE(DisplayObjectInstance::InstanceOf(main_), nullptr);
  EXPECT_EQ(DisplayObjectInstance::KindOf(DisplayObjectInstance::InstanceOf(main_)), Traits::Type_MovieClip);

  // No root without a loaderInfo; the main timeline's marks it. The started movie gave the
  // timeline and the stage theirs: taken away here, given back at the end.
  auto* timeline = dynamic_cast<DisplayObjectInstance*>(DisplayObjectInstance::InstanceOf(main_));
  auto* stageInstance = dynamic_cast<DisplayObjectInstance*>(DisplayObjectInstance::InstanceOf(movie_->GetStage()));
  ASSERT_NE(timeline, nullptr);
  ASSERT_NE(stageInstance, nullptr);
  // The current loaderInfo values are saved as Values so they can be stored back at the end.
  const Value timelineInfo = timeline->GetLoaderInfo() ? Value(timeline->GetLoaderInfo()) : Value::GetNull();
  const Value stageInfo = stageInstance->GetLoaderInfo() ? Value(stageInstance->GetLoaderInfo()) : Value::GetNull();
  EXPECT_EQ(Get(self, "root").GetObject(), timeline);
  DisplayObjectInstance::StoreLoaderInfo(timeline, nullptr);
  DisplayObjectInstance::StoreLoaderInfo(stageInstance, nullptr);
  // With both loaderInfos gone, root and loaderInfo read null.
  EXPECT_TRUE(Get(self, "root").IsNullObject());
  EXPECT_TRUE(Get(self, "loaderInfo").IsNullObject());
  const Value info = New("Object");
  // Any object stored as the timeline's loaderInfo brings root back, and the leaf's loaderInfo
  // then reads that same object.
  DisplayObjectInstance::StoreLoaderInfo(timeline, info.GetObject());
  EXPECT_EQ(Get(self, "root").GetObject(), timeline);
  EXPECT_EQ(Get(self, "loaderInfo").GetObject(), info.GetObject());
  DisplayObjectInstance::StoreLoaderInfo(timeline, nullptr);
  EXPECT_TRUE(Get(self, "root").IsNullObject());
  // Store back the saved values, so the timeline and the stage end as the started movie left them.
  DisplayObjectInstance::StoreLoaderInfo(timeline, timelineInfo.IsObject() ? timelineInfo.GetObject() : nullptr);
  DisplayObjectInstance::StoreLoaderInfo(stageInstance, stageInfo.IsObject() ? stageInfo.GetObject() : nullptr);
  EXPECT_EQ(Get(self, "root").GetObject(), timeline);

  EXPECT_TRUE(DisplayObjectInstance::IsOnStage(leaf));
  const Value stage = Get(self, "stage");
  // Any exception the stage getter left is cleared; a non-object result counts as null in the
  // comparison.
  vm_->ClearException();
  EXPECT_EQ(stage.IsObject() ? stage.GetObject() : nullptr, DisplayObjectInstance::InstanceOf(movie_->GetStage()));
}

// A script's `new DisplayObject` has no movie-layer object: every member answers without one.
TEST_F(DisplayObjectTest, AnUnboundInstanceAnswersEveryMember) {
  const Value self = Bind(nullptr);
  const char* const getters[] = {"alpha", "blendMode", "cacheAsBitmap", "filters", "height", "mask", "name", "rotation",
                                 "rotationX", "rotationY", "rotationZ", "scale9Grid", "scaleX", "scaleY", "scaleZ",
                                 "scrollRect", "visible", "width", "x", "y", "z", "loaderInfo", "mouseX", "mouseY",
                                 "parent", "root", "stage"};
  // Each getter must answer with a defined value and no exception; writing that value back may
  // raise, and that exception is cleared so the next name starts with none pending.
  for (const char* name : getters) {
    const Value value = Get(self, name);
    EXPECT_FALSE(vm_->IsExceptionPending()) << name;
    EXPECT_FALSE(value.IsUndefined()) << name;
    Set(self, name, value);
    vm_->ClearException();
  }
  // Defaults of an unbound instance: alpha 1, scale 1, blend mode "normal".
  EXPECT_EQ(Number(Get(self, "alpha")), 1);
  EXPECT_EQ(Number(Get(self, "scaleX")), 1);
  EXPECT_EQ(Text(Get(self, "blendMode")), "normal");
  const Value point = New("flash.geom.Point", {Value(1.0), Value(2.0)});
  // With no movie-layer object the conversions return the point unchanged, adding z = 0 in 3D and
  // dropping z from a Vector3D; only a null argument raises (1009).
  EXPECT_EQ(Text(Call(self, "localToGlobal", {point})), "(x=1, y=2)");
  EXPECT_EQ(Text(Call(self, "globalToLocal", {point})), "(x=1, y=2)");
  EXPECT_EQ(Text(Call(self, "globalToLocal3D", {point})), "(x=1, y=2, z=0)");
  EXPECT_EQ(Text(Call(self, "local3DToGlobal", {New("flash.geom.Vector3D", {Value(3.0), Value(4.0), Value(5.0)})})), "(x=3, y=4)");
  Call(self, "localToGlobal", {Value::GetNull()});
  EXPECT_EQ(TakeErrorId(), 1009);
  // getBounds gives an empty rectangle at the origin, and both hit tests are false without
  // raising.
  EXPECT_EQ(Text(Call(self, "getBounds", {self})), "(x=0, y=0, w=0, h=0)");
  EXPECT_FALSE(Call(self, "hitTestPoint", {Value(1.0), Value(2.0)}).AsBool());
  EXPECT_FALSE(Call(self, "hitTestObject", {Bind(Child("square"))}).AsBool());
  EXPECT_FALSE(vm_->IsExceptionPending());
  // A script's Bitmap is a display instance of its own kind: DisplayObject's members answer.
  const Value bitmap = New("flash.display.Bitmap");
  // The Bitmap comes from new, not from Bind; its kind is Type_Bitmap, and DisplayObject's getters
  // still answer on it.
  EXPECT_EQ(DisplayObjectInstance::KindOf(bitmap.GetObject()), Traits::Type_Bitmap);
  EXPECT_EQ(Number(Get(bitmap, "scaleY")), 1);
  EXPECT_FALSE(vm_->IsExceptionPending());
}

TEST_F(DisplayObjectTest, ThreeDConversionsOfAFlatTreeAgreeWithTheFlatOnes) {
  const Value self = Bind(Child("square"));
  const Value point = New("flash.geom.Point", {Value(250.0), Value(30.0)});
  // square is placed 200 pixels right (4000 twips), so global x 250 is local 50, and y is
  // unchanged.
  EXPECT_EQ(Text(Call(self, "globalToLocal", {point})), "(x=50, y=30)");
  EXPECT_EQ(Text(Call(self, "globalToLocal3D", {point})), "(x=50, y=30, z=0)");
  // The 3D paths agree with the flat ones: z comes back 0, and a local z of 7 does not move the
  // global point.
  EXPECT_EQ(Text(Call(self, "local3DToGlobal", {New("flash.geom.Vector3D", {Value(50.0), Value(30.0), Value(7.0)})})),
            "(x=250, y=30)");
}

TEST_F(DisplayObjectTest, MasksAreTheMaskObjectsScriptObjects) {
  DisplayObject* square = Child("square");
  DisplayObject* box = Child("box");
  const Value self = Bind(square);
  const Value mask = Bind(box);
  Set(self, "mask", mask);
  // Setting the mask stores box as the square's mask in the movie layer.
  EXPECT_EQ(square->GetMask(), box);
  // The getter reports the mask's script object as its part holds it (no part made here).
  EXPECT_EQ(Get(self, "mask").GetObject(), DisplayObjectInstance::InstanceOf(box));
  // null removes the mask from the movie layer, and the getter then reads null.
  Set(self, "mask", Value::GetNull());
  EXPECT_EQ(square->GetMask(), nullptr);
  EXPECT_TRUE(Get(self, "mask").IsNullObject());
}

TEST_F(DisplayObjectTest, StubsLogAndReturn) {
  const Value self = Bind(Child("square"));
  // These members return null or do nothing and raise no exception; each one logs a message naming
  // the method, which is checked below.
  EXPECT_TRUE(Get(self, "accessibilityProperties").IsNullObject());
  Set(self, "opaqueBackground", Value::GetNull());
  Set(self, "opaqueBackground", Value(1.0));
  EXPECT_FALSE(vm_->IsExceptionPending());
  const std::string messages = Messages();
  EXPECT_NE(messages.find("The method instance::DisplayObject::accessibilityPropertiesGet() is not implemented"), std::string::npos)
      << messages;
  EXPECT_NE(messages.find("The method DisplayObject::opaqueBackgroundSet() is not implemented"), std::string::npos);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
