// describeType on the classes of a haxe-built movie: a variable, typed and optional parameters,
// real getters and setters, an override, an interface that a parent and its child implement, and
// metadata with and without keys. Each description is printed as XML text and compared, as a
// tree, with XML written by hand from the rules (testdata/haxe_describe), by Python's xml.etree.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/test_text_xml_support.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

class HaxeDescribeTypeTest : public VMTest {
 protected:
  // Each description beside its hand-written file, compared by one run of the script; what
  // differs, with the texts, or "".
  std::string Compare(const std::vector<std::pair<const char*, std::string>>& cases) {
    Calyxa::Testing::TestFolder folder("haxe_describe");
    const std::string dir = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/";
    std::vector<std::string> args{Calyxa::Testing::Python3(), dir + "vm/testdata/xml_equal.py"};
    std::string texts;
    for (const auto& [expected, text] : cases) {
      const std::string path = folder.PathOf((std::string(expected) + ".actual").c_str());
      std::ofstream(path) << text;
      args.push_back(dir + "runtime/testdata/haxe_describe/" + expected);
      args.push_back(path);
      texts += text;
    }
    const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess(args);
    return r.ExitCode == 0 ? "" : r.Output + texts;
  }
};

TEST_F(HaxeDescribeTypeTest, DescriptionsOfTheMoviesClasses) {
#ifndef VISTREL_HAXE_DESCRIBE
  GTEST_SKIP() << "haxe is not installed";
#else
  const std::string prefix = testing::TempDir() + "haxe_describe";
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/abc_from_swf.py";
  const Calyxa::Testing::ChildResult extracted =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, VISTREL_HAXE_DESCRIBE, prefix});
  ASSERT_EQ(extracted.ExitCode, 0);
  std::ifstream in(prefix + "0.abc", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "describe");
  AbcReader reader;
  ASSERT_TRUE(reader.ReadFile(*abc));
  auto* xml = new (vm->GetHeap()) TextXMLSupport(*vm);
  vm->AdoptXMLSupport(xml);
  {
    GcPtr<VMAbcFile> file = vm->LoadAbcFile(abc, nullptr, false);
    ASSERT_TRUE(file);
    ScriptClassTraits* shape = nullptr;
    ScriptClassTraits* square = nullptr;
    for (size_t i = 0; i < file->GetClassCount(); ++i) {
      auto* traits = dynamic_cast<ScriptClassTraits*>(file->GetClass(i));
      ASSERT_NE(traits, nullptr);
      ASSERT_TRUE(traits->EnsureInstanceTraits());
      const std::string name = traits->GetName().ToCStr();
      if (name == "Shape") shape = traits;
      if (name == "Square") square = traits;
    }
    ASSERT_TRUE(shape && square);
    auto describe = [&](const Value& v) {
      Value result;
      EXPECT_TRUE(xml->DescribeType(result, v));
      EXPECT_FALSE(vm->IsExceptionPending());
      return result.GetKind() == Value::Kind_UInt ? xml->Text(result) : std::string();
    };
    Value square1, shape1;
    square->GetInstanceTraits()->MakeInstance(square1);
    shape->GetInstanceTraits()->MakeInstance(shape1);
    Class* classObject = shape->MakeClassObject(nullptr, 0);
    ASSERT_NE(classObject, nullptr);
    EXPECT_EQ(Compare({{"square.xml", describe(square1)},
                       {"shape_instance.xml", describe(shape1)},
                       {"shape_class.xml", describe(Value(classObject))}}),
              "");
  }
  abc->Release();
#endif
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
