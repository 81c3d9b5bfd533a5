// The classes of the haxe-built milestone movie bound to a machine: every class its ABC defines
// completes (parents among the kit's display and event classes, interfaces, slots) and makes
// instances, before any of its code runs.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using HaxeClassesTest = VMTest;

// Binding is all that is checked: each class must complete its instance traits and, unless it is
// an interface, make one object with no script exception pending afterwards.
TEST_F(HaxeClassesTest, EveryClassOfTheMilestoneCompletesAndMakesInstances) {
#ifndef VISTREL_HAXE_MILESTONE
  // Built without VISTREL_HAXE_MILESTONE defined, the test is reported as skipped rather than
  // passed.
  GTEST_SKIP() << "haxe is not installed";
#else
  const std::string prefix = testing::TempDir() + "haxe_classes";
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/abc_from_swf.py";
  // The child gets Python 3, the script, the milestone and the prefix. It must exit with 0, and
  // only the file named prefix + "0.abc" is read below.
  const Calyxa::Testing::ChildResult result =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, VISTREL_HAXE_MILESTONE, prefix});
  ASSERT_EQ(result.ExitCode, 0);
  std::ifstream in(prefix + "0.abc", std::ios::binary);
  // A file that failed to open reads as no bytes, which the next assertion catches.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "milestone");
  AbcReader reader;
  ASSERT_TRUE(reader.ReadFile(*abc));
  {
    // The inner scope drops the GcPtr `file` before abc->Release runs at the end.
    GcPtr<VMAbcFile> file = vm->LoadAbcFile(abc, nullptr, false);
    ASSERT_TRUE(file);
    EXPECT_FALSE(vm->IsExceptionPending());
    ASSERT_GT(file->GetClassCount(), 2u);
    bool sawMain = false;
    for (size_t i = 0; i < file->GetClassCount(); ++i) {
      // Every class of the file is expected to be a ScriptClassTraits; a null from dynamic_cast
      // stops the test.
      auto* traits = dynamic_cast<ScriptClassTraits*>(file->GetClass(i));
      ASSERT_NE(traits, nullptr);
      const std::string name = traits->GetName().ToCStr();
      // One class must be named "Milestone".
      sawMain = sawMain || name == "Milestone";
      ASSERT_TRUE(traits->EnsureInstanceTraits()) << name;
      InstanceTraits* instances = traits->GetInstanceTraits();
      // Interfaces make no instances, so only their traits are checked.
      if (instances->IsInterface()) continue;
      Value made;
      instances->MakeInstance(made);
      EXPECT_TRUE(made.IsObject() && made.GetObject()) << name;
      EXPECT_FALSE(vm->IsExceptionPending()) << name;
    }
    EXPECT_TRUE(sawMain);
  }
  abc->Release();
#endif
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
