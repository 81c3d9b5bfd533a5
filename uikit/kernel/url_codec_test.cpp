/*
 * Tests UrlCodec's unescape path: a table of inputs fed to UnescapeText in both modes, the "%XX"
 * reader ReadEscape, StringBuffer's four-digit hex writer, and comparisons against node's
 * unescape() and Python's unquote_to_bytes when the build names those programs. The reference
 * tests write the shared corpus to a file, one input per line. They run the program on it and read
 * back one hexadecimal line per input. Each line is then matched against the same input decoded
 * here.
 */
#include "uikit/kernel/url_codec.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"

extern char** environ;

namespace Calyxa {
namespace {

class UrlUnescapeTest : public Testing::KitTest {};

using Mode = UrlCodec::EscapeMode;

// Returns the bytes appended even when UnescapeText fails, since `out` keeps what was written
// before the failing '%'.
std::string UnescapeOf(const std::string& in, Mode mode, bool* ok) {
  StringBuffer out;
  *ok = UrlCodec::UnescapeText(in.data(), in.size(), &out, mode);
  return std::string(out.ToCStr(), out.GetSize());
}

// Lower-case hex, the same form node's Buffer and Python's bytes.hex() write, so failures print
// readable bytes and the reference lines compare as plain strings.
std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

TEST_F(UrlUnescapeTest, Table) {
  struct Case {
    std::string in;
    Mode mode;
    bool ok;
    std::string out;  // what was appended, also before a failure
  };
  const Case cases[] = {
      {"a%20b", Mode::Chars, true, "a b"},
      {"%41%62", Mode::Chars, true, "Ab"},
      {"%u0041", Mode::Chars, true, "A"},
      {"%u00e9%U", Mode::Chars, false, "\xC3\xA9"},
      {"caf%E9", Mode::Chars, true, "caf\xC3\xA9"},
      {"caf%E9", Mode::Bytes, true, "caf\xE9"},
      {"%FF%80", Mode::Chars, true, "\xC3\xBF\xC2\x80"},
      {"%FF%80", Mode::Bytes, true, "\xFF\x80"},
      // Plain UTF-8 passes through whole in both modes, never re-coded byte by byte.
      {"caf\xC3\xA9%21", Mode::Chars, true, "caf\xC3\xA9!"},
      {"\xE2\x82\xAC", Mode::Bytes, true, "\xE2\x82\xAC"},
      {"%u20AC", Mode::Bytes, true, "\xE2\x82\xAC"},
      {"x%u004", Mode::Chars, false, "x"},
      {"%4", Mode::Chars, false, ""},
      {"%G0", Mode::Bytes, false, ""},
      {"100%", Mode::Chars, false, "100"},
      {"%u12G4", Mode::Chars, false, ""},
      {"", Mode::Chars, true, ""},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const std::string got = UnescapeOf(c.in, c.mode, &ok);
    EXPECT_EQ(ok, c.ok) << c.in;
    EXPECT_EQ(HexOf(got), HexOf(c.out)) << c.in << (c.mode == Mode::Bytes ? " (bytes)" : "");
  }
}

// In "%4a%4" the end pointer decides: text+3 covers "%4a" and gives 0x4A from a lower-case digit,
// text+2 cuts the second digit off, text+3..5 is "%4" with nothing after it, and text+1 starts on
// '4' rather than '%'.
TEST_F(UrlUnescapeTest, ReadEscapeNeedsTwoDigitsInsideTheText) {
  const char text[] = "%4a%4";
  EXPECT_EQ(UrlCodec::ReadEscape(text, text + 3), 0x4A);
  EXPECT_EQ(UrlCodec::ReadEscape(text, text + 2), -1);
  EXPECT_EQ(UrlCodec::ReadEscape(text + 3, text + 5), -1);
  EXPECT_EQ(UrlCodec::ReadEscape(text + 1, text + 5), -1);
}

// 0xE9 pads to "00E9", so each call writes exactly four digits.
TEST_F(UrlUnescapeTest, Hex4IsUpperCaseMostSignificantFirst) {
  StringBuffer out;
  out.AppendHex4(0xE9);
  out.AppendHex4(0xFFFF);
  EXPECT_STREQ(out.ToCStr(), "00E9FFFF");
}

// Runs a program and answers whether it ended with status 0.
bool RunProgram(std::vector<std::string> args) {
  // `args` is taken by value so data() gives the writable char* that argv needs. posix_spawn does
  // not search PATH, so argv[0] must be a path to the program.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A spawn failure, a signal or a nonzero exit all count as failure.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Well-formed inputs only: the reference decoders keep a malformed escape where ours fails.
const std::vector<std::string>& ReferenceCorpus() {
  static const std::vector<std::string> corpus = {
      "a%20b", "%41%62", "%u0041", "caf%E9", "%7e%7E%00x", "%u00ff%FF", "%uD83D%uDE00", "%e2%82%ac", "plain",
  };
  return corpus;
}

// Each line of `path`, checked against what the mode gives for the corpus, as hexadecimal UTF-8
// (characters) or bytes.
void CompareWithReference(const std::string& path, Mode mode, const char* reference) {
  std::ifstream results(path);
  for (const std::string& text : ReferenceCorpus()) {
    std::string expected;
    // ASSERT stops the test at a short file, so later lines are never matched against the wrong
    // input.
    ASSERT_TRUE(std::getline(results, expected)) << reference << " wrote too few lines";
    bool ok = false;
    const std::string got = UnescapeOf(text, mode, &ok);
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(HexOf(got), expected) << reference << " of " << text;
  }
}

void WriteCorpus(const std::string& path) {
  // Each input ends with a newline, so both scripts drop the empty piece after the last split.
  std::ofstream lines(path);
  for (const std::string& text : ReferenceCorpus()) lines << text << '\n';
}

TEST_F(UrlUnescapeTest, CharacterModeAgreesWithNode) {
#ifndef VISTREL_NODE
  // VISTREL_NODE, when defined, is the node program's path, passed as argv[0].
  GTEST_SKIP() << "node is not installed; unescape() is not compared with it";
#else
  Testing::TestFolder folder("unescape_node");
  const std::string input = folder.PathOf("in.txt");
  const std::string output = folder.PathOf("out.txt");
  WriteCorpus(input);
  // The kit's strings hold each UTF-16 unit as its own UTF-8 sequence, a surrogate too.
  static const char kScript[] =
      "const fs=require('fs');const [,i,o]=process.argv;"
      "const lines=fs.readFileSync(i,'utf8').split('\\n');lines.pop();"
      "const unit=c=>c<0x80?[c]:c<0x800?[0xC0|c>>6,0x80|c&63]:[0xE0|c>>12,0x80|(c>>6)&63,0x80|c&63];"
      "const hex=s=>Buffer.from([...Array(s.length).keys()].flatMap(k=>unit(s.charCodeAt(k)))).toString('hex');"
      "fs.writeFileSync(o,lines.map(l=>hex(unescape(l))).join('\\n')+'\\n');";
  // The script hex-encodes each unescape() result unit by unit, giving one output line per corpus
  // line.
  ASSERT_TRUE(RunProgram({VISTREL_NODE, "-e", kScript, input, output})) << "node failed";
  CompareWithReference(output, Mode::Chars, "node");
#endif
}

TEST_F(UrlUnescapeTest, ByteModeAgreesWithPython) {
#ifndef VISTREL_PYTHON3
  GTEST_SKIP() << "python3 is not installed; byte mode is not compared with it";
#else
  Testing::TestFolder folder("unescape_python");
  const std::string input = folder.PathOf("in.txt");
  const std::string output = folder.PathOf("out.txt");
  WriteCorpus(input);
  static const char kScript[] =
      "import sys, urllib.parse\n"
      "lines = open(sys.argv[1]).read().split('\\n')[:-1]\n"
      "open(sys.argv[2], 'w').write(''.join(urllib.parse.unquote_to_bytes(l).hex() + '\\n' for l in lines))\n";
  ASSERT_TRUE(RunProgram({VISTREL_PYTHON3, "-c", kScript, input, output})) << "python3 failed";
  std::ifstream results(output);
  for (const std::string& text : ReferenceCorpus()) {
    std::string expected;
    // The line is read before the "%u" check so the output lines stay aligned with the corpus.
    ASSERT_TRUE(std::getline(results, expected));
    // unquote_to_bytes knows no "%u" form.
    if (text.find("%u") != std::string::npos) continue;
    bool ok = false;
    const std::string got = UnescapeOf(text, Mode::Bytes, &ok);
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(HexOf(got), expected) << "unquote_to_bytes of " << text;
  }
#endif
}

}  // namespace
}  // namespace Calyxa
