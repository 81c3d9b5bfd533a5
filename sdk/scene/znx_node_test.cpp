/*
 * Checks, through gtest fixtures built on SceneTest, how nodes and node attributes behave:
 * creating and sharing attributes, parent-child links and which moves are refused, targets,
 * materials, character links, copying and cloning, evaluator notification, default-attribute
 * bookkeeping, typed attribute lookups and the node's property list. Most cases create objects
 * through the fixture's manager (mManager) and its NewNode, NewAttribute and NewGeometry helpers,
 * then check results only through public calls. The property check walks the node's properties in
 * order against kNodeProperties, so that table must follow the exact order in which a node builds
 * its properties.
 */
#include "sdk/scene/znx_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_test_support.h"
#include "sdk/shading/znx_surface_material.h"

namespace scene_test {
// Class bodies for the test attribute types from the test support header; NewAttribute hands back
// CodedAttribute and NewGeometry hands back GeometryAttribute.
ZNX_OBJECT_IMPLEMENT(CodedAttribute)
ZNX_OBJECT_IMPLEMENT(GeometryAttribute)

// An evaluator that records the nodes it is told about.
class RecordingEvaluator : public ZnxAnimEvaluator {
  ZNX_OBJECT_DECLARE(RecordingEvaluator);

 public:
  // Appends on every call, so the vector keeps call order and repeats; the evaluator case counts
  // one entry per property write.
  void InvalidateNode(ZnxNode* node) override { mInvalidated.push_back(node); }
  // Public so the checks can read the recorded nodes directly.
  std::vector<ZnxNode*> mInvalidated;

 protected:
  // Protected: instances come only through Create, which works once the class is registered with
  // its Allocate function.
  RecordingEvaluator(ZnxManager* manager, const char* name) : ZnxAnimEvaluator(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(RecordingEvaluator)
}  // namespace scene_test

namespace {

using scene_test::CodedAttribute;
using scene_test::GeometryAttribute;
using scene_test::RecordingEvaluator;
using scene_test::SceneTest;

// Reads with code 14, the code the property table gives every Vector property. The result of Get
// is ignored, so a failed read returns the value as it was after default construction.
ZnxVector3 VectorOf(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, 14);
  return value;
}


using NodeAttributeTest = SceneTest;
using NodeTest = SceneTest;
using NodeAttributesTest = SceneTest;
using NodePropertiesTest = SceneTest;

// ---- node attribute ------------------------------------------------------------------------

TEST_F(NodeAttributeTest, FreshAttributeHasOnlyGreyColour) {
  // A bare attribute has type 0, exactly one property ("Color", grey 0.8, static only) and no
  // nodes.
  ZnxNodeAttribute* attribute = ZnxNodeAttribute::Create(mManager, "plain");
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->GetAttributeType(), 0);
  EXPECT_EQ(attribute->GetPropertyCount(), 1);
  ZnxProperty color = attribute->FindProperty("Color");
  ASSERT_TRUE(color.IsValid());
  // The handle found by name compares equal to the member handle, so both refer to the same
  // property.
  EXPECT_EQ(color, attribute->Color);
  EXPECT_EQ(VectorOf(color), ZnxVector3(0.8, 0.8, 0.8));
  EXPECT_EQ(color.GetFlags(), ZnxPropertyFlags::eStatic);
  EXPECT_STREQ(color.GetDataType().GetName(), "Color");
  EXPECT_EQ(attribute->GetNodeCount(), 0);
  // Index 0 on an empty node list gives null rather than failing.
  EXPECT_EQ(attribute->GetNode(0), nullptr);
  EXPECT_STREQ(attribute->GetKindName(), "NodeAttribute");
  EXPECT_STREQ(attribute->GetClassNamePrefix(), "NodeAttribute::");
}

TEST_F(NodeAttributeTest, ForcedConstructionResetsTheColour) {
  ZnxNodeAttribute* attribute = ZnxNodeAttribute::Create(mManager, "plain");
  const ZnxVector3 red(1, 0, 0);
  attribute->Color.Set(&red, 14);
  // A normal construction pass keeps the edited red value.
  attribute->ConstructProperties(false);
  EXPECT_EQ(VectorOf(attribute->Color), red);
  // A forced pass puts the default back, and the property count staying at 1 shows it adds no
  // second Color.
  attribute->ConstructProperties(true);
  EXPECT_EQ(VectorOf(attribute->Color), ZnxVector3(0.8, 0.8, 0.8));
  EXPECT_EQ(attribute->GetPropertyCount(), 1);
}

// GetNode indexes follow the order of the AddNodeAttribute calls; both 2 (past the end) and -1
// give null.
TEST_F(NodeAttributeTest, SharedAttributeListsItsNodesInConnectionOrder) {
  ZnxNodeAttribute* attribute = ZnxNodeAttribute::Create(mManager, "shared");
  ZnxNode* first = NewNode("first");
  ZnxNode* second = NewNode("second");
  EXPECT_TRUE(first->AddNodeAttribute(attribute));
  EXPECT_TRUE(second->AddNodeAttribute(attribute));
  EXPECT_EQ(attribute->GetNodeCount(), 2);
  EXPECT_EQ(attribute->GetNode(0), first);
  EXPECT_EQ(attribute->GetNode(1), second);
  EXPECT_EQ(attribute->GetNode(2), nullptr);
  EXPECT_EQ(attribute->GetNode(-1), nullptr);
}

TEST_F(NodeAttributeTest, CreationInContainer) {
  const int32_t before = mManager->GetObjectCount();
  // A null container yields null, and the unchanged object count shows nothing was created and
  // left behind.
  EXPECT_EQ(ZnxNodeAttribute::Create(static_cast<ZnxObject*>(nullptr), "x"), nullptr);
  EXPECT_EQ(mManager->GetObjectCount(), before);
  ZnxNode* node = NewNode("holder");
  // With a node as container, the attribute comes back already attached to that node.
  ZnxNodeAttribute* attribute = ZnxNodeAttribute::Create(static_cast<ZnxObject*>(node), "in");
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->GetNode(0), node);
}

// ---- node ----------------------------------------------------------------------------------

TEST_F(NodeTest, NewNodeDefaults) {
  ZnxNode* node = NewNode("node");
  // Defaults of a node with no attribute: shading 3, culling off, visible, kind "Null" with one
  // flag of value 0, and no parent or children.
  EXPECT_EQ(node->GetShadingMode(), 3);
  EXPECT_EQ(node->GetCullingMode(), ZnxNode::eCullingOff);
  EXPECT_FALSE(node->GetInheritFixUpPending());
  EXPECT_TRUE(node->GetVisibility());
  EXPECT_STREQ(node->GetKindName(), "Null");
  ZnxStringList flags = node->GetKindFlags();
  ASSERT_EQ(flags.GetCount(), 1);
  EXPECT_STREQ(flags.GetStringAt(0), "Null");
  EXPECT_EQ(flags.GetItemValue(0), 0);
  EXPECT_EQ(node->GetParent(), nullptr);
  EXPECT_EQ(node->GetChildCount(), 0);
  // Nodes use the "Model::" prefix and file type "Model", unlike the "NodeAttribute::" prefix of
  // attributes.
  EXPECT_STREQ(node->GetClassNamePrefix(), "Model::");
  EXPECT_STREQ(ZnxNode::ClassId.GetFileType(false), "Model");
}

TEST_F(NodeTest, SpecialRootNodeByName) {
  // Only the names matter: "RootNode" is refused, while "Znx_Root" counts both bare and as
  // "Model::Znx_Root_1"; null is refused.
  EXPECT_FALSE(ZnxNode::IsSpecialRootNode(nullptr));
  EXPECT_FALSE(ZnxNode::IsSpecialRootNode(NewNode("RootNode")));
  EXPECT_TRUE(ZnxNode::IsSpecialRootNode(NewNode("Znx_Root")));
  EXPECT_TRUE(ZnxNode::IsSpecialRootNode(NewNode("Model::Znx_Root_1")));
}

TEST_F(NodeTest, KindComesFromTheDefaultAttribute) {
  ZnxNode* node = NewNode("node");
  // The kind name follows the type of the default attribute, here a mesh.
  node->AddNodeAttribute(NewGeometry(ZnxNodeAttribute::eMesh));
  EXPECT_STREQ(node->GetKindName(), "Mesh");
}

TEST_F(NodeTest, AddChildMovesANodeBetweenParents) {
  ZnxNode* a = NewNode("a");
  ZnxNode* b = NewNode("b");
  ZnxNode* child = NewNode("child");
  // A null child is refused.
  EXPECT_FALSE(a->AddChild(nullptr));
  EXPECT_TRUE(a->AddChild(child));
  EXPECT_EQ(child->GetParent(), a);
  // Adding to a second parent moves the child: the first parent's count drops to 0.
  EXPECT_TRUE(b->AddChild(child));
  EXPECT_EQ(child->GetParent(), b);
  EXPECT_EQ(a->GetChildCount(), 0);
  EXPECT_EQ(b->GetChildCount(), 1);
  // RemoveChild hands back the removed child and clears its parent; removing null returns null.
  EXPECT_EQ(b->RemoveChild(child), child);
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(b->RemoveChild(nullptr), nullptr);
}

TEST_F(NodeTest, AddChildRefusesCycles) {
  ZnxNode* root = NewNode("root");
  ZnxNode* middle = NewNode("middle");
  ZnxNode* leaf = NewNode("leaf");
  ASSERT_TRUE(root->AddChild(middle));
  ASSERT_TRUE(middle->AddChild(leaf));
  // Adding a node to itself, or an ancestor below its descendant, is refused.
  EXPECT_FALSE(root->AddChild(root));
  EXPECT_FALSE(leaf->AddChild(root));
  EXPECT_FALSE(leaf->AddChild(middle));
  // The refused moves left the tree as it was.
  EXPECT_EQ(middle->GetParent(), root);
  EXPECT_EQ(leaf->GetParent(), middle);
  // The recursive count of 2 is middle plus leaf, so the refused moves changed nothing.
  EXPECT_EQ(root->GetChildCount(true), 2);
}

// A node owns its children: had a file or a caller made the scene's root node or a document
// one, clearing the scene would destroy the root or the scene itself through that node.
TEST_F(NodeTest, TheRootNodeAndDocumentsAreNobodysChild) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxScene* other = ZnxScene::Create(mManager, "other");
  ZnxDocument* document = ZnxDocument::Create(mManager, "document");
  ZnxNode* root = scene->GetRootNode();
  ZnxNode* a = ZnxNode::Create(scene, "a");
  ASSERT_TRUE(root->AddChild(a));
  const int32_t documents = mManager->GetDocumentCount();

  // Neither this scene's root node nor another scene's root node can become a child through
  // AddChild.
  EXPECT_FALSE(a->AddChild(root));
  EXPECT_FALSE(a->AddChild(other->GetRootNode()));
  struct Case {
    const char* what;
    ZnxObject* source;
  };
  for (const Case& c : {Case{"root node", root}, Case{"other scene's root node", other->GetRootNode()},
                        Case{"own scene", scene}, Case{"other scene", other},
                        Case{"document", document}}) {
    // Each case is tried from both ends of the link, ConnectSource on the node and
    // ConnectDestination on the source, and IsConnectedSource confirms no half-made link remains.
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(a->GetRootProperty().ConnectSource(c.source));
    EXPECT_FALSE(c.source->GetRootProperty().ConnectDestination(a));
    EXPECT_FALSE(a->GetRootProperty().IsConnectedSource(c.source));
  }
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(other->GetRootNode()->GetParent(), nullptr);

  // An ordinary node of the other scene may still come under this scene's nodes.
  ZnxNode* b = ZnxNode::Create(other, "b");
  ASSERT_TRUE(other->GetRootNode()->AddChild(b));
  EXPECT_TRUE(a->AddChild(b));
  EXPECT_EQ(b->GetParent(), a);

  // Clearing succeeds, keeps the same root object, empties it, and leaves the document count
  // unchanged, so no scene or document was destroyed through a child link.
  ASSERT_TRUE(scene->Clear());
  EXPECT_EQ(scene->GetRootNode(), root);
  EXPECT_EQ(root->GetChildCount(), 0);
  EXPECT_EQ(mManager->GetDocumentCount(), documents);
}

// Files link the scene itself to a node's property: that link stays allowed, makes no child,
// and clearing the scene keeps both the scene and its root node.
TEST_F(NodeTest, TheSceneAndItsRootMayFeedANodesProperty) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxNode* root = scene->GetRootNode();
  ZnxNode* a = ZnxNode::Create(scene, "a");
  ASSERT_TRUE(root->AddChild(a));
  const int32_t documents = mManager->GetDocumentCount();
  for (ZnxObject* source : {static_cast<ZnxObject*>(scene), static_cast<ZnxObject*>(root)}) {
    // These links go to the Visibility property, not the root property, so both are accepted and
    // neither makes a parent.
    EXPECT_TRUE(a->Visibility.ConnectSource(source));
  }
  ASSERT_TRUE(scene->Clear());
  EXPECT_EQ(scene->GetRootNode(), root);
  // An unchanged document count after Clear shows the scene was not destroyed through these links.
  EXPECT_EQ(mManager->GetDocumentCount(), documents);
}

TEST_F(NodeTest, WalksEndOnALoopBuiltByRawConnections) {
  // A file can connect nodes into a loop without AddChild.
  ZnxNode* a = NewNode("a");
  ZnxNode* b = NewNode("b");
  // Each node is linked as the other's source on the root property, which forms a two-node loop.
  ASSERT_TRUE(a->GetRootProperty().ConnectSource(b));
  ASSERT_TRUE(b->GetRootProperty().ConnectSource(a));
  // Each node is counted once, the node itself not at all.
  EXPECT_EQ(a->GetChildCount(true), 1);
  EXPECT_EQ(a->FindChild("missing", true), nullptr);
  EXPECT_EQ(a->FindChild("b", true), b);
  // The ancestor walk ends too.
  EXPECT_FALSE(a->AddChild(b));
  ZnxNode* c = NewNode("c");
  // A node outside the loop can still take a, and a's parent becomes c.
  EXPECT_TRUE(c->AddChild(a));
  EXPECT_EQ(a->GetParent(), c);
}

TEST_F(NodeTest, RecursiveChildCountAndFindOrder) {
  ZnxNode* root = NewNode("root");
  ZnxNode* first = NewNode("first");
  ZnxNode* second = NewNode("target");
  root->AddChild(first);
  root->AddChild(second);
  ZnxNode* grandchildren[3] = {NewNode("g0"), NewNode("target"), NewNode("g2")};
  for (ZnxNode* g : grandchildren) first->AddChild(g);
  EXPECT_EQ(root->GetChildCount(false), 2);
  // Five is the two children plus the three grandchildren under first.
  EXPECT_EQ(root->GetChildCount(true), 5);
  EXPECT_EQ(root->GetChild(1), second);
  EXPECT_EQ(root->GetChild(2), nullptr);
  // GetChild is bounds-checked at both ends: 2 and -1 give null.
  EXPECT_EQ(root->GetChild(-1), nullptr);
  // The grandchild under the earlier child comes before the later child.
  EXPECT_EQ(root->FindChild("target", true), grandchildren[1]);
  EXPECT_EQ(root->FindChild("target", false), second);
  EXPECT_EQ(root->FindChild("g2", false), nullptr);
  EXPECT_EQ(root->FindChild("g2", true), grandchildren[2]);
  // Names are compared case-sensitively.
  EXPECT_EQ(root->FindChild("TARGET", true), nullptr);
  grandchildren[2]->SetName("renamed");
  // With the third argument true, the renamed node is still found by its earlier name "g2"; with
  // false it is not.
  EXPECT_EQ(root->FindChild("g2", true, true), grandchildren[2]);
  EXPECT_EQ(root->FindChild("g2", true, false), nullptr);
}

TEST_F(NodeTest, Targets) {
  ZnxNode* node = NewNode("node");
  ZnxNode* one = NewNode("one");
  ZnxNode* two = NewNode("two");
  EXPECT_EQ(node->GetTarget(), nullptr);
  EXPECT_TRUE(node->SetTarget(one));
  EXPECT_EQ(node->GetTarget(), one);
  EXPECT_TRUE(node->SetTarget(two));
  EXPECT_EQ(node->GetTarget(), two);
  // Setting a second target replaces the first instead of adding, so the LookAtProperty keeps one
  // source.
  EXPECT_EQ(node->LookAtProperty.CountSources(), 1);
  // SetTarget(nullptr) reports false yet still clears the existing target.
  EXPECT_FALSE(node->SetTarget(nullptr));
  EXPECT_EQ(node->GetTarget(), nullptr);
  // The up target is kept apart from the look-at target, so setting it leaves the cleared target
  // null.
  EXPECT_TRUE(node->SetTargetUp(one));
  EXPECT_EQ(node->GetTargetUp(), one);
  EXPECT_EQ(node->GetTarget(), nullptr);
  // A target is no child.
  EXPECT_EQ(node->GetChildCount(), 0);
}

TEST_F(NodeTest, Materials) {
  ZnxNode* node = NewNode("node");
  ZnxSurfaceMaterial* materials[3] = {ZnxSurfaceMaterial::Create(mManager, "wood"),
                                      ZnxSurfaceMaterial::Create(mManager, "steel"),
                                      ZnxSurfaceMaterial::Create(mManager, "glass")};
  // AddMaterial returns the new index, 0, 1 and 2 in turn.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(node->AddMaterial(materials[i]), i);
  // Adding null returns 2 and adds nothing, as the count of 3 below shows.
  EXPECT_EQ(node->AddMaterial(nullptr), 2);
  node->AddNodeAttribute(NewAttribute(ZnxNodeAttribute::eNull));
  // Adding an attribute does not touch the material list.
  EXPECT_EQ(node->GetMaterialCount(), 3);
  EXPECT_EQ(node->GetMaterial(1), materials[1]);
  EXPECT_EQ(node->GetMaterial(3), nullptr);
  EXPECT_EQ(node->GetMaterialIndex("glass"), 2);
  EXPECT_EQ(node->GetMaterialIndex("paper"), -1);
  EXPECT_TRUE(node->RemoveMaterial(materials[0]));
  EXPECT_FALSE(node->RemoveMaterial(materials[0]));
  // Removing the first material shifts the others down: glass moves from index 2 to 1.
  EXPECT_EQ(node->GetMaterialIndex("glass"), 1);
  node->RemoveAllMaterials();
  EXPECT_EQ(node->GetMaterialCount(), 0);
  // RemoveAllMaterials clears only materials; the attribute stays.
  EXPECT_EQ(node->GetNodeAttributeCount(), 1);
}

TEST_F(NodeTest, ChildNamesAndCharacterLinks) {
  ZnxNode* node = NewNode("node");
  // Child names get indexes from 0; index 2 past the end gives null.
  EXPECT_EQ(node->AddChildName("left"), 0);
  EXPECT_EQ(node->AddChildName("right"), 1);
  EXPECT_EQ(node->GetChildNameCount(), 2);
  EXPECT_STREQ(node->GetChildName(1), "right");
  EXPECT_EQ(node->GetChildName(2), nullptr);

  ZnxObject* owner = ZnxObject::Create(mManager, "character");
  EXPECT_EQ(node->AddCharacterLink(owner, 1, 5, 0), 0);
  EXPECT_EQ(node->AddCharacterLink(owner, 3, 2, 7), 1);
  // An identical link is not merged: it is added again at index 2.
  EXPECT_EQ(node->AddCharacterLink(owner, 1, 5, 0), 2);
  EXPECT_EQ(node->FindCharacterLink(owner, 3, 2, 7), 1);
  // A find needs all four fields to match; one differing sub-index gives -1.
  EXPECT_EQ(node->FindCharacterLink(owner, 3, 2, 8), -1);
  EXPECT_EQ(node->RemoveCharacterLink(nullptr, 1, 5, 0), -1);
  // Removing drops the first matching link (index 0), leaving two, with the 3, 2, 7 link now
  // first.
  EXPECT_EQ(node->RemoveCharacterLink(owner, 1, 5, 0), 0);
  EXPECT_EQ(node->GetCharacterLinkCount(), 2);
  ZnxObject* gotOwner = nullptr;
  int32_t type = 0, index = 0, subIndex = 0;
  ASSERT_TRUE(node->GetCharacterLink(0, &gotOwner, &type, &index, &subIndex));
  EXPECT_EQ(gotOwner, owner);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(subIndex, 7);
  // An index past the end is refused.
  EXPECT_FALSE(node->GetCharacterLink(2, &gotOwner, &type, &index, &subIndex));
  // A null output pointer makes the read fail.
  EXPECT_FALSE(node->GetCharacterLink(0, &gotOwner, nullptr, &index, &subIndex));
}

TEST_F(NodeTest, CopyTakesFieldsAndValuesFromTheSameClassOnly) {
  ZnxNode* source = NewNode("source");
  source->SetVisibility(false);
  source->SetShadingMode(5);
  source->SetCullingMode(ZnxNode::eCullingOnCW);
  source->SetPostTargetRotation(ZnxVector4(1, 2, 3, 0));
  source->SetTransformationInheritType(2);
  const ZnxVector3 moved(4, 5, 6);
  source->LclTranslation.Set(&moved, 14);

  ZnxNode* copy = NewNode("copy");
  // Copy takes plain fields (visibility, shading, culling, post-target rotation, inherit type) as
  // well as property values such as LclTranslation.
  copy->Copy(*source);
  EXPECT_FALSE(copy->GetVisibility());
  EXPECT_EQ(copy->GetShadingMode(), 5);
  EXPECT_EQ(copy->GetCullingMode(), ZnxNode::eCullingOnCW);
  EXPECT_EQ(copy->GetPostTargetRotation(), ZnxVector4(1, 2, 3, 0));
  EXPECT_EQ(copy->GetTransformData().GetInheritType(), 2);
  EXPECT_EQ(VectorOf(copy->LclTranslation), moved);

  ZnxNode* untouched = NewNode("untouched");
  ZnxNodeAttribute* other = ZnxNodeAttribute::Create(mManager, "other");
  // Copying from another class, or from the node itself, leaves visibility and translation at
  // their defaults.
  untouched->Copy(*other);
  untouched->Copy(*untouched);
  EXPECT_TRUE(untouched->GetVisibility());
  EXPECT_EQ(VectorOf(untouched->LclTranslation), ZnxVector3(0, 0, 0));
}

TEST_F(NodeTest, CloneWithTargetsAndAttributes) {
  ZnxNode* node = NewNode("node");
  node->SetTarget(NewNode("aim"));
  node->AddNodeAttribute(NewAttribute(ZnxNodeAttribute::eCamera, "lens"));
  node->AddNodeAttribute(NewAttribute(ZnxNodeAttribute::eLight, "lamp"));
  // The clone is a new node whose target is also a new node with the same name "aim"; the unset up
  // target stays null.
  ZnxNode* clone = node->CloneWithTargetsAndAttributes();
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, node);
  ASSERT_NE(clone->GetTarget(), nullptr);
  EXPECT_NE(clone->GetTarget(), node->GetTarget());
  EXPECT_STREQ(clone->GetTarget()->GetName(), "aim");
  EXPECT_EQ(clone->GetTargetUp(), nullptr);
  // Both attributes are cloned as new objects in the same order, and the default index is 0.
  ASSERT_EQ(clone->GetNodeAttributeCount(), 2);
  EXPECT_STREQ(clone->GetNodeAttributeByIndex(1)->GetName(), "lamp");
  EXPECT_NE(clone->GetNodeAttributeByIndex(1), node->GetNodeAttributeByIndex(1));
  EXPECT_EQ(clone->GetDefaultNodeAttributeIndex(), 0);
}

TEST_F(NodeTest, PropertyWritesMakeTheSceneEvaluatorForgetTheNode) {
  // Registering under ZnxAnimEvaluator lets Create below allocate the recording type.
  mManager->RegisterClass("TestRecordingEvaluator", ZnxAnimEvaluator::ClassId,
                          &RecordingEvaluator::Allocate, nullptr, nullptr,
                          &RecordingEvaluator::ClassId);
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  RecordingEvaluator* evaluator = RecordingEvaluator::Create(static_cast<ZnxObject*>(scene), "e");
  scene->SetAnimationEvaluator(evaluator);
  // Creating the node inside the scene is what lets GetScene find the scene whose evaluator gets
  // told.
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), "node");
  ASSERT_EQ(node->GetScene(), scene);
  node->SetVisibility(false);
  const double axis = 3.0;
  // AxisLen takes code 12, the code the property table gives Number properties.
  node->AxisLen.Set(&axis, 12);
  // Two writes, visibility and AxisLen, give two entries, the first naming this node.
  ASSERT_EQ(evaluator->mInvalidated.size(), 2u);
  EXPECT_EQ(evaluator->mInvalidated[0], node);
  // A node outside any scene tells nobody.
  ZnxNode* loose = NewNode("loose");
  // The loose node has no scene, so the recorded count stays at 2.
  loose->SetVisibility(false);
  EXPECT_EQ(evaluator->mInvalidated.size(), 2u);
}

TEST_F(NodeTest, DestroyingANodeTakesOnlyTheAttributesNoOtherNodeUses) {
  ZnxNode* a = NewNode("a");
  ZnxNode* b = NewNode("b");
  ZnxNodeAttribute* own = NewAttribute(ZnxNodeAttribute::eNull, "own");
  ZnxNodeAttribute* shared = NewAttribute(ZnxNodeAttribute::eMesh, "shared");
  a->AddNodeAttribute(own);
  a->AddNodeAttribute(shared);
  b->AddNodeAttribute(shared);
  const int32_t before = mManager->GetObjectCount();
  a->Destroy();
  // The count drops by 2: node a and the attribute only it used; the shared mesh survives on b.
  EXPECT_EQ(mManager->GetObjectCount(), before - 2);
  EXPECT_EQ(b->GetNodeAttribute(), shared);
  EXPECT_EQ(shared->GetNodeCount(), 1);
}

// ---- attributes of a node ------------------------------------------------------------------

TEST_F(NodeAttributesTest, DefaultAttributeFollowsTheAttachRules) {
  ZnxNode* node = NewNode("node");
  // A new node has no default: index -1 and a null getter.
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), -1);
  EXPECT_EQ(node->GetNodeAttribute(), nullptr);
  // Connected by other means: no default is chosen.
  ZnxNodeAttribute* raw = NewAttribute(ZnxNodeAttribute::eNull);
  // Linked straight through the root property rather than AddNodeAttribute, so no default is
  // chosen; the link is removed again to start the next step empty.
  node->GetRootProperty().ConnectSource(raw);
  EXPECT_EQ(node->GetNodeAttribute(), nullptr);
  node->GetRootProperty().DisconnectSource(raw);

  CodedAttribute* first = NewAttribute(ZnxNodeAttribute::eCamera);
  CodedAttribute* second = NewAttribute(ZnxNodeAttribute::eLight);
  EXPECT_FALSE(node->AddNodeAttribute(nullptr));
  EXPECT_TRUE(node->AddNodeAttribute(first));
  EXPECT_TRUE(node->AddNodeAttribute(second));
  // Null and an already attached attribute are both refused; the first attribute added becomes the
  // default.
  EXPECT_FALSE(node->AddNodeAttribute(first));
  EXPECT_EQ(node->GetNodeAttributeCount(), 2);
  EXPECT_EQ(node->GetNodeAttribute(), first);
  EXPECT_EQ(node->GetNodeAttributeByIndex(2), nullptr);
  EXPECT_EQ(node->GetNodeAttributeByIndex(-1), nullptr);
}

TEST_F(NodeAttributesTest, IndexQueriesReportThroughStatus) {
  ZnxNode* node = NewNode("node");
  CodedAttribute* attributes[3] = {NewAttribute(1), NewAttribute(2), NewAttribute(3)};
  for (CodedAttribute* a : attributes) node->AddNodeAttribute(a);
  // The status starts as an error so the checks can see a successful lookup reset it to 0.
  ZnxStatus status(ZnxStatus::InvalidFile);
  EXPECT_EQ(node->GetNodeAttributeIndex(attributes[2], &status), 2);
  EXPECT_EQ(status.GetCode(), 0);
  EXPECT_EQ(node->GetNodeAttributeIndex(nullptr, &status), -1);
  EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidParameter);
  // An attribute the node lacks gives -1 with UnknownError and a text, unlike InvalidParameter for
  // null.
  EXPECT_EQ(node->GetNodeAttributeIndex(NewAttribute(4), &status), -1);
  EXPECT_EQ(status.GetCode(), ZnxStatus::UnknownError);
  EXPECT_STREQ(status.GetErrorString(), "Cannot find node attribute");
  // With three attributes, index 3 is out of range; -1 is refused too, and the status argument may
  // be left out.
  EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(3, &status));
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_STREQ(status.GetErrorString(), "Index out of range");
  EXPECT_FALSE(node->SetDefaultNodeAttributeIndex(-1));
  EXPECT_TRUE(node->SetDefaultNodeAttributeIndex(2, &status));
  EXPECT_EQ(status.GetCode(), 0);
  EXPECT_EQ(node->GetNodeAttribute(), attributes[2]);
}

TEST_F(NodeAttributesTest, SetNodeAttributeReplacesAndHandsBackTheDefault) {
  ZnxNode* node = NewNode("node");
  CodedAttribute* camera = NewAttribute(ZnxNodeAttribute::eCamera, "camera");
  CodedAttribute* light = NewAttribute(ZnxNodeAttribute::eLight, "light");
  node->AddNodeAttribute(camera);
  node->AddNodeAttribute(light);
  const int32_t before = mManager->GetObjectCount();
  GeometryAttribute* mesh = NewGeometry(ZnxNodeAttribute::eMesh, "mesh");
  // All attributes are taken off; the old default camera is handed back without being destroyed.
  EXPECT_EQ(node->SetNodeAttribute(mesh), camera);
  // The light went; the camera is alive and belongs to the caller.
  EXPECT_EQ(mManager->GetObjectCount(), before);
  EXPECT_EQ(camera->GetNodeCount(), 0);
  EXPECT_EQ(node->GetNodeAttributeCount(), 1);
  EXPECT_EQ(node->GetNodeAttribute(), mesh);
  // The returned camera belongs to the caller, who must destroy it.
  camera->Destroy();

  // Already there: only the default moves.
  CodedAttribute* extra = NewAttribute(ZnxNodeAttribute::eNull, "extra");
  node->AddNodeAttribute(extra);
  // For an attribute already attached, nothing is removed, null is returned and only the default
  // moves to it.
  EXPECT_EQ(node->SetNodeAttribute(extra), nullptr);
  EXPECT_EQ(node->GetNodeAttributeCount(), 2);
  EXPECT_EQ(node->GetNodeAttribute(), extra);

  // Null: everything goes, the index keeps its stale value.
  EXPECT_EQ(node->SetNodeAttribute(nullptr), extra);
  EXPECT_EQ(node->GetNodeAttributeCount(), 0);
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 1);
  EXPECT_EQ(node->GetNodeAttribute(), nullptr);
  extra->Destroy();
}

TEST_F(NodeAttributesTest, SetNodeAttributeKeepsAnAttributeOtherNodesStillUse) {
  ZnxNode* node = NewNode("node");
  ZnxNode* instance = NewNode("instance");
  CodedAttribute* camera = NewAttribute(ZnxNodeAttribute::eCamera, "camera");
  CodedAttribute* shared = NewAttribute(ZnxNodeAttribute::eMesh, "shared");
  node->AddNodeAttribute(camera);
  node->AddNodeAttribute(shared);
  instance->AddNodeAttribute(shared);
  // The old default camera comes back to the caller as before.
  EXPECT_EQ(node->SetNodeAttribute(NewAttribute(ZnxNodeAttribute::eNull)), camera);
  EXPECT_EQ(instance->GetNodeAttribute(), shared);
  // The shared mesh is only detached, not destroyed: it still serves the other node and still
  // reads its default colour.
  EXPECT_EQ(shared->GetNodeCount(), 1);
  EXPECT_EQ(VectorOf(shared->Color), ZnxVector3(0.8, 0.8, 0.8));
  camera->Destroy();
}

TEST_F(NodeAttributesTest, RemovingShiftsTheDefault) {
  struct Case {
    int32_t mRemove;
    int32_t mExpectedDefault;
    int32_t mExpectedOriginal;  // which of the three attributes is then the default, -1 none
  };
  // With the default at 2, each of the three removals leaves index 1; e.g. removing index 1 leaves
  // attributes 0 and 2, so index 1 now names attribute 2.
  const Case cases[] = {
      {0, 1, 2},  // an earlier one goes: the same object stays the default
      {2, 1, 1},  // the default goes: the one before it takes over
      {1, 1, 2},
  };
  for (const Case& c : cases) {
    ZnxNode* node = NewNode("node");
    CodedAttribute* attributes[3] = {NewAttribute(1), NewAttribute(2), NewAttribute(3)};
    for (CodedAttribute* a : attributes) node->AddNodeAttribute(a);
    node->SetDefaultNodeAttributeIndex(2);
    // Removal hands the attribute back, so each pass destroys it afterwards.
    EXPECT_EQ(node->RemoveNodeAttributeByIndex(c.mRemove), attributes[c.mRemove]);
    EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), c.mExpectedDefault) << c.mRemove;
    EXPECT_EQ(node->GetNodeAttribute(), attributes[c.mExpectedOriginal]) << c.mRemove;
    attributes[c.mRemove]->Destroy();
  }
  // Removing index 0 while it is the default leaves 0, naming the next one or nothing.
  ZnxNode* node = NewNode("node");
  CodedAttribute* only = NewAttribute(1);
  node->AddNodeAttribute(only);
  EXPECT_EQ(node->RemoveNodeAttribute(only), only);
  // With the only attribute gone, the index stays 0 but names nothing, so the getter gives null.
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
  EXPECT_EQ(node->GetNodeAttribute(), nullptr);
  // Removing an attribute that is gone, or index 0 of an empty list, gives null.
  EXPECT_EQ(node->RemoveNodeAttribute(only), nullptr);
  EXPECT_EQ(node->RemoveNodeAttributeByIndex(0), nullptr);
  only->Destroy();
}

TEST_F(NodeAttributesTest, TypedGetterRules) {
  const ZnxClassId geometry = GeometryAttribute::ClassId;
  // Default camera, second attribute a mesh: the search finds the mesh, the camera getter
  // only looks at the default.
  ZnxNode* node = NewNode("node");
  CodedAttribute* camera = NewAttribute(ZnxNodeAttribute::eCamera);
  GeometryAttribute* mesh = NewGeometry(ZnxNodeAttribute::eMesh);
  node->AddNodeAttribute(camera);
  node->AddNodeAttribute(mesh);
  // The search finds the mesh in second place; the typed default getter looks only at the default
  // camera.
  EXPECT_EQ(node->SearchAttributeOfType(ZnxNodeAttribute::eMesh, geometry, geometry), mesh);
  EXPECT_EQ(node->GetDefaultAttributeOfType(ZnxNodeAttribute::eCamera, CodedAttribute::ClassId),
            camera);
  // The geometry getter gives null because the default is a camera.
  EXPECT_EQ(node->GetGeometryAttribute(geometry), nullptr);

  ZnxNode* other = NewNode("other");
  other->AddNodeAttribute(NewAttribute(ZnxNodeAttribute::eLight));
  other->AddNodeAttribute(NewAttribute(ZnxNodeAttribute::eCamera));
  // The camera getter ignores a camera that is not the default; here the default is the light.
  EXPECT_EQ(other->GetDefaultAttributeOfType(ZnxNodeAttribute::eCamera, CodedAttribute::ClassId),
            nullptr);

  // A shape (17) is no geometry code; a geometry code on a class that is no geometry counts
  // neither.
  ZnxNode* shaped = NewNode("shaped");
  shaped->AddNodeAttribute(NewGeometry(ZnxNodeAttribute::eShape));
  // Wrong code on a geometry class: not found.
  EXPECT_EQ(shaped->GetGeometryAttribute(geometry), nullptr);
  ZnxNode* fake = NewNode("fake");
  CodedAttribute* notGeometry = NewAttribute(ZnxNodeAttribute::eMesh);
  fake->AddNodeAttribute(notGeometry);
  fake->AddNodeAttribute(NewGeometry(ZnxNodeAttribute::eMesh));
  // The first attribute carries the mesh code on a class that is not geometry, so the real
  // geometry mesh behind it is never reached.
  EXPECT_EQ(fake->GetGeometryAttribute(geometry), nullptr);
  // The first attribute with the code decides, even when its class is wrong.
  EXPECT_EQ(fake->SearchAttributeOfType(ZnxNodeAttribute::eMesh, geometry, geometry), nullptr);

  // The default geometry with the wanted code answers without a search.
  ZnxNode* patchNode = NewNode("patch");
  GeometryAttribute* patch = NewGeometry(ZnxNodeAttribute::ePatch);
  patchNode->AddNodeAttribute(patch);
  patchNode->AddNodeAttribute(NewGeometry(ZnxNodeAttribute::eMesh));
  // A default geometry with a matching code is returned directly; the search still finds the
  // second mesh and gives null for a code no attribute has.
  EXPECT_EQ(patchNode->GetGeometryAttribute(geometry), patch);
  EXPECT_EQ(patchNode->SearchAttributeOfType(ZnxNodeAttribute::ePatch, geometry, geometry), patch);
  EXPECT_NE(patchNode->SearchAttributeOfType(ZnxNodeAttribute::eMesh, geometry, geometry),
            nullptr);
  EXPECT_EQ(patchNode->SearchAttributeOfType(ZnxNodeAttribute::eLine, geometry, geometry),
            nullptr);
}

// ---- node properties -----------------------------------------------------------------------

struct ExpectedProperty {
  // Fields: property name, data type name, type code, default with up to three components (only
  // the first is read for scalar types) and whether the property must also carry the animatable
  // flag.
  const char* mName;
  const char* mDataType;
  int32_t mTypeCode;
  double mDefault[3];
  bool mAnimatable;
};

// The node's properties in file order, with their data types and defaults.
const ExpectedProperty kNodeProperties[] = {
    {"QuaternionInterpolate", "Enum", 17, {0}, false},
    {"RotationOffset", "Vector", 14, {0, 0, 0}, false},
    {"RotationPivot", "Vector", 14, {0, 0, 0}, false},
    {"ScalingOffset", "Vector", 14, {0, 0, 0}, false},
    {"ScalingPivot", "Vector", 14, {0, 0, 0}, false},
    {"TranslationActive", "Bool", 9, {0}, false},
    {"TranslationMin", "Vector", 14, {0, 0, 0}, false},
    {"TranslationMax", "Vector", 14, {0, 0, 0}, false},
    {"TranslationMinX", "Bool", 9, {0}, false},
    {"TranslationMinY", "Bool", 9, {0}, false},
    {"TranslationMinZ", "Bool", 9, {0}, false},
    {"TranslationMaxX", "Bool", 9, {0}, false},
    {"TranslationMaxY", "Bool", 9, {0}, false},
    {"TranslationMaxZ", "Bool", 9, {0}, false},
    {"RotationOrder", "Enum", 17, {0}, false},
    {"RotationSpaceForLimitOnly", "Bool", 9, {0}, false},
    {"RotationStiffnessX", "Number", 12, {0}, false},
    {"RotationStiffnessY", "Number", 12, {0}, false},
    {"RotationStiffnessZ", "Number", 12, {0}, false},
    {"AxisLen", "Number", 12, {10}, false},
    {"PreRotation", "Vector", 14, {0, 0, 0}, false},
    {"PostRotation", "Vector", 14, {0, 0, 0}, false},
    {"RotationActive", "Bool", 9, {0}, false},
    {"RotationMin", "Vector", 14, {0, 0, 0}, false},
    {"RotationMax", "Vector", 14, {0, 0, 0}, false},
    {"RotationMinX", "Bool", 9, {0}, false},
    {"RotationMinY", "Bool", 9, {0}, false},
    {"RotationMinZ", "Bool", 9, {0}, false},
    {"RotationMaxX", "Bool", 9, {0}, false},
    {"RotationMaxY", "Bool", 9, {0}, false},
    {"RotationMaxZ", "Bool", 9, {0}, false},
    {"InheritType", "Enum", 17, {0}, false},
    {"ScalingActive", "Bool", 9, {0}, false},
    {"ScalingMin", "Vector", 14, {0, 0, 0}, false},
    {"ScalingMax", "Vector", 14, {1, 1, 1}, false},
    {"ScalingMinX", "Bool", 9, {0}, false},
    {"ScalingMinY", "Bool", 9, {0}, false},
    {"ScalingMinZ", "Bool", 9, {0}, false},
    {"ScalingMaxX", "Bool", 9, {0}, false},
    {"ScalingMaxY", "Bool", 9, {0}, false},
    {"ScalingMaxZ", "Bool", 9, {0}, false},
    {"GeometricTranslation", "Vector", 14, {0, 0, 0}, false},
    {"GeometricRotation", "Vector", 14, {0, 0, 0}, false},
    {"GeometricScaling", "Vector", 14, {1, 1, 1}, false},
    {"MinDampRangeX", "Number", 12, {0}, false},
    {"MinDampRangeY", "Number", 12, {0}, false},
    {"MinDampRangeZ", "Number", 12, {0}, false},
    {"MaxDampRangeX", "Number", 12, {0}, false},
    {"MaxDampRangeY", "Number", 12, {0}, false},
    {"MaxDampRangeZ", "Number", 12, {0}, false},
    {"MinDampStrengthX", "Number", 12, {0}, false},
    {"MinDampStrengthY", "Number", 12, {0}, false},
    {"MinDampStrengthZ", "Number", 12, {0}, false},
    {"MaxDampStrengthX", "Number", 12, {0}, false},
    {"MaxDampStrengthY", "Number", 12, {0}, false},
    {"MaxDampStrengthZ", "Number", 12, {0}, false},
    {"PreferedAngleX", "Number", 12, {0}, false},
    {"PreferedAngleY", "Number", 12, {0}, false},
    {"PreferedAngleZ", "Number", 12, {0}, false},
    {"LookAtProperty", "object", 20, {0}, false},
    {"UpVectorProperty", "object", 20, {0}, false},
    {"Show", "Bool", 9, {1}, false},
    {"NegativePercentShapeSupport", "Bool", 9, {1}, false},
    {"DefaultAttributeIndex", "Integer", 10, {-1}, false},
    {"Freeze", "Bool", 9, {0}, false},
    {"LODBox", "Bool", 9, {0}, false},
    {"Lcl Translation", "Lcl Translation", 14, {0, 0, 0}, true},
    {"Lcl Rotation", "Lcl Rotation", 14, {0, 0, 0}, true},
    {"Lcl Scaling", "Lcl Scaling", 14, {1, 1, 1}, true},
    {"Visibility", "Visibility", 12, {1}, true},
    {"Visibility Inheritance", "Visibility Inheritance", 9, {1}, false},
};

void CheckNodeProperties(const ZnxNode* node) {
  // The walk moves through the properties with GetNextProperty in step with the table; the ASSERT
  // stops at the first missing one, and the final check catches any extra property.
  ZnxProperty property = node->GetFirstProperty();
  for (const ExpectedProperty& expected : kNodeProperties) {
    SCOPED_TRACE(expected.mName);
    ASSERT_TRUE(property.IsValid());
    EXPECT_STREQ(property.GetName(), expected.mName);
    EXPECT_STREQ(property.GetDataType().GetName(), expected.mDataType);
    EXPECT_EQ(property.GetType(), expected.mTypeCode);
    // The flags must match exactly: static, plus animatable only for the three Lcl entries and
    // Visibility.
    const uint32_t flags = ZnxPropertyFlags::eStatic |
                           (expected.mAnimatable ? ZnxPropertyFlags::eAnimatable : 0u);
    EXPECT_EQ(property.GetFlags(), flags);
    switch (expected.mTypeCode) {
      case 14: {
        const ZnxVector3 want(expected.mDefault[0], expected.mDefault[1], expected.mDefault[2]);
        EXPECT_EQ(VectorOf(property), want);
        break;
      }
      case 9:
      case 10:
      case 12:
      case 17: {
        // Scalar types (codes 9, 10, 12 and 17) are read as a double through code 12, so e.g. Show
        // compares as 1 and DefaultAttributeIndex as -1; the -99 start differs from every default
        // in the table.
        double value = -99;
        EXPECT_TRUE(property.Get(&value, 12));
        EXPECT_EQ(value, expected.mDefault[0]);
        break;
      }
      default:
        // Other codes, here only the object properties (20), get no value check; they must start
        // with no sources.
        EXPECT_EQ(property.CountSources(), 0);
    }
    property = node->GetNextProperty(property);
  }
  EXPECT_FALSE(property.IsValid());
}

TEST_F(NodePropertiesTest, OrderTypesDefaultsAndFlags) {
  // The first node builds the class page; the second inherits from it.
  ZnxNode* first = NewNode("first");
  ZnxNode* second = NewNode("second");
  {
    SCOPED_TRACE("first");
    CheckNodeProperties(first);
  }
  {
    SCOPED_TRACE("second");
    CheckNodeProperties(second);
  }
  // Member handles match lookups by name, including names with spaces.
  EXPECT_EQ(first->LclScaling, first->FindProperty("Lcl Scaling"));
  EXPECT_EQ(second->VisibilityInheritance, second->FindProperty("Visibility Inheritance"));
}

TEST_F(NodePropertiesTest, EnumTexts) {
  ZnxNode* node = NewNode("node");
  const char* const orders[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
  // RotationOrder has 7 texts, QuaternionInterpolate 5 and InheritType 3, each in a fixed order.
  ASSERT_EQ(node->RotationOrder.GetEnumCount(), 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_STREQ(node->RotationOrder.GetEnumValue(i), orders[i]);
  const char* const quaternion[] = {"OFF", "Classic", "Auto", "Slerp", "Squad"};
  ASSERT_EQ(node->QuaternionInterpolate.GetEnumCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(node->QuaternionInterpolate.GetEnumValue(i), quaternion[i]);
  }
  ASSERT_EQ(node->InheritType.GetEnumCount(), 3);
  EXPECT_STREQ(node->InheritType.GetEnumValue(2), "Rrs");
  // A second construction pass adds no text twice.
  node->ConstructProperties(false);
  EXPECT_EQ(node->RotationOrder.GetEnumCount(), 7);
}

TEST_F(NodePropertiesTest, ForcedConstructionResetsEditedValues) {
  ZnxNode* node = NewNode("node");
  const ZnxVector3 moved(1, 2, 3);
  node->LclTranslation.Set(&moved, 14);
  node->ConstructProperties(false);
  EXPECT_EQ(VectorOf(node->LclTranslation), moved);
  // A forced pass resets the edited translation to zero yet keeps the animatable flag.
  node->ConstructProperties(true);
  EXPECT_EQ(VectorOf(node->LclTranslation), ZnxVector3(0, 0, 0));
  EXPECT_TRUE(node->LclTranslation.HasFlag(ZnxPropertyFlags::eAnimatable));
}

TEST_F(NodePropertiesTest, Accessors) {
  ZnxNode* node = NewNode("node");
  // SetRotationActive sets both the property and the rotation limits in the transform data.
  node->SetRotationActive(true);
  EXPECT_TRUE(node->GetRotationActive());
  EXPECT_TRUE(node->GetTransformData().GetRotationLimits().GetActive());
  // SetRotationActiveProperty changes only the property; the transform data still reads true.
  node->SetRotationActiveProperty(false);
  EXPECT_FALSE(node->GetRotationActive());
  EXPECT_TRUE(node->GetTransformData().GetRotationLimits().GetActive());

  node->SetTransformationInheritType(1);
  int32_t inherit = -1;
  // The inherit type is both returned and written to the out argument, and it reaches the
  // transform data too.
  EXPECT_EQ(node->GetTransformationInheritType(inherit), 1);
  EXPECT_EQ(inherit, 1);
  EXPECT_EQ(node->GetTransformData().GetInheritType(), 1);

  using Setter = void (ZnxNode::*)(const ZnxVector4&);
  using Getter = ZnxVector4 (ZnxNode::*)() const;
  struct Triple {
    Setter mSet;
    Getter mGet;
    const char* mX;
  };
  const Triple triples[] = {
      {&ZnxNode::SetRotationStiffness, &ZnxNode::GetRotationStiffness, "RotationStiffnessX"},
      {&ZnxNode::SetMinDampRange, &ZnxNode::GetMinDampRange, "MinDampRangeX"},
      {&ZnxNode::SetMaxDampRange, &ZnxNode::GetMaxDampRange, "MaxDampRangeX"},
      {&ZnxNode::SetMinDampStrength, &ZnxNode::GetMinDampStrength, "MinDampStrengthX"},
      {&ZnxNode::SetMaxDampStrength, &ZnxNode::GetMaxDampStrength, "MaxDampStrengthX"},
      {&ZnxNode::SetPreferedAngle, &ZnxNode::GetPreferedAngle, "PreferedAngleX"},
  };
  for (const Triple& t : triples) {
    (node->*t.mSet)(ZnxVector4(1.5, 2.5, 3.5, 9));
    EXPECT_EQ((node->*t.mGet)(), ZnxVector4(1.5, 2.5, 3.5, 0)) << t.mX;
    double x = 0;
    node->FindProperty(t.mX).Get(&x, 12);
    EXPECT_EQ(x, 1.5) << t.mX;
  }
}

}  // namespace
