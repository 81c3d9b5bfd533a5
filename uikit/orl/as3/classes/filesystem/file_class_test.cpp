// File as scripts use it: file URLs to native paths and back on this system, app: paths in the
// movie's folder, names and parents, and existence only inside the movie's folder.

#include "uikit/orl/as3/classes/filesystem/file_class.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary tree: a movie folder holding data/x.bin, plus a file one level
// above the movie folder. The working folder is switched into the movie folder.
class FileClassTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    char pattern[] = "/tmp/fileclass_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::create_directories(top + "/movie/data");
    // The five characters give x.bin a size of 5, which the app-path test checks.
    std::ofstream(top + "/movie/data/x.bin") << "12345";
    // This file exists on disk but lies outside the movie folder, so File must report it missing.
    std::ofstream(top + "/x") << "outside";
    previous = fs::current_path();
    // Outside any call the running movie's folder is the working folder.
    fs::current_path(top + "/movie");
  }
  // The working folder is restored before the tree is removed, and made is cleared before the VM
  // is torn down so no value outlives it.
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(top);
    made.SetUndefined();
    VMTest::TearDown();
  }
  // The last constructed File is kept in made, so it stays alive until TearDown clears it.
  Value NewFile(std::vector<Value> args = {}) {
    Value out;
    vm->ConstructByName(Str("flash.filesystem.File"), nullptr, out, unsigned(args.size()), args.data());
    made = out;
    return out;
  }
  // Gives "<null>" for a null property and "<error>" when string conversion fails, so both show up
  // in failure messages.
  std::string Text(const Value& object, const char* name) {
    Value out;
    object.GetObject()->GetProperty(Public(name), out);
    ASString s = vm->GetBuiltin(0);
    return out.IsNullObject() ? "<null>" : out.ToString(s) ? s.ToCStr() : "<error>";
  }
  Value Get(const Value& object, const char* name) {
    Value out;
    object.GetObject()->GetProperty(Public(name), out);
    return out;
  }
  void Set(const Value& object, const char* name, const char* text) { object.GetObject()->SetProperty(Public(name), StrValue(text)); }

  std::string top;
  fs::path previous;
  Value made;
};

TEST_F(FileClassTest, FileUrlsAndNativePathsBothWays) {
  struct Case {
    const char* native;
    const char* url;  // encodeURI of the path with '/' separators
    const char* back;  // the native path the url gives back
  };
  const Case cases[] = {
      {"C:\\My Files\\a \xC3\xA9.txt", "file:///C:/My%20Files/a%20%C3%A9.txt", "C:\\My Files\\a \xC3\xA9.txt"},
      {"/home/u/My Files/a \xC3\xA9.txt", "file:///home/u/My%20Files/a%20%C3%A9.txt", "\\home\\u\\My Files\\a \xC3\xA9.txt"},
      {"\\home\\u\\a#b.txt", "file:///home/u/a#b.txt", "\\home\\u\\a#b.txt"},
      // A character above U+FFFF comes back as itself, so the path still names the file.
      {"\\home\\u\\\xF0\x9F\x98\x82.txt", "file:///home/u/%F0%9F%98%82.txt", "\\home\\u\\\xF0\x9F\x98\x82.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    const Value f = NewFile();
    Set(f, "nativePath", c.native);
    EXPECT_EQ(Text(f, "url"), c.url);
    Set(f, "url", c.url);
    EXPECT_EQ(Text(f, "nativePath"), c.back);
    // Outside the movie's folder nothing is looked at.
    EXPECT_FALSE(Get(f, "exists").AsBool());
  }
  // A "%" escape with non-hex digits must fail to decode, leaving ArgumentError 1052 to be taken.
  const Value bad = NewFile();
  Set(bad, "url", "file:///a%zz");
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1052);
}

TEST_F(FileClassTest, AppPathsLieInTheMovieFolderAndGoNoHigher) {
  const Value f = NewFile({StrValue("app:/data/x.bin")});
  ASSERT_TRUE(AsFile(f));
  EXPECT_EQ(Text(f, "url"), "app:/data/x.bin");
  // The expected text assumes the running movie folder is reported as ".", the working folder set
  // in SetUp, joined to "data\x.bin".
  EXPECT_EQ(Text(f, "nativePath"), ".\\data\\x.bin");
  EXPECT_TRUE(Get(f, "exists").AsBool());
  Value size = Get(f, "size");
  EXPECT_EQ(size.AsNumber(), 5.0);
  EXPECT_EQ(Text(f, "name"), "x.bin");
  EXPECT_EQ(Text(f, "extension"), "bin");
  std::string system;
  ASSERT_TRUE(AsFile(f)->GetSystemPath(system));
  // The resolved system path must name the real file under the movie folder.
  EXPECT_EQ(system, fs::canonical(top + "/movie/data/x.bin").string());

  // One level up exists, but is not the movie's to see.
  const Value up = NewFile({StrValue("app:/../x")});
  EXPECT_FALSE(Get(up, "exists").AsBool());
  // Reading size on a File that does not exist raises Error 3003; taking it keeps the error from
  // leaking into later checks.
  Get(up, "size");
  EXPECT_EQ(TakeErrorId(&kErrorType), 3003);
  // An absolute file URL is seen only when it lies inside the movie folder; the sibling file x
  // stays missing.
  const Value absolute = NewFile();
  Set(absolute, "url", ("file://" + top + "/movie/data/x.bin").c_str());
  EXPECT_TRUE(Get(absolute, "exists").AsBool());
  Set(absolute, "url", ("file://" + top + "/x").c_str());
  EXPECT_FALSE(Get(absolute, "exists").AsBool());
}

TEST_F(FileClassTest, NamesParentsAndClassValues) {
  const Value f = NewFile();
  Set(f, "nativePath", "C:\\dir\\file.lnk");
  EXPECT_TRUE(Get(f, "isSymbolicLink").AsBool());
  const Value parent = Get(f, "parent");
  EXPECT_EQ(Text(parent, "nativePath"), "C:\\dir");
  const Value drive = Get(parent, "parent");
  // Walks the parent chain down to the drive and then to the empty path, whose own parent is null.
  EXPECT_EQ(Text(drive, "nativePath"), "C:");
  const Value empty = Get(drive, "parent");
  EXPECT_EQ(Text(empty, "nativePath"), "");
  EXPECT_TRUE(Get(empty, "parent").IsNullObject());
  Set(f, "nativePath", "C:\\dir\\");
  EXPECT_EQ(Text(f, "name"), "");
  // A trailing separator leaves an empty name, so type reads as null.
  EXPECT_TRUE(Get(f, "type").IsNullObject());

  Class* fileClass = vm->GetClassTraits(Str("flash.filesystem.File"), nullptr);
  ASSERT_TRUE(fileClass);
  const Value classValue(static_cast<Object*>(fileClass));
  EXPECT_EQ(Text(classValue, "separator"), "\\");
  EXPECT_EQ(Text(classValue, "lineEnding"), "\r\n");
  const Value home = Get(classValue, "userDirectory");
  ASSERT_TRUE(AsFile(home));
  const char* env = std::getenv("HOME");
  // Runs only when HOME is an absolute path. Slashes are turned into backslashes and trailing ones
  // dropped, keeping a lone root separator.
  if (env && env[0] == '/') {
    std::string expected = env;
    for (char& c : expected) {
      if (c == '/') c = '\\';
    }
    while (expected.size() > 1 && expected.back() == '\\') expected.pop_back();
    EXPECT_EQ(Text(home, "nativePath"), expected);
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
