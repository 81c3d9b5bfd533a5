/*
 * Tests ScriptUrl's confinement of script URLs and FileReaders' text and whole-file reading.
 * Resolve and OrlAlternativeUrl are checked against tables of inputs and expected outputs. The
 * readers get in-memory files, then files written by a Python child process whose own decoding is
 * the expected text. The allowed-host list is process-wide, so the URL fixture empties it after
 * each test.
 */
#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/movie/file_readers.h"
#include "uikit/orl/movie/script_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

class ScriptUrlTest : public Testing::KitTest {
 protected:
  // The allowed hosts live in one static list, so clearing it here keeps a host allowed by one
  // test from letting another test's URL through.
  void TearDown() override {
    ScriptUrl::ClearAllowedHosts();
    Testing::KitTest::TearDown();
  }
};

TEST_F(ScriptUrlTest, LoadsStayInsideTheMovieFolder) {
  struct Case {
    const char* base;
    const char* url;
    ScriptUrl::Kind kind;
    const char* out;
  };
  const Case cases[] = {
      {"/games/m/", "data.txt", ScriptUrl::LocalFile, "/games/m/data.txt"},
      {"/games/m", "./sub/../data.txt?x=1", ScriptUrl::LocalFile, "/games/m/data.txt"},
      {"/games/m/", "sub\\deep\\..\\a.swf", ScriptUrl::LocalFile, "/games/m/sub/a.swf"},
      {"", "data.txt", ScriptUrl::LocalFile, "data.txt"},
      // Out of the folder, absolute, or somewhere else altogether.
      {"/games/m/", "../secret.txt", ScriptUrl::Refused, ""},
      {"/games/m/", "sub/../../secret.txt", ScriptUrl::Refused, ""},
      {"/games/m/", "/etc/passwd", ScriptUrl::Refused, ""},
      {"/games/m/", "\\etc\\passwd", ScriptUrl::Refused, ""},
      {"/games/m/", "C:\\secret.txt", ScriptUrl::Refused, ""},
      {"/games/m/", "file:///etc/passwd", ScriptUrl::Refused, ""},
      {"/games/m/", "ftp://example.com/a", ScriptUrl::Refused, ""},
      {"/games/m/", "", ScriptUrl::Refused, ""},
      {"/games/m/", "sub/..", ScriptUrl::Refused, ""},
      // Nobody is allowed until the host says so, except the movie's own server.
      {"/games/m/", "http://example.com/a.txt", ScriptUrl::Refused, ""},
      {"https://cdn.example.com/m/", "HTTPS://CDN.example.com:443/b.txt", ScriptUrl::Remote,
       "HTTPS://CDN.example.com:443/b.txt"},
      {"https://cdn.example.com/m/", "https://evil.example@other.net/b", ScriptUrl::Refused, ""},
      {"https://cdn.example.com/m/", "x/../b.txt?q", ScriptUrl::Remote, "https://cdn.example.com/m/b.txt?q"},
      {"https://cdn.example.com/m/", "../up.txt", ScriptUrl::Refused, ""},
  };
  for (const Case& c : cases) {
    String out;
    EXPECT_EQ(ScriptUrl::Resolve(c.base, c.url, &out), c.kind) << c.base << " + " << c.url;
    EXPECT_STREQ(out.ToCStr(), c.out) << c.base << " + " << c.url;
  }
  // AllowHost stores the name in lower case, so "Example.COM" allows example.com. Port and user
  // part are then ignored, but the whole host must match, so a longer name that only starts with
  // it is refused.
  ScriptUrl::AllowHost("Example.COM");
  String out;
  EXPECT_EQ(ScriptUrl::Resolve("/games/m/", "http://example.com:8080/a.txt", &out), ScriptUrl::Remote);
  EXPECT_EQ(ScriptUrl::Resolve("/games/m/", "http://user@example.com/a", &out), ScriptUrl::Remote);
  EXPECT_EQ(ScriptUrl::Resolve("/games/m/", "http://example.com.evil.net/a", &out), ScriptUrl::Refused);
}

TEST_F(ScriptUrlTest, OrlAlternativeReplacesAFinalSwf) {
  // ".swf" alone fails the four-characters-or-fewer check, and "a.swf?x" does not end in the
  // extension. "a.SWF" shows the match ignores case while the replacement is always ".orl".
  const std::pair<const char*, const char*> cases[] = {
      {"a.SWF", "a.orl"}, {"dir/menu.swf", "dir/menu.orl"}, {".swf", ""}, {"a.swf?x", ""}, {"a.sw", ""}, {"", ""},
  };
  for (auto [url, alternative] : cases) EXPECT_STREQ(ScriptUrl::OrlAlternativeUrl(url).ToCStr(), alternative) << url;
}

class FileReadersTest : public Testing::KitTest {};

// Files are counted: the holder drops its reference.
template <typename T>
struct Held {
  template <typename... A>
  explicit Held(A&&... args) : file(new T(args...)) {}
  // Drops the holder's reference so the file is released when the holder leaves scope.
  ~Held() { file->Release(); }
  T* operator->() const { return file; }
  T* file;
};

std::string ReadText(const std::vector<uint8_t>& bytes, bool* ok, bool urlDecode = false) {
  Held<MemoryFile> file("t", bytes.data(), int32_t(bytes.size()));
  String text;
  // Starts at 99 so the check below catches a length left unwritten: it must equal the text's size
  // on success and be 0 on failure.
  size_t length = 99;
  *ok = FileReaders::ReadTextFile(file.file, &text, &length, urlDecode);
  EXPECT_EQ(length, *ok ? text.GetSize() : 0u);
  return std::string(text.ToCStr(), text.GetSize());
}

TEST_F(FileReadersTest, ByteOrderMarks) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    std::string text;
  };
  // Each expected text is the UTF-8 the reader should produce, compared byte for byte. The empty
  // input is the only case expected to fail.
  const Case cases[] = {
      {{0xFF, 0xFE, 'h', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}, true, "h\xC3\xA9\xF0\x9F\x98\x80"},
      {{0xFE, 0xFF, 0, 'h', 0x20, 0xAC}, true, "h\xE2\x82\xAC"},
      {{0xEF, 0xBB, 0xBF, 'o', 'k'}, true, "ok"},
      {{'o', 'k'}, true, "ok"},
      {{'x'}, true, "x"},
      // Two bytes of a UTF-8 mark are text; a lone surrogate and an odd last byte are U+FFFD.
      {{0xEF, 0xBB}, true, "\xEF\xBB"},
      {{0xFF, 0xFE, 0x00, 0xD8, 'a'}, true, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{}, false, ""},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(ReadText(c.bytes, &ok), c.text);
    EXPECT_EQ(ok, c.ok);
  }
  bool ok = false;
  // With urlDecode set, "%20" becomes a space.
  EXPECT_EQ(ReadText({'a', '%', '2', '0', 'b'}, &ok, true), "a b");
}

TEST_F(FileReadersTest, WholeFilesAndTheirLimits) {
  const uint8_t bytes[] = {1, 2, 3};
  Held<MemoryFile> file("w", bytes, 3);
  ArrayBuf<uint8_t> out;
  size_t length = 0;
  ASSERT_TRUE(FileReaders::ReadWholeFile(file.file, &out, &length));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(out[2], 3);
  Held<MemoryFile> empty("e", bytes, 0);
  // An empty file and a null file are both refused.
  EXPECT_FALSE(FileReaders::ReadWholeFile(empty.file, &out, &length));
  EXPECT_FALSE(FileReaders::ReadWholeFile(nullptr, &out, &length));
  // A file claiming more than the cap is refused before anything is allocated.
  struct Huge : MemoryFile {
    using MemoryFile::MemoryFile;
    // Claims one byte over MaxFileBytes while holding only three, so only the claimed length can
    // cause the refusal.
    int64_t LGetLength() override { return int64_t(FileReaders::MaxFileBytes()) + 1; }
  };
  Held<Huge> huge("h", bytes, 3);
  EXPECT_FALSE(FileReaders::ReadWholeFile(huge.file, &out, &length));
  // Length was 3 from the first read; the refusal must reset it to 0.
  EXPECT_EQ(length, 0u);
}

// Fixtures written by Python's own codecs: the decoded text is Python's.
TEST_F(FileReadersTest, MarkedFilesDecodeAsPythonDoes) {
  Testing::TestFolder folder("text_files");
  const std::string dir = folder.Path();
  const char* const codecs[] = {"utf-16-le", "utf-16-be", "utf-8-sig", "utf-8"};
  std::vector<std::string> files;
  for (const char* codec : codecs) files.push_back(folder.PathOf(codec));
  for (const char* codec : codecs) files.push_back(folder.PathOf((std::string(codec) + ".txt").c_str()));
  // For each codec, writes the encoded text as a fixture, with a mark in front for the two UTF-16
  // codecs. Beside it, a ".txt" holds Python's own decoding, with the mark skipped, re-encoded as
  // UTF-8.
  static const char kScript[] =
      "import sys, os\n"
      "text = 'caf\\u00e9 \\u20ac \\U0001F600 \\u4e2d'\n"
      "marks = {'utf-16-le': b'\\xff\\xfe', 'utf-16-be': b'\\xfe\\xff'}\n"
      "for codec in sys.argv[2:]:\n"
      "    data = marks.get(codec, b'') + text.encode(codec)\n"
      "    open(os.path.join(sys.argv[1], codec), 'wb').write(data)\n"
      "    decoded = data[2:].decode(codec) if codec in marks else data.decode(codec)\n"
      "    open(os.path.join(sys.argv[1], codec + '.txt'), 'wb').write(decoded.encode('utf-8'))\n";
  // Under "-c" the script sees the folder as sys.argv[1] and the codecs from sys.argv[2] on.
  std::vector<std::string> args = {Testing::Python3(), "-c", kScript, dir};
  for (const char* codec : codecs) args.push_back(codec);
  const Testing::ChildResult run = Testing::RunChildProcess(args);
  // Without a working python3 the test is skipped rather than failed.
  if (run.ExitCode != 0) GTEST_SKIP() << "python3 did not run: " << run.Output;
  for (const char* codec : codecs) {
    Held<SysFile> fixture((dir + "/" + codec).c_str());
    Held<SysFile> expected((dir + "/" + codec + ".txt").c_str());
    String text;
    size_t length = 0;
    ASSERT_TRUE(FileReaders::ReadTextFile(fixture.file, &text, &length, false)) << codec;
    ArrayBuf<uint8_t> want;
    // The expected file's size goes into length, which bounds the comparison below.
    ASSERT_TRUE(FileReaders::ReadWholeFile(expected.file, &want, &length));
    EXPECT_EQ(std::string(text.ToCStr(), text.GetSize()), std::string(want.GetData(), want.GetData() + length))
        << codec;
  }
}

}  // namespace
}  // namespace Calyxa::Orl
