// FileStream as scripts use it: the four modes in their published sense, one offset for reads
// and writes, the end of the file, text prefixes, and files outside the movie's folder.

#include "uikit/orl/as3/classes/filesystem/file_class.h"
#include "uikit/orl/as3/classes/filesystem/file_stream.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary. A missing file gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileStreamTest : public Testing::VMTest {
 protected:
  // Builds top/movie/five.txt ("abcde") and top/outside.txt, then moves the working directory into
  // movie. The tests expect app:, app-storage: and plain native paths to resolve there. TearDown
  // restores the directory before removing the tree.
  void SetUp() override {
    VMTest::SetUp();
    char pattern[] = "/tmp/filestream_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::create_directories(top + "/movie");
    std::ofstream(top + "/movie/five.txt") << "abcde";
    std::ofstream(top + "/outside.txt") << "outside";
    previous = fs::current_path();
    fs::current_path(top + "/movie");
    vm->ConstructByName(Str("flash.filesystem.FileStream"), nullptr, stream, 0, nullptr);
    ASSERT_TRUE(stream.IsObject() && stream.GetObject());
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(top);
    stream.SetUndefined();
    VMTest::TearDown();
  }
  Value File(const std::string& url) {
    Value out;
    Value arg = StrValue(url.c_str());
    vm->ConstructByName(Str("flash.filesystem.File"), nullptr, out, 1, &arg);
    return out;
  }
  // Calls a public method by name. Any exception stays pending for ErrorClass or TakeErrorId to
  // collect.
  Value Call(const char* name, std::vector<Value> args = {}) {
    Value result;
    stream.GetObject()->CallProperty(Public(name), result, unsigned(args.size()), args.data());
    return result;
  }
  void Open(const std::string& url, const char* mode) { Call("open", {File(url), StrValue(mode)}); }
  FileStreamInstance* S() { return dynamic_cast<FileStreamInstance*>(stream.GetObject()); }
  // Gives the class name of the pending exception and clears it, so the next step starts clean.
  // With nothing pending it returns "".
  std::string ErrorClass() {
    if (!vm->IsExceptionPending()) return "";
    const Value e = vm->GetException();
    vm->ClearException();
    return e.GetObject()->GetTraits()->GetName().ToCStr();
  }

  std::string top;
  fs::path previous;
  Value stream;
};

TEST_F(FileStreamTest, WriteThenReadInBothOrders) {
  Open("app-storage:/out.bin", "write");
  ASSERT_FALSE(vm->IsExceptionPending());
  Call("writeInt", {Value(int32_t(1))});
  stream.GetObject()->SetProperty(Public("endian"), StrValue("littleEndian"));
  Call("writeInt", {Value(int32_t(1))});
  Call("writeUTF", {StrValue("ab")});
  // One offset: the writes moved it along.
  EXPECT_EQ(S()->Position, 12u);
  Call("close");
  EXPECT_EQ(Bytes(top + "/movie/out.bin"), std::string("\0\0\0\1\1\0\0\0\2\0ab", 12));

  // The order belongs to the stream, not to an open.
  Open("app-storage:/out.bin", "read");
  stream.GetObject()->SetProperty(Public("endian"), StrValue("bigEndian"));
  EXPECT_EQ(Call("readInt").AsInt(), 1);
  stream.GetObject()->SetProperty(Public("endian"), StrValue("littleEndian"));
  EXPECT_EQ(Call("readInt").AsInt(), 1);
  EXPECT_STREQ(Call("readUTF").GetStringNode()->text, "ab");
  // Position is already 12 of 12, so one more byte is past the end.
  Call("readByte");
  EXPECT_EQ(ErrorClass(), "EOFError");
  // Reading mode refuses writes.
  Call("writeByte", {Value(int32_t(1))});
  EXPECT_EQ(ErrorClass(), "IOError");
}

TEST_F(FileStreamTest, TheEndTextCountsAndLongPrefixes) {
  Open("app:/five.txt", "read");
  ASSERT_FALSE(vm->IsExceptionPending());
  // Five is the length of five.txt, so this fails and the position stays at 0.
  stream.GetObject()->SetProperty(Public("position"), Value(5.0));
  EXPECT_EQ(ErrorClass(), "EOFError");
  // Ten asked with five left: the empty text, the position kept.
  EXPECT_STREQ(Call("readUTFBytes", {Value(uint32_t(10))}).GetStringNode()->text, "");
  EXPECT_EQ(S()->Position, 0u);
  EXPECT_STREQ(Call("readUTFBytes", {Value(uint32_t(3))}).GetStringNode()->text, "abc");

  Open("app-storage:/long.bin", "write");
  Call("writeUTF", {StrValue(std::string(70000, 'x').c_str())});
  Call("close");
  const std::string written = Bytes(top + "/movie/long.bin");
  // 70,000 modulo 65,536 is 4,464 (0x1170): the prefix, then that many bytes.
  ASSERT_EQ(written.size(), 2u + 4464u);
  EXPECT_EQ(uint8_t(written[0]), 0x11);
  EXPECT_EQ(uint8_t(written[1]), 0x70);
}

TEST_F(FileStreamTest, ModesKeepWhatTheirNamesPromise) {
  // append: the content stays, writes go to the end; a missing file is created.
  Open("app-storage:/five.txt", "append");
  Call("writeUTFBytes", {StrValue("fg")});
  Call("close");
  EXPECT_EQ(Bytes(top + "/movie/five.txt"), "abcdefg");
  Open("app-storage:/new.txt", "append");
  Call("writeUTFBytes", {StrValue("n")});
  Call("close");
  EXPECT_EQ(Bytes(top + "/movie/new.txt"), "n");

  // update: reads and writes share the offset, nothing is emptied, a missing file is created.
  Open("app-storage:/five.txt", "update");
  // After the append the file is "abcdefg". Reading 'a' leaves the position at 1, "XY" overwrites
  // "bc" and moves it to 3, and the next read finds 'd'.
  EXPECT_EQ(Call("readUnsignedByte").AsUInt(), uint32_t('a'));
  Call("writeUTFBytes", {StrValue("XY")});
  EXPECT_EQ(Call("readUnsignedByte").AsUInt(), uint32_t('d'));
  Call("close");
  EXPECT_EQ(Bytes(top + "/movie/five.txt"), "aXYdefg");
  Open("app-storage:/made.txt", "update");
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_TRUE(fs::exists(top + "/movie/made.txt"));

  // write empties.
  Open("app-storage:/five.txt", "write");
  Call("close");
  EXPECT_EQ(Bytes(top + "/movie/five.txt"), "");

  // An unknown mode name raises TypeError 1508, and a null file raises TypeError 1507.
  Open("app-storage:/five.txt", "sideways");
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1508);
  Call("open", {Value::GetNull(), StrValue("read")});
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1507);
}

TEST_F(FileStreamTest, FilesOutsideTheMovieFolderDoNotOpen) {
  // Writing through app: raises SecurityError 1500. Reading a path that climbs out with ".."
  // reports Error 3003, the same error a missing file gives, while update and write outside the
  // folder raise SecurityError 1500. The last check confirms that outside.txt was never changed.
  Open("app:/five.txt", "write");
  EXPECT_EQ(TakeErrorId(&kSecurityErrorType), 1500);
  Open("app-storage:/../outside.txt", "read");
  EXPECT_EQ(TakeErrorId(&kErrorType), 3003);
  Open("app-storage:/../outside.txt", "update");
  EXPECT_EQ(TakeErrorId(&kSecurityErrorType), 1500);
  Open("file://" + top + "/outside.txt", "write");
  EXPECT_EQ(TakeErrorId(&kSecurityErrorType), 1500);
  Open("app:/missing.txt", "read");
  EXPECT_EQ(TakeErrorId(&kErrorType), 3003);
  EXPECT_EQ(Bytes(top + "/outside.txt"), "outside");
  // Inside the folder a native path writes.
  Open("file://" + top + "/movie/native.txt", "write");
  EXPECT_FALSE(vm->IsExceptionPending());
  Call("writeByte", {Value(int32_t('z'))});
  Call("close");
  EXPECT_EQ(Bytes(top + "/movie/native.txt"), "z");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
