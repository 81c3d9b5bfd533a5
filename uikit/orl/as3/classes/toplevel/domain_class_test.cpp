/*
 * Tests Domain through the VM test fixture. They cover the folder rules of ConfineToFolder and
 * DirectoryOf, loading ABC files written into a test folder, the copying done by loadBytes, and
 * parentDomain. ClassAbc builds one-class scripts with AbcWriter. The fixture makes Domains the
 * way `new Domain()` does and keeps the current one in domain. Call then runs methods through
 * their native thunks with domain as this, so argument handling follows the script path. Thrown
 * errors are read back with TakeErrorId.
 */
#include "uikit/orl/as3/classes/toplevel/domain_class.h"

#include "uikit/kernel/test_folder.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// ABC code of one script that defines the class pkg.<name>.
std::vector<uint8_t> ClassAbc(const std::string& name) {
  Testing::AbcWriter w;
  // One empty method serves as both instance and class initialiser; the script gets a second one
  // as its own init.
  const uint32_t init = w.AddEmptyMethod();
  const uint32_t className = w.PackageQName("pkg", name);
  Testing::AbcWriter::Instance instance;
  instance.name = className;
  instance.superName = w.PackageQName("", "Object");
  instance.init = init;
  const uint32_t classIndex = w.AddClass(instance, Testing::AbcWriter::ClassEntry{init, {}});
  Testing::AbcWriter::Trait classTrait;
  classTrait.name = className;
  classTrait.kind = 4;
  classTrait.id = 1;
  classTrait.index = classIndex;
  // The class trait on the script is what makes loading the script define pkg.<name> in the target
  // domain.
  w.AddScript(Testing::AbcWriter::Script{w.AddEmptyMethod(), {classTrait}});
  return w.Build();
}

class DomainTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    // The fixture's reference to the Domain is dropped before the VM is torn down.
    domain.SetUndefined();
    VMTest::TearDown();
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Loads code named as if it came from a movie in the folder, so that later Domains look there.
  void LoadMovieCodeFrom(const std::string& folder) {
    // movieCode is a member because the plain AbcFile keeps positions into these bytes, so they
    // must outlive the loaded code.
    movieCode = ClassAbc("Movie");
    // The name ends in "movie.swf[frame1]" so that DirectoryOf gives folder + "/" as the base for
    // later Domains.
    auto* abc = new (vm->GetHeap()) AbcFile(movieCode.data(), uint32_t(movieCode.size()), (folder + "/movie.swf[frame1]").c_str());
    AbcReader reader;
    ASSERT_TRUE(reader.ReadFile(*abc));
    EXPECT_TRUE(vm->LoadAbcFile(abc, nullptr, false));
    abc->Release();
  }
  // A new Domain as `new Domain()` makes it.
  DomainInstance* NewDomain() {
    Class* domainClass = vm->GetClassTraits(Str("Domain"), nullptr);
    EXPECT_NE(domainClass, nullptr);
    if (!domainClass) return nullptr;
    domainClass->GetClassTraits()->GetInstanceTraits()->MakeInstance(domain);
    auto* made = static_cast<DomainInstance*>(domain.GetObject());
    // Called with no arguments, the constructor makes a child of the current domain and takes the
    // movie's folder.
    made->AS3Constructor(0, nullptr);
    return made;
  }
  Value Call(const char* name, std::vector<Value> args) {
    Value result;
    // Only instance methods are searched. An unknown name runs nothing and gives an undefined
    // result.
    for (const MethodThunkEntry* m = kDomainClassInfo.instanceMethods; m < kDomainClassInfo.instanceMethods + kDomainType.instanceMethodCount; ++m) {
      if (std::string(m->name) != name) continue;
      Value function;
      function.SetThunk(m);
      vm->ExecuteValue(function, domain, result, unsigned(args.size()), args.data());
    }
    return result;
  }
  std::string ClassNameFound(const char* qualified) {
    const Value found = Call("getClass", {StrValue(qualified)});
    // A thrown error is reported as "#" and its id, such as "#1009", so the tests can compare it
    // as text.
    if (vm->IsExceptionPending()) return "#" + std::to_string(TakeErrorId());
    if (!found.IsObject() || !found.GetObject()) return "null";
    // The class's short name: "First" for pkg.First.
    return static_cast<Class*>(found.GetObject())->GetClassTraits()->GetInstanceTraits()->GetName().ToCStr();
  }

  std::vector<uint8_t> movieCode;
  Value domain;
};

TEST_F(DomainTest, NamesStayInTheFolderOfTheRunningCode) {
  struct Row {
    const char* name;
    const char* file;  // nullptr: refused
  };
  // Names are resolved against the base "dir/". A drive name keeps only its file name, while a
  // ".." part split by either slash kind is refused.
  const Row rows[] = {
      {"code.abc", "dir/code.abc"},          {"sub/code.abc", "dir/sub/code.abc"},
      {"a..b.abc", "dir/a..b.abc"},          {"C:\\lib\\code.abc", "dir/code.abc"},
      {"c:code.abc", "dir/code.abc"},        {"/etc/passwd", nullptr},
      {"\\share\\code.abc", nullptr},        {"../code.abc", nullptr},
      {"sub/../../code.abc", nullptr},       {"sub\\..\\code.abc", nullptr},
      {"", nullptr},                         {"http://host/code.abc", nullptr},
  };
  for (const Row& row : rows) {
    String out;
    const bool kept = DomainInstance::ConfineToFolder(row.name, String("dir/"), out);
    EXPECT_EQ(kept, row.file != nullptr) << row.name;
    if (kept && row.file) {
      EXPECT_STREQ(out.ToCStr(), row.file) << row.name;
    }
  }
  EXPECT_STREQ(DomainInstance::DirectoryOf("a/b\\c.swf[frame1]").ToCStr(), "a/b\\");
  EXPECT_STREQ(DomainInstance::DirectoryOf("c.swf").ToCStr(), "");
}

TEST_F(DomainTest, LoadsCodeBesideTheMovieIntoItsOwnDomain) {
  Calyxa::Testing::TestFolder folder("domain");
  Write(folder.PathOf("first.abc"), ClassAbc("First"));
  Write(folder.PathOf("second.abc"), ClassAbc("Second"));
  // These few bytes are meant to fail AbcReader, so load returns false without an exception.
  Write(folder.PathOf("junk.abc"), {0x10, 0x00, 0x2e, 0x00, 0xff, 0xff});
  LoadMovieCodeFrom(folder.Path());
  DomainInstance* d = NewDomain();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetBaseDirectory().ToCStr(), folder.Path() + "/");
  // The new Domain is a child of the current domain, not that domain itself.
  EXPECT_EQ(d->GetDomain()->GetParent(), vm->GetCurrentAppDomain());

  EXPECT_EQ(ClassNameFound("pkg.First"), "null");
  EXPECT_TRUE(Call("load", {StrValue("first.abc")}).AsBool());
  // A second load on the same Domain leaves the first file's code whole.
  EXPECT_TRUE(Call("load", {StrValue("second.abc")}).AsBool());
  EXPECT_EQ(ClassNameFound("pkg.First"), "First");
  EXPECT_EQ(ClassNameFound("pkg:Second"), "Second");
  // Found through the parents too; never in them.
  EXPECT_EQ(ClassNameFound("pkg.Movie"), "Movie");
  // The loaded class lives only in the child domain, so the current domain cannot see it.
  EXPECT_EQ(vm->GetClassTraits(Str("pkg.First"), vm->GetCurrentAppDomain()), nullptr);
  EXPECT_EQ(ClassNameFound("pkg.Nowhere"), "null");

  EXPECT_FALSE(Call("load", {StrValue("junk.abc")}).AsBool());
  EXPECT_FALSE(vm->IsExceptionPending());
  Call("load", {StrValue("missing.abc")});
  EXPECT_EQ(TakeErrorId(), 1500);
  // A name climbing out of the folder is refused with the same 1500 as a missing file.
  Call("load", {StrValue("../first.abc")});
  EXPECT_EQ(TakeErrorId(), 1500);
  Call("load", {Value::GetNull()});
  EXPECT_EQ(TakeErrorId(), 1507);
}

TEST_F(DomainTest, LoadBytesCopiesTheBytes) {
  DomainInstance* d = NewDomain();
  ASSERT_NE(d, nullptr);
  std::vector<uint8_t> bytes = ClassAbc("FromBytes");
  d->LoadBytes(bytes.data(), bytes.size());
  // The bytes are zeroed after loading; the class is still found, which shows the domain holds its
  // own copy.
  std::fill(bytes.begin(), bytes.end(), 0);
  EXPECT_EQ(ClassNameFound("pkg.FromBytes"), "FromBytes");
  // Zeroed bytes fail AbcReader, which loads nothing and raises nothing.
  d->LoadBytes(bytes.data(), bytes.size());
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(DomainTest, ParentDomains) {
  DomainInstance* d = NewDomain();
  ASSERT_NE(d, nullptr);
  const Value parent = Call("parentDomain", {});
  ASSERT_TRUE(parent.IsObject() && parent.GetObject());
  EXPECT_EQ(static_cast<DomainInstance*>(parent.GetObject())->GetDomain(), vm->GetCurrentAppDomain());
  // The system domain has no parent, so parentDomain becomes null.
  d->SetDomain(vm->GetSystemDomain());
  EXPECT_TRUE(Call("parentDomain", {}).IsNullObject());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
