// ByteArray's readFile and writeFile: names relative to the movie's folder, appends, and every
// way out of the folder refused the way each member fails.

#include "uikit/orl/as3/classes/filesystem/script_paths.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

namespace fs = std::filesystem;

// Checks ByteArray's static readFile and instance writeFile on a temporary tree built in SetUp: a
// movie folder holding data/in.txt, a secret.txt one level above it, and a symlink inside the
// movie folder that points at secret.txt. SetUp makes the movie folder the working folder, and
// TearDown switches back to the previous one before deleting the tree. Names that stay inside are
// read, and written ones are appended to. Names that leave by '..', by the symlink or by an
// absolute path give an empty array from readFile and Error 1501 from writeFile. FileText returns
// a whole file as a string, and an empty one if the file cannot be opened.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs in a movie folder of its own: with no ABC loaded, files are relative to the working folder.
class ByteArrayFilesTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    char pattern[] = "/tmp/bytefiles_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place with a unique name and returns null on failure, which
    // is why the pattern is a writable char array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::create_directories(top + "/movie/data");
    std::ofstream(top + "/secret.txt") << "secret";
    std::ofstream(top + "/movie/data/in.txt") << "hello";
    // link.txt sits inside the movie folder but resolves to secret.txt outside it, so a check on
    // the name's text alone would let it through.
    fs::create_symlink(top + "/secret.txt", top + "/movie/link.txt");
    previous = fs::current_path();
    fs::current_path(top + "/movie");
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(top);
    // held is released before VMTest::TearDown, so no GcPtr still refers into the VM while it is
    // torn down.
    held.Reset();
    VMTest::TearDown();
  }
  // readFile is called on the class object, not on an instance. A null name is passed as the
  // script value null. If the class is not found, the default Value comes back.
  Value ReadFile(const char* name) {
    Class* byteArrayClass = vm->GetClassTraits(Str("flash.utils.ByteArray"), nullptr);
    Value result;
    Value arg = name ? StrValue(name) : Value::GetNull();
    if (byteArrayClass) byteArrayClass->CallProperty(Public("readFile"), result, 1, &arg);
    return result;
  }
  // Each call puts a fresh array into held and fills it with strlen(content) bytes, so no
  // terminating zero is written. writeFile is then called on that array.
  void WriteFile(const char* content, const char* name) {
    vm->MakeByteArray(held);
    auto* bytes = dynamic_cast<ByteArrayInstance*>(held.Get());
    ASSERT_TRUE(bytes && bytes->AssignBytes(content, std::strlen(content)));
    Value result;
    Value arg = StrValue(name);
    held->CallProperty(Public("writeFile"), result, 1, &arg);
  }
  std::string Content(const Value& v) {
    ByteArrayInstance* b = AsByteArray(v);
    return b ? std::string(reinterpret_cast<const char*>(b->GetData()), b->GetLength()) : "<none>";
  }

  std::string top;
  fs::path previous;
  GcPtr<Object> held;
};

TEST_F(ByteArrayFilesTest, ReadsAndAppendsInsideTheMovieFolder) {
  const Value read = ReadFile("data/in.txt");
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Content(read), "hello");
  EXPECT_EQ(AsByteArray(read)->GetPosition(), 0u);
  // A backslash works as a separator just as a slash does.
  EXPECT_EQ(Content(ReadFile("data\\in.txt")), "hello");

  WriteFile("ab", "data/out.bin");
  ASSERT_FALSE(vm->IsExceptionPending());
  // The second write appends instead of replacing, so the file holds "ab" then "cd".
  WriteFile("cd", "data/out.bin");
  EXPECT_EQ(FileText(top + "/movie/data/out.bin"), "abcd");
}

TEST_F(ByteArrayFilesTest, NamesLeadingOutAreRefused) {
  // Four ways out of the folder: a parent step, a symlink, an absolute path, and '..' after first
  // going down into data.
  for (const char* name : {"../secret.txt", "link.txt", "/etc/hostname", "data/../../secret.txt"}) {
    SCOPED_TRACE(name);
    // readFile reads them as a file that did not open: an empty array.
    const Value read = ReadFile(name);
    EXPECT_FALSE(vm->IsExceptionPending());
    EXPECT_EQ(Content(read), "");
    WriteFile("x", name);
    EXPECT_EQ(TakeErrorId(&kErrorType), 1501);
  }
  // Nothing escaped: secret.txt keeps its text and no x was made beside the movie folder.
  EXPECT_EQ(FileText(top + "/secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(top + "/movie/../x"));
  ReadFile(nullptr);
  // A null name is a TypeError 1507, not an empty read.
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1507);
}

TEST(ScriptPathsTest, MovieFoldersOfNames) {
  EXPECT_EQ(MovieFolderOfName("/home/u/menu.swf"), "/home/u/");
  EXPECT_EQ(MovieFolderOfName("/home/u/menu.swf[frame1]"), "/home/u/");
  EXPECT_EQ(MovieFolderOfName("file:///home/u/menu.swf"), "/home/u/");
  EXPECT_EQ(MovieFolderOfName("C:\\M\\menu.swf"), "C:\\M\\");
  EXPECT_EQ(MovieFolderOfName("menu.swf"), "");
  EXPECT_EQ(MovieFolderOfName(nullptr), "");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
