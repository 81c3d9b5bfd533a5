/*
 * Tests the writer base through ProbeWriter, whose required operations do nothing, so only base
 * behaviour is measured. The tests cover the default and stored settings, the listing of node
 * names with blanks, the selected node down a single-child chain and the built-in flag read from
 * the manager's registry. CountingWriter overrides the name walk to show that the recursion goes
 * through the virtual operation.
 */
#include "sdk/io/znx_format_writer.h"

#include <gtest/gtest.h>

#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class ProbeWriter : public ZnxFormatWriter {
 public:
  explicit ProbeWriter(ZnxManager* manager = nullptr, int32_t id = 4)
      : ZnxFormatWriter(manager, id, nullptr) {}
  using ZnxFormatWriter::FileCreate;
  bool FileCreate(const char*) override { return true; }
  bool FileClose() override { return true; }
  bool IsFileOpen() override { return false; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument*) override { return true; }
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}
};

TEST(ZnxFormatWriter, StartsWithTheDefaultsAndKeepsWhatIsSet) {
  ProbeWriter writer;
  EXPECT_STREQ(writer.GetVersionName(), "");
  EXPECT_EQ(writer.GetPivotConversionRate(), 0.0);
  EXPECT_EQ(writer.GetExportValue(), 0);
  EXPECT_EQ(writer.GetIOSettings(), nullptr);
  EXPECT_EQ(writer.GetId(), 4);
  // The base refuses creation from a stream.
  EXPECT_FALSE(writer.FileCreate(static_cast<ZnxUserStream*>(nullptr), nullptr));
  EXPECT_FALSE(writer.SupportsStreams());
  EXPECT_TRUE(writer.SetVersionName("ZNX201600"));
  EXPECT_STREQ(writer.GetVersionName(), "ZNX201600");
  // A null name is stored as empty, which asks for the default version.
  EXPECT_TRUE(writer.SetVersionName(nullptr));
  EXPECT_STREQ(writer.GetVersionName(), "");
}

// Counts the nodes the walk visits through the replaced operation.
class CountingWriter : public ProbeWriter {
 public:
  bool FindNodeNamesWithBlanks(ZnxNode* node, ZnxString& text) override {
    ++mVisits;
    // Calls the base walk, which recurses back through this override for each child.
    return ProbeWriter::FindNodeNamesWithBlanks(node, text);
  }
  int mVisits = 0;
};

TEST(ZnxFormatWriter, NodeNamesWithBlanksFailTheWholeTree) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxNode* root = ZnxNode::Create(manager, "Root");
  ZnxNode* child = ZnxNode::Create(manager, "child ");
  ZnxNode* deep = ZnxNode::Create(manager, "tab\there");
  ZnxNode* fine = ZnxNode::Create(manager, "fine_name");
  root->AddChild(child);
  child->AddChild(deep);
  root->AddChild(fine);
  CountingWriter writer;
  ZnxString text;
  EXPECT_FALSE(writer.FindNodeNamesWithBlanks(root, text));
  // Pre-order: the child with a trailing blank comes before its descendant with a tab, and Root
  // and fine_name add nothing.
  EXPECT_STREQ(text.CStr(), "\n    child \n    tab\there");
  // Root, child, deep and fine each pass through the override exactly once.
  EXPECT_EQ(writer.mVisits, 4) << "every node through the replaced operation";
  ZnxString none;
  // A subtree with no blanks returns true and leaves the text empty.
  EXPECT_TRUE(writer.FindNodeNamesWithBlanks(fine, none));
  EXPECT_TRUE(none.IsEmpty());
  manager->Destroy();
}

TEST(ZnxFormatWriter, SelectedChainNodeIsFoundOnlyDownASingleChildChain) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ProbeWriter writer;
  EXPECT_EQ(writer.FindSelectedChainNode(scene), nullptr) << "the root has no child";
  ZnxNode* a = ZnxNode::Create(scene, "a");
  ZnxNode* b = ZnxNode::Create(scene, "b");
  ZnxNode* c = ZnxNode::Create(scene, "c");
  scene->GetRootNode()->AddChild(a);
  a->AddChild(b);
  b->AddChild(c);
  // The chain root→a→b→c ends at the leaf c with nothing selected.
  EXPECT_EQ(writer.FindSelectedChainNode(scene), nullptr) << "nothing selected";
  c->SetSelected(true);
  EXPECT_EQ(writer.FindSelectedChainNode(scene), c);
  b->SetSelected(true);
  // The walk stops at the first selected node, so b wins over c.
  EXPECT_EQ(writer.FindSelectedChainNode(scene), b) << "the first selected node down the chain";
  b->SetSelected(false);
  b->AddChild(ZnxNode::Create(scene, "fork"));
  // b now has two children, so the chain ends there unselected even though c is still selected.
  EXPECT_EQ(writer.FindSelectedChainNode(scene), nullptr) << "the chain forks before c";
  scene->GetRootNode()->AddChild(ZnxNode::Create(scene, "second"));
  a->SetSelected(true);
  // With a second child on the root the chain never starts, even though a is selected.
  EXPECT_EQ(writer.FindSelectedChainNode(scene), nullptr) << "the root has two children";
  EXPECT_EQ(writer.FindSelectedChainNode(nullptr), nullptr);
  manager->Destroy();
}

void* OneWriterFormat(int32_t question, int32_t) {
  static const char* extensions[] = {"one", nullptr};
  return question == eZnxPluginExtensions ? extensions : nullptr;
}

TEST(ZnxFormatWriter, BuiltInComesFromTheManagersRegistry) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
  ASSERT_NE(registry, nullptr);
  int32_t builtIn, added, count;
  registry->SetRegisteringBuiltIns(true);
  // Registered while the built-in flag is set, so the registry records this id as built-in.
  registry->RegisterWriter(nullptr, OneWriterFormat, &builtIn, &count);
  registry->SetRegisteringBuiltIns(false);
  // Registered after the flag is cleared, so this gets a separate id that is not built-in.
  registry->RegisterWriter(nullptr, OneWriterFormat, &added, &count);
  EXPECT_TRUE(ProbeWriter(manager, builtIn).IsBuiltIn());
  EXPECT_FALSE(ProbeWriter(manager, added).IsBuiltIn());
  // Without a manager there is no registry to ask, so the answer is false.
  EXPECT_FALSE(ProbeWriter(nullptr, builtIn).IsBuiltIn());
  manager->Destroy();
}

}  // namespace
