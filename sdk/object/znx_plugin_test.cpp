/*
 * Tests the plug-in lifecycle in two ways. First, in-process plug-ins go through a container whose
 * Load registers a given list. Second, real libraries from the build folder are loaded through the
 * manager and the two loaders. The test library reports each step by calling VistrelPluginTestLog,
 * which appends to gLog, and reads VistrelPluginTestRefusals; the fixture clears both before each
 * test. Library tests copy the library into temporary folders to check extension matching and the
 * refusal of untrusted paths.
 */
#include "sdk/object/znx_plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/testdata/plugin_test_event.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_plugin_loaders.h"

// ---- what the test plug-in library reports -------------------------------------------------

namespace {
std::vector<std::string> gLog;
int gRefusals = 0;
}  // namespace

// C linkage and default visibility keep the name plain and exported, so the loaded library can
// find and call it.
extern "C" __attribute__((visibility("default"))) void VistrelPluginTestLog(const char* step,
                                                                            const char* library) {
  gLog.push_back(std::string(step) + " " + library);
}
extern "C" __attribute__((visibility("default"))) int VistrelPluginTestRefusals() {
  return gRefusals;
}

namespace {

const std::string kPluginFolder = std::string(VISTREL_BINARY_DIR) + "/object_plugins";
const std::string kPlugin = kPluginFolder + "/znx_object_plugin.so";
const std::string kPluginWithoutEntries = kPluginFolder + "/znx_object_plugin_without_entries.so";

// Walks from head.mNext back to the head, collecting names in list order.
std::vector<std::string> Names(const ZnxPluginContainer& container) {
  std::vector<std::string> names;
  const ZnxPluginListNode& head = container.GetPlugins();
  for (const ZnxPluginListNode* node = head.mNext; node != &head; node = node->mNext) {
    names.push_back(node->mOwner->GetDefinition().mName.CStr());
  }
  return names;
}

// ---- plug-ins and containers without a library ---------------------------------------------

class CountingPlugin : public ZnxPlugin {
 public:
  CountingPlugin(const char* name, bool accept)
      : ZnxPlugin(ZnxPluginDefinition{name, "2"}, nullptr), mAccept(accept) {}
  bool OnInitialize() override {
    ++mInitializeCalls;
    return mAccept;
  }
  bool OnTerminate() override {
    ++mTerminateCalls;
    return true;
  }
  void PluginReserved() override {}
  bool mAccept;
  int mInitializeCalls = 0;
  int mTerminateCalls = 0;
};

// Registers the plug-ins it is given when loaded, as a library's registration would.
class ListContainer : public ZnxPluginContainer {
 public:
  explicit ListContainer(std::vector<ZnxPlugin*> plugins) : mToRegister(std::move(plugins)) {}
  // Runs TerminateAndUnload while the ListContainer parts still exist, so its own Unload override
  // is the one called.
  ~ListContainer() override { TerminateAndUnload(); }
  bool Load(const ZnxPluginData& data) override {
    // Registers into data.mContainer as a library would; LoadAndInitialize has set that to this
    // container.
    for (ZnxPlugin* plugin : mToRegister) data.mContainer->RegisterPlugin(plugin);
    return !mToRegister.empty();
  }
  void Unload(const ZnxPluginData&) override { ++mUnloads; }
  std::vector<ZnxPlugin*> mToRegister;
  int mUnloads = 0;
};

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gRefusals = 0;
    mManager = ZnxManager::Create();
    ASSERT_NE(mManager, nullptr);
  }
  void TearDown() override {
    // A test may destroy the manager itself and null it.
    if (mManager) mManager->Destroy();
  }
  ZnxPluginData Data() {
    ZnxPluginData data;
    data.mManager = mManager;
    return data;
  }
  ZnxManager* mManager = nullptr;
};

TEST_F(PluginTest, InitializeOnceAndTerminateOnlyWhenInitialized) {
  CountingPlugin plugin("Counting", true);
  // Not initialised yet, so Terminate returns false without calling OnTerminate.
  EXPECT_FALSE(plugin.Terminate());
  EXPECT_EQ(plugin.mTerminateCalls, 0);

  const int32_t objects = mManager->GetObjectCount();
  EXPECT_TRUE(plugin.Initialize(Data()));
  EXPECT_TRUE(plugin.Initialize(Data()));
  // The second Initialize returned early, so OnInitialize ran only once.
  EXPECT_EQ(plugin.mInitializeCalls, 1);
  ASSERT_NE(plugin.GetSettings(), nullptr);
  EXPECT_STREQ(plugin.GetSettings()->GetName(), "PluginSettings");
  EXPECT_EQ(plugin.GetData().mManager, mManager);

  EXPECT_TRUE(plugin.Terminate());
  EXPECT_EQ(plugin.mTerminateCalls, 1);
  EXPECT_EQ(plugin.GetSettings(), nullptr);
  // The settings object made on initialisation was destroyed on termination, restoring the object
  // count.
  EXPECT_EQ(mManager->GetObjectCount(), objects);
  EXPECT_FALSE(plugin.Terminate());
}

TEST_F(PluginTest, RefusingPluginMayBeAskedAgainWithoutPilingUpSettings) {
  CountingPlugin plugin("Refusing", false);
  const int32_t objects = mManager->GetObjectCount();
  EXPECT_FALSE(plugin.Initialize(Data()));
  EXPECT_FALSE(plugin.Initialize(Data()));
  // A refusal leaves the plug-in uninitialised, so each call asks again.
  EXPECT_EQ(plugin.mInitializeCalls, 2);
  // Each refusal destroyed the settings object it had made.
  EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(PluginTest, LoadStatusAndFailedPluginsLeaveTheList) {
  struct Case {
    std::vector<bool> accepts;
    int32_t status;
    std::vector<std::string> kept;
  };
  // Traced for {true, false, true}: three plug-ins are counted and p1 refuses, so the status is
  // eSomeFailed and p1 is unlinked, leaving p0 and p2. With none registered the count is 0 and the
  // status is eNoPlugin.
  const Case cases[] = {
      {{}, ZnxPluginContainer::eNoPlugin, {}},
      {{true, true}, ZnxPluginContainer::eAllInitialized, {"p0", "p1"}},
      {{true, false, true}, ZnxPluginContainer::eSomeFailed, {"p0", "p2"}},
      {{false, false}, ZnxPluginContainer::eAllFailed, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<CountingPlugin>> plugins;
    std::vector<ZnxPlugin*> raw;
    for (size_t i = 0; i < c.accepts.size(); ++i) {
      plugins.push_back(std::make_unique<CountingPlugin>(("p" + std::to_string(i)).c_str(),
                                                         c.accepts[i]));
      raw.push_back(plugins.back().get());
    }
    ListContainer container(raw);
    EXPECT_EQ(container.LoadAndInitialize(Data()), c.status);
    EXPECT_EQ(container.GetStatus(), c.status);
    EXPECT_EQ(Names(container), c.kept);
    // The container completed the data with its own emitter and itself.
    EXPECT_EQ(container.GetData().mEmitter, &container.GetEmitter());
    EXPECT_EQ(container.GetData().mContainer, &container);

    container.TerminateAndUnload();
    // TerminateAndUnload resets the status whatever the load gave.
    EXPECT_EQ(container.GetStatus(), ZnxPluginContainer::eNoPlugin);
    EXPECT_EQ(container.mUnloads, 1);
    for (size_t i = 0; i < plugins.size(); ++i) {
      // Refused plug-ins were unlinked and never initialised, so only accepted ones were
      // terminated.
      EXPECT_EQ(plugins[i]->mTerminateCalls, c.accepts[i] ? 1 : 0);
    }
    // Plug-ins deleted before their container unlink themselves.
    plugins.clear();
    // Each plug-in's destructor unlinked it, leaving the container's list empty before the
    // container goes.
    EXPECT_TRUE(Names(container).empty());
  }
}

TEST_F(PluginTest, RegisterAndUnregisterKeepOrder) {
  CountingPlugin a("a", true), b("b", true), c("c", true);
  ListContainer first({}), second({});
  for (ZnxPlugin* plugin : {&a, &b, &c}) first.RegisterPlugin(plugin);
  first.UnregisterPlugin(&b);
  // The second unregister finds nothing and changes nothing.
  first.UnregisterPlugin(&b);
  EXPECT_EQ(Names(first), (std::vector<std::string>{"a", "c"}));
  // A plug-in registered with another container moves there.
  second.RegisterPlugin(&a);
  // Registering a with second unlinked it from first.
  EXPECT_EQ(Names(first), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Names(second), (std::vector<std::string>{"a"}));
}

// ---- libraries -----------------------------------------------------------------------------

std::string Copy(const ZnxTestFolder& folder, const std::string& from, const std::string& name) {
  const std::string to = folder.Sub(name);
  // copy_file fails when the target exists, so each name is used once per folder.
  std::filesystem::copy_file(from, to);
  return to;
}

TEST_F(PluginTest, FileLoaderRegistersInitialisesAndUnregistersBeforeUnloading) {
  ASSERT_TRUE(mManager->LoadPlugin(kPlugin.c_str()));
  // The one test library registers two plug-ins, Steady before Fickle.
  ASSERT_EQ(mManager->GetPluginCount(), 2);
  ZnxPlugin* steady = mManager->FindPlugin("Steady", "1.0");
  ASSERT_NE(steady, nullptr);
  EXPECT_NE(steady->GetModuleHandle(), nullptr);
  EXPECT_EQ(mManager->FindPlugin("Steady", "1.1"), nullptr);
  // Lookups need the exact name and version, letter case included.
  EXPECT_EQ(mManager->FindPlugin("steady", "1.0"), nullptr);
  ZnxArray<ZnxPlugin*> plugins;
  mManager->GetPlugins(plugins);
  ASSERT_EQ(plugins.GetCount(), 2);
  EXPECT_EQ(plugins[0], steady);
  EXPECT_TRUE(plugins[1]->GetDefinition().mName == "Fickle");

  mManager->SendEventToPlugins(PluginTestEvent());
  const std::string lib = " znx_object_plugin.so";
  // One registration, then Steady and Fickle each report twice, always in list order.
  EXPECT_EQ(gLog, (std::vector<std::string>{"register" + lib, "Steady" + lib, "Fickle" + lib,
                                            "Steady" + lib, "Fickle" + lib}));

  gLog.clear();
  EXPECT_TRUE(mManager->UnloadPlugins());
  // Both plug-ins are terminated before the library's unregistration entry runs and the library is
  // closed, matching TerminateAndUnload's order.
  EXPECT_EQ(gLog, (std::vector<std::string>{"terminate" + lib, "terminate" + lib,
                                            "unregister" + lib, "unload" + lib}));
  EXPECT_EQ(mManager->GetPluginCount(), 0);
}

TEST_F(PluginTest, FileLoaderLoadsOnce) {
  ZnxPluginFileLoader loader(kPlugin.c_str());
  ZnxPluginData data = Data();
  data.mContainer = &loader;
  EXPECT_TRUE(loader.Load(data));
  // The loader already holds a module, so the second Load refuses without registering again.
  EXPECT_FALSE(loader.Load(data));
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "register znx_object_plugin.so"), 1);
  loader.Unload(data);
  EXPECT_EQ(loader.GetModuleHandle(), nullptr);
  // Unload cleared the handle after the library reported its unloading.
  EXPECT_EQ(gLog.back(), "unload znx_object_plugin.so");
}

TEST_F(PluginTest, RefusingPluginsSetTheLoadResult) {
  // The test library reads this count; with 1, only Steady stays registered.
  gRefusals = 1;
  EXPECT_TRUE(mManager->LoadPlugin(kPlugin.c_str()));
  EXPECT_EQ(mManager->GetPluginCount(), 1);
  EXPECT_NE(mManager->FindPlugin("Steady", "1.0"), nullptr);
  mManager->UnloadPlugins();
  gRefusals = 2;
  // With 2, neither plug-in stays registered and LoadPlugin returns false.
  EXPECT_FALSE(mManager->LoadPlugin(kPlugin.c_str()));
  EXPECT_EQ(mManager->GetPluginCount(), 0);
  // The library stays loaded until its loader unloads, which the manager does when it goes.
  gLog.clear();
  mManager->Destroy();
  mManager = nullptr;
  // Refusers were only unlinked, so their library still unregisters and unloads when the manager
  // goes.
  EXPECT_EQ(gLog, (std::vector<std::string>{"unregister znx_object_plugin.so",
                                            "unload znx_object_plugin.so"}));
}

TEST_F(PluginTest, FolderLoaderTakesLibrariesWithTheExactExtension) {
  ZnxTestFolder folder;
  Copy(folder, kPlugin, "a.so");
  Copy(folder, kPlugin, "b.so");
  Copy(folder, kPlugin, "c.SO");
  Copy(folder, kPlugin, "d.so.txt");
  Copy(folder, kPluginWithoutEntries, "e.so");
  // a.so and b.so load; c.SO and d.so.txt fail the exact extension; e.so opens but has no
  // registration entry; the folder f.so is skipped.
  mkdir(folder.Sub("f.so").c_str(), 0755);

  ZnxPluginDirectoryLoader loader(folder.Path(), "so");
  EXPECT_EQ(loader.LoadAndInitialize(Data()), ZnxPluginContainer::eAllInitialized);
  EXPECT_EQ(loader.GetModuleCount(), 2);
  // Two libraries with two plug-ins each.
  EXPECT_EQ(Names(loader).size(), 4u);
  std::vector<std::string> registered;
  for (const std::string& line : gLog) {
    if (line.rfind("register ", 0) == 0) registered.push_back(line.substr(9));
  }
  std::vector<std::string> sorted = registered;
  // The folder order is not fixed, so the registered names are compared sorted.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.so", "b.so"}));
  // A library without the registration entry is let go at once.
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "unload e.so"), gLog.end());

  gLog.clear();
  loader.TerminateAndUnload();
  std::vector<std::string> expected;
  for (const std::string& name : registered) {
    expected.push_back("unregister " + name);
    expected.push_back("unload " + name);
  }
  std::vector<std::string> unloads;
  for (const std::string& line : gLog) {
    // Terminate lines are dropped; the rest must show each library unregistered and then unloaded,
    // in registration order.
    if (line.rfind("terminate", 0) != 0) unloads.push_back(line);
  }
  EXPECT_EQ(unloads, expected);
  EXPECT_EQ(loader.GetModuleCount(), 0);
}

TEST_F(PluginTest, FoldersThatCannotBeTrustedLoadNothing) {
  ZnxTestFolder empty;
  ZnxTestFolder open;
  Copy(open, kPlugin, "a.so");
  // A world-writable folder here, and below it a world-writable library in an otherwise private
  // folder.
  chmod(open.Path(), 0777);
  ZnxTestFolder openFile;
  chmod(Copy(openFile, kPlugin, "a.so").c_str(), 0666);

  const std::string relative =
      std::filesystem::relative(kPluginFolder, std::filesystem::current_path()).string();
  // Every case must load nothing: an empty folder, the two writable ones, a relative path, the two
  // other path forms and the empty string.
  const std::string cases[] = {empty.Path(), open.Path(), openFile.Path(), relative,
                               "C:\\plugins", "//server/plugins", ""};
  for (const std::string& path : cases) {
    ZnxPluginDirectoryLoader loader(path.c_str(), "so");
    EXPECT_EQ(loader.LoadAndInitialize(Data()), ZnxPluginContainer::eNoPlugin) << path;
    EXPECT_EQ(loader.GetModuleCount(), 0) << path;
    // A folder without plug-ins is no failure for the manager.
    EXPECT_TRUE(mManager->LoadPluginFolder(path.c_str())) << path;
  }
  EXPECT_EQ(mManager->GetPluginCount(), 0);
  // No library was ever opened, so nothing reported.
  EXPECT_TRUE(gLog.empty());

  for (const std::string& file : {std::string("znx_object_plugin.so"),
                                  openFile.Sub("a.so"), open.Sub("a.so")}) {
    // A relative file name, a writable file and a file in a writable folder all register nothing,
    // yet LoadPlugin still returns true.
    EXPECT_TRUE(mManager->LoadPlugin(file.c_str())) << file;
  }
  EXPECT_EQ(mManager->GetPluginCount(), 0);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(PluginTest, ManagerDefaultsToSharedLibraries) {
  ZnxTestFolder folder;
  Copy(folder, kPlugin, "a.so");
  Copy(folder, kPlugin, "b.plugin");
  EXPECT_TRUE(mManager->LoadPluginFolder(folder.Path()));
  // Without an extension only a.so is taken, with its two plug-ins.
  EXPECT_EQ(mManager->GetPluginCount(), 2);
  EXPECT_TRUE(mManager->LoadPluginFolder(folder.Path(), "plugin"));
  // With "plugin", b.plugin adds two more.
  EXPECT_EQ(mManager->GetPluginCount(), 4);
}

}  // namespace
