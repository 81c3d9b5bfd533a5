/*
 * Exercises built-in operator functions through a surface material whose properties feed their
 * arguments and an implementation that owns the operators and constants. It covers argument
 * conversion, forward and reverse evaluation of switches and angles, matrix and node queries, and
 * the scene up-axis test. It also covers operators feeding each other, with the depth limit ending
 * a cycle, and the registry's handling of unknown and duplicate names.
 */
#include "sdk/shading/znx_binding_operator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_operator_function.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// One evaluation's result, released at the end of the scope.
struct OperatorResult {
  // Owns the buffer an evaluation returns and frees it with its type, so an ASSERT that leaves a
  // test early still releases it.
  int32_t type = 0;
  void* value = nullptr;
  ~OperatorResult() {
    if (value) ZnxTypeFreeValue(type, value);
  }
  void Clear() {
    if (value) ZnxTypeFreeValue(type, value);
    value = nullptr;
    type = 0;
  }
  // These accessors read the buffer as the type the test expects; they do not check the stored
  // type.
  float AsFloat() const { return *static_cast<const float*>(value); }
  int32_t AsInt() const { return *static_cast<const int32_t*>(value); }
  const double* AsDoubles() const { return static_cast<const double*>(value); }
};

class BindingOperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mMaterial = ZnxSurfaceMaterial::Create(mManager, "material");
    mImplementation = ZnxImplementation::Create(mManager, "impl");
  }
  void TearDown() override { mManager->Destroy(); }

  // Adds an operator to the implementation under a target name. The default "op" makes
  // PropertyArgument name properties like op_X.
  ZnxBindingOperator* Operator(const char* function, const char* target = "op") {
    ZnxBindingOperator* op = mImplementation->AddNewBindingOperator(target, function);
    EXPECT_NE(op, nullptr);
    return op;
  }
  // A property of the material feeding the argument.
  template <typename T>
  void PropertyArgument(ZnxBindingOperator* op, const char* argument, const ZnxDataType& type,
                        const T& value) {
    // Named after the operator too: each operator reads properties of its own.
    const ZnxString name = ZnxString(op->TargetName.Get<ZnxString>()) + "_" + argument;
    // For example, target "3" and argument "Y" create the material property 3_Y, and the entry
    // maps it to argument Y.
    ZnxProperty property = ZnxProperty::Create(mMaterial, type, name.CStr());
    property.Set(value);
    Entry(op, name.CStr(), argument, "ZnxPropertyEntry");
  }
  // Adds one binding entry, where source is what is read, destination is the argument name and
  // kind is one of the three entry types.
  static void Entry(ZnxBindingOperator* op, const char* source, const char* destination,
                    const char* kind) {
    ZnxBindingTableEntry& entry = op->AddNewEntry();
    entry.SetSource(source);
    entry.SetDestination(destination);
    entry.SetEntryType(kind, true);
  }

  ZnxManager* mManager = nullptr;
  ZnxSurfaceMaterial* mMaterial = nullptr;
  ZnxImplementation* mImplementation = nullptr;
};

}  // namespace

TEST_F(BindingOperatorTest, ArithmeticConvertsItsArguments) {
  struct Case {
    const char* name;
    bool withY;
    bool yAsText;
    bool evaluates;
    float expected;
  };
  // Int 2 plus double 0.5 gives float 2.5. A text Y reads as 0, so that sum is 2. With no Y the
  // function fails.
  const Case cases[] = {
      {"int 2 + double 0.5", true, false, true, 2.5f},
      {"a text reads as 0", true, true, true, 2.0f},
      {"no Y entry", false, false, false, 0.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Target names 1, 2 and 3 come from the counter, so each case reads its own X and Y.
    ZnxBindingOperator* op = Operator("AddOp", ZnxString(++n).CStr());
    PropertyArgument<int32_t>(op, "X", ZnxIntegerDT, 2);
    if (c.withY && c.yAsText) PropertyArgument<ZnxString>(op, "Y", ZnxWqStringDT, "half");
    if (c.withY && !c.yAsText) PropertyArgument<double>(op, "Y", ZnxNumberDT, 0.5);
    OperatorResult r;
    ASSERT_EQ(op->Evaluate(mMaterial, &r.type, &r.value), c.evaluates);
    if (!c.evaluates) continue;
    EXPECT_EQ(r.type, eZnxFloat);
    EXPECT_EQ(r.AsFloat(), c.expected);
  }
}

TEST_F(BindingOperatorTest, SpotDistributionAndConditionalReadIntegersAndTexts) {
  struct Spot {
    const char* name;
    int32_t kind;  // 0 int, 1 text, 2 vector
    int32_t value;
    int32_t expected;
  };
  // Integer 1 maps to 4 and other integers pass through. A text holding 1 reads as the integer 1,
  // and a vector reads as 0.
  const Spot spots[] = {{"1 gives 4", 0, 1, 4}, {"3 stays", 0, 3, 3}, {"text 1", 1, 1, 4},
                        {"vector reads as 0", 2, 1, 0}};
  int n = 0;
  for (const Spot& c : spots) {
    SCOPED_TRACE(c.name);
    ZnxBindingOperator* op = Operator("SpotDistributionChooser", ZnxString(++n).CStr());
    if (c.kind == 0) PropertyArgument<int32_t>(op, "X", ZnxIntegerDT, c.value);
    if (c.kind == 1) PropertyArgument<ZnxString>(op, "X", ZnxWqStringDT, ZnxString(c.value));
    if (c.kind == 2) PropertyArgument<ZnxVector3>(op, "X", ZnxVectorDT, ZnxVector3{1, 1, 1});
    OperatorResult r;
    ASSERT_TRUE(op->Evaluate(mMaterial, &r.type, &r.value));
    EXPECT_EQ(r.type, eZnxInt);
    EXPECT_EQ(r.AsInt(), c.expected);
  }
  // Only the lowercase word counts as true: "true" gives ifTrue's 10, and "TRUE" gives ifFalse's
  // 20.
  for (const char* word : {"true", "TRUE"}) {
    SCOPED_TRACE(word);
    ZnxBindingOperator* op = Operator("ConditionalOperator", ZnxString(++n).CStr());
    PropertyArgument<ZnxString>(op, "predicate", ZnxWqStringDT, word);
    PropertyArgument<int32_t>(op, "ifTrue", ZnxIntegerDT, 10);
    PropertyArgument<int32_t>(op, "ifFalse", ZnxIntegerDT, 20);
    OperatorResult r;
    ASSERT_TRUE(op->Evaluate(mMaterial, &r.type, &r.value));
    EXPECT_EQ(r.AsInt(), std::strcmp(word, "true") == 0 ? 10 : 20);
  }
}

TEST_F(BindingOperatorTest, SwitchForwardAndReverse) {
  ZnxBindingOperator* op = Operator("SwitchOperator");
  PropertyArgument<float>(op, "case_0", ZnxFloatDT, 0.25f);
  PropertyArgument<float>(op, "case_1", ZnxFloatDT, 0.5f);
  PropertyArgument<float>(op, "case_2", ZnxFloatDT, 0.75f);
  PropertyArgument<float>(op, "default", ZnxFloatDT, 9.0f);
  PropertyArgument<int32_t>(op, "switch", ZnxIntegerDT, 2);
  // This is the property PropertyArgument named op_switch; setting it steers the evaluations
  // below.
  ZnxProperty selector = mMaterial->FindProperty("op_switch");
  struct Case {
    int32_t selector;
    float expected;
  };
  // Selector 2 picks case_2 (0.75); selector 7 has no case and falls to the default (9).
  for (const Case& c : {Case{2, 0.75f}, Case{7, 9.0f}}) {
    SCOPED_TRACE(c.selector);
    selector.Set(c.selector);
    OperatorResult r;
    ASSERT_TRUE(op->Evaluate(mMaterial, &r.type, &r.value));
    EXPECT_EQ(r.AsFloat(), c.expected);
  }
  struct Reverse {
    float in;
    int32_t expected;
  };
  // Reverse evaluation finds the case holding the value: 0.75 is case_2, and 0.6 matches none and
  // gives 0. With setObject true, the selector is written as well.
  for (const Reverse& c : {Reverse{0.75f, 2}, Reverse{0.6f, 0}}) {
    SCOPED_TRACE(c.in);
    OperatorResult r;
    ASSERT_TRUE(op->ReverseEvaluate(mMaterial, eZnxFloat, &c.in, &r.value, &r.type, true, 0));
    EXPECT_EQ(r.type, eZnxInt);
    EXPECT_EQ(r.AsInt(), c.expected);
    EXPECT_EQ(selector.Get<int32_t>(), c.expected);
  }
  // An in value of another type than the cases' is not read as theirs.
  const double wide[3] = {0.75, 0, 0};
  OperatorResult r;
  ASSERT_TRUE(op->ReverseEvaluate(mMaterial, eZnxDouble3, wide, &r.value, &r.type, false, 0));
  EXPECT_EQ(r.AsInt(), 0);
  // Without a default an unmatched switch fails.
  ZnxBindingOperator* bare = Operator("SwitchOperator", "bare");
  PropertyArgument<int32_t>(bare, "switch", ZnxIntegerDT, 7);
  OperatorResult none;
  EXPECT_FALSE(bare->Evaluate(mMaterial, &none.type, &none.value));
}

TEST_F(BindingOperatorTest, AngleConversionsAreExactInFloat) {
  ZnxBindingOperator* op = Operator("DegreeToRadian");
  PropertyArgument<float>(op, "X", ZnxFloatDT, 180.0f);
  OperatorResult r;
  ASSERT_TRUE(op->Evaluate(mMaterial, &r.type, &r.value));
  uint32_t bits = 0;
  std::memcpy(&bits, r.value, 4);
  // Compares the bit pattern rather than an approximate value, so the float result must be exact.
  EXPECT_EQ(bits, 0x40490FDBu);
  OperatorResult back;
  // Reversing the result must give back exactly 180 and, with setObject true, write it into op_X.
  ASSERT_TRUE(op->ReverseEvaluate(mMaterial, eZnxFloat, r.value, &back.value, &back.type, true, 0));
  EXPECT_EQ(back.AsFloat(), 180.0f);
  EXPECT_EQ(mMaterial->FindProperty("op_X").Get<float>(), 180.0f);
  // A reverse evaluation refuses an in value it would misread.
  const int32_t wrong = 3;
  OperatorResult refused;
  EXPECT_FALSE(op->ReverseEvaluate(mMaterial, eZnxInt, &wrong, &refused.value, &refused.type,
                                   false, 0));
}

TEST_F(BindingOperatorTest, MatrixAndNodeQueries) {
  ZnxBindingOperator* trs = Operator("TRSToMatrix", "trs");
  PropertyArgument<ZnxVector3>(trs, "T", ZnxVectorDT, ZnxVector3{1, 2, 3});
  PropertyArgument<ZnxVector3>(trs, "R", ZnxVectorDT, ZnxVector3{0, 0, 90});
  OperatorResult missing;
  // Without an S argument the matrix cannot be built.
  EXPECT_FALSE(trs->Evaluate(mMaterial, &missing.type, &missing.value));
  PropertyArgument<ZnxVector3>(trs, "S", ZnxVectorDT, ZnxVector3{1, 1, 1});
  OperatorResult r;
  ASSERT_TRUE(trs->Evaluate(mMaterial, &r.type, &r.value));
  EXPECT_EQ(r.type, eZnxDouble4x4);
  const double* m = r.AsDoubles();
  // The last four elements hold T's three values followed by 1.
  EXPECT_DOUBLE_EQ(m[12], 1.0);
  EXPECT_DOUBLE_EQ(m[13], 2.0);
  EXPECT_DOUBLE_EQ(m[14], 3.0);
  EXPECT_DOUBLE_EQ(m[15], 1.0);

  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), "node");
  scene->GetRootNode()->AddChild(node);
  node->LclTranslation.Set(ZnxVector3{4, 5, 6});
  // An integer property connected to the node; the NodePosition entry reads the node through this
  // connection.
  ZnxProperty link = ZnxProperty::Create(mMaterial, ZnxIntegerDT, "target");
  link.ConnectSource(node);
  ZnxBindingOperator* position = Operator("NodePosition", "position");
  Entry(position, "target", "NodePosition", "ZnxPropertyEntry");
  OperatorResult p;
  ASSERT_TRUE(position->Evaluate(mMaterial, &p.type, &p.value));
  // Four doubles come back, and the first and third hold the node's X and Z translation.
  EXPECT_EQ(p.type, eZnxDouble4);
  EXPECT_DOUBLE_EQ(p.AsDoubles()[0], 4.0);
  EXPECT_DOUBLE_EQ(p.AsDoubles()[2], 6.0);
  // A reference property or a constant entry gives no node.
  ZnxProperty reference = ZnxProperty::Create(mMaterial, ZnxReferenceDT, "reference");
  reference.ConnectSource(node);
  ZnxBindingOperator* byReference = Operator("NodePosition", "byReference");
  Entry(byReference, "reference", "NodePosition", "ZnxPropertyEntry");
  ZnxBindingOperator* byConstant = Operator("NodePosition", "byConstant");
  Entry(byConstant, "target", "NodePosition", "ZnxConstantEntry");
  for (ZnxBindingOperator* op : {byReference, byConstant}) {
    OperatorResult none;
    EXPECT_FALSE(op->Evaluate(mMaterial, &none.type, &none.value));
  }
}

TEST_F(BindingOperatorTest, SceneUpAxis) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxBindingOperator* op = Operator("IsSceneYUp");
  OperatorResult outside;
  // Before the material joins a scene, the evaluation fails.
  EXPECT_FALSE(op->Evaluate(mMaterial, &outside.type, &outside.value));
  scene->AddMember(mMaterial);
  scene->GetGlobalSettings()->SetAxisSystem(ZnxAxisSystem(3, -2, 0));
  OperatorResult r;
  ASSERT_TRUE(op->Evaluate(mMaterial, &r.type, &r.value));
  EXPECT_EQ(r.type, eZnxBool);
  // A bool comes back as one byte, and 0 means the axis system set above is not Y up.
  EXPECT_EQ(*static_cast<const uint8_t*>(r.value), 0);
}

TEST_F(BindingOperatorTest, OperatorsFeedEachOtherAndCyclesEnd) {
  ZnxBindingOperator* half = Operator("AssignOp", "half");
  // The constant k lives under the implementation's constants, which constant entries search.
  ZnxProperty constant = ZnxProperty::CreateUnder(mImplementation->GetConstants(), ZnxFloatDT, "k");
  constant.Set(0.5f);
  Entry(half, "k", "X", "ZnxConstantEntry");
  ZnxBindingOperator* sum = Operator("AddOp", "sum");
  Entry(sum, "half", "X", "ZnxOperatorEntry");
  Entry(sum, "half", "Y", "ZnxOperatorEntry");
  OperatorResult r;
  // half reads k and gives 0.5, and sum reads half twice through operator entries, so 0.5 + 0.5 =
  // 1.
  ASSERT_TRUE(sum->Evaluate(mMaterial, &r.type, &r.value));
  EXPECT_EQ(r.AsFloat(), 1.0f);
  // a -> b -> a: the evaluation gives up instead of recursing without end.
  ZnxBindingOperator* a = Operator("AssignOp", "a");
  ZnxBindingOperator* b = Operator("AssignOp", "b");
  Entry(a, "b", "X", "ZnxOperatorEntry");
  Entry(b, "a", "X", "ZnxOperatorEntry");
  OperatorResult cycle;
  // Each nested Evaluate raises the per-thread depth. At the limit the innermost call fails, and
  // the failure passes back out to a.
  EXPECT_FALSE(a->Evaluate(mMaterial, &cycle.type, &cycle.value));
}

TEST_F(BindingOperatorTest, UnknownFunctionsAndTheRegistry) {
  ZnxBindingOperator* op = Operator("NoSuchFunction");
  OperatorResult r;
  const float in = 1.0f;
  EXPECT_FALSE(op->Evaluate(mMaterial, &r.type, &r.value));
  EXPECT_FALSE(op->ReverseEvaluate(mMaterial, eZnxFloat, &in, &r.value, &r.type, false, 0));
  // A failed lookup creates no function instance.
  EXPECT_FALSE(op->HasFunctionInstance());

  // A second creator under a built-in name does not replace the first.
  struct Other : ZnxOperatorFunctionCreator {
    const char* GetFunctionName() const override { return "AddOp"; }
    ZnxOperatorFunction* CreateFunction() const override { return nullptr; }
  } other;
  ZnxOperatorFunctionCreator* first = ZnxOperatorFunctionRegistry::Find("AddOp");
  ASSERT_NE(first, nullptr);
  // Register refuses a name already taken, and Find keeps returning the first creator.
  EXPECT_FALSE(ZnxOperatorFunctionRegistry::Register(&other));
  EXPECT_EQ(ZnxOperatorFunctionRegistry::Find("AddOp"), first);
  for (const char* name : {"AssignOp", "ConditionalOperator", "SwitchOperator", "TRSToMatrix",
                           "AddOp", "SubstractOp", "MultiplyOp", "MultiplyDistOp", "OneOverXOp",
                           "PowerOp", "DegreeToRadian", "VectorDegreeToVectorRadian",
                           "SphericalToCartesian", "IsSceneYUp", "SymbolIDOp",
                           "SpotDistributionChooser", "NodePosition", "NodeDirection"}) {
    // Every one of the eighteen built-in names must be registered.
    EXPECT_NE(ZnxOperatorFunctionRegistry::Find(name), nullptr) << name;
  }
}
