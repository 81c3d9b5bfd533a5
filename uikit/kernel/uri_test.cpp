#include "uikit/kernel/uri.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/uri_test_corpus.h"
#include "uikit/kernel/utf8.h"

extern char** environ;

namespace Calyxa {
namespace {

class UriTest : public Testing::KitTest {};

// nullptr: the call fails.
struct UriDecodeCase {
  std::string in;
  const char* component;
  const char* uri;
};

TEST_F(UriTest, DecodeTable) {
  const UriDecodeCase cases[] = {
      {"%3B", ";", "%3B"},
      {"%3b", ";", "%3b"},  // kept as written
      {"%23%24%25%41", "#$%A", "%23%24%A"},
      {"a\xC3\xA9 b%20", "a\xC3\xA9 b ", "a\xC3\xA9 b "},
      {"%E2%82%AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"%e2%82%ac", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      // Above U+FFFF: the surrogate pair, D83D DE00 and DBFF DFFF.
      {"%F0%9F%98%80", "\xED\xA0\xBD\xED\xB8\x80", "\xED\xA0\xBD\xED\xB8\x80"},
      {"%F4%8F%BF%BF", "\xED\xAF\xBF\xED\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
      // U+FFFD written out is refused as a malformed sequence is; its neighbours decode.
      {"%EF%BF%BD", nullptr, nullptr},
      {"%EF%BF%BC", "\xEF\xBF\xBC", "\xEF\xBF\xBC"},
      {"%ED%9F%BF", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"%E2%82", nullptr, nullptr},        // too short
      {"%E2%82%", nullptr, nullptr},
      {"%E2%82%A", nullptr, nullptr},
      {"%E2%C2%AC", nullptr, nullptr},     // not a continuation byte
      {"%E2%82AC", nullptr, nullptr},      // a continuation not written as an escape
      {"%C0x", nullptr, nullptr},
      {"%C0%80", nullptr, nullptr},        // overlong
      {"%ED%A0%80", nullptr, nullptr},     // a surrogate
      {"%F4%90%80%80", nullptr, nullptr},  // above U+10FFFF
      {"%F8%88%80%80%80", nullptr, nullptr},
      {"%80", nullptr, nullptr},
      {"%G1", nullptr, nullptr},
      {"%", nullptr, nullptr},
      {"a%", nullptr, nullptr},
      {"%4", nullptr, nullptr},
      {"%u20AC", nullptr, nullptr},
  };
  for (const UriDecodeCase& c : cases) {
    for (const bool component : {true, false}) {
      // An exact-size copy, so a read past the end shows under the sanitizer.
      std::vector<char> exact(c.in.begin(), c.in.end());
      StringBuffer out;
      const char* expected = component ? c.component : c.uri;
      const bool ok = URI::Decode(exact.data(), exact.size(), &out, component);
      EXPECT_EQ(ok, expected != nullptr) << c.in << " component " << component;
      if (ok && expected) {
        EXPECT_STREQ(out.ToCStr(), expected) << c.in << " component " << component;
      }
    }
  }
  // A decoded zero is a character too, and the result is appended to what the buffer held.
  StringBuffer out("x");
  ASSERT_TRUE(URI::Decode("%00y", 4, &out, true));
  EXPECT_EQ(std::string(out.ToCStr(), out.GetSize()), std::string("x\0y", 3));
}

// A path decodes as decodeURI does, but a character above U+FFFF stays one character: the system
// would take its surrogate halves for another name.
TEST_F(UriTest, DecodePathKeepsCharactersAboveTheBasicPlaneWhole) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/%F0%9F%98%80.txt", "/home/\xF0\x9F\x98\x80.txt"},
      {"a%2Fb%20%C3%A9", "a%2Fb \xC3\xA9"},
      {"%ED%A0%80", nullptr},
      {"%F0%9F%98", nullptr},
  };
  for (const auto& c : cases) {
    StringBuffer out;
    const bool ok = URI::DecodePath(c.in, std::strlen(c.in), &out);
    EXPECT_EQ(ok, c.out != nullptr) << c.in;
    if (ok) {
      EXPECT_STREQ(out.ToCStr(), c.out) << c.in;
    }
  }
}

// The four sets against their definitions, character by character.
TEST_F(UriTest, CharacterSets) {
  struct SetCase {
    const uint32_t* set;
    bool alnum;
    const char* others;
  } sets[] = {
      {URI::kUnreservedSet, true, "!'()*-._~"},
      {URI::kReservedSet, false, "#$&+,/:;=?@"},
      {URI::kEscapeSet, true, "*+-./@_"},
      {URI::kWordSet, true, "@_"},
  };
  for (const SetCase& s : sets) {
    for (uint32_t c = 0; c < 128; ++c) {
      const bool expected = (s.alnum && std::isalnum(int(c))) || (c && std::strchr(s.others, int(c)));
      EXPECT_EQ(URI::IsInSet(s.set, c), expected) << "code " << c << " in the set with " << s.others;
    }
    EXPECT_FALSE(URI::IsInSet(s.set, 0xE9));
  }
}

TEST_F(UriTest, EscapeVariantsTable) {
  using EscapeFn = void (*)(const char*, size_t, StringBuffer*, bool);
  struct EscapeCase {
    EscapeFn fn;
    std::string in;
    const char* plain;
    const char* utf8;
  } cases[] = {
      {URI::Escape, " \xC3\xA9", "%20%E9", "%20%E9"},
      {URI::Escape, "\xE2\x82\xAC", "%u20AC", "%E2%82%AC"},
      {URI::Escape, "*+-./@_aZ9", "*+-./@_aZ9", "*+-./@_aZ9"},
      {URI::Escape, "!'()~", "%21%27%28%29%7E", "%21%27%28%29%7E"},
      // Above U+FFFF, in four bytes or as a pair: %u can only carry the pair.
      {URI::Escape, "\xF0\x9F\x98\x80", "%uD83D%uDE00", "%F0%9F%98%80"},
      {URI::Escape, "\xED\xA0\xBD\xED\xB8\x80", "%uD83D%uDE00", "%F0%9F%98%80"},
      {URI::Escape, "\xED\xA0\xBDz", "%uD83Dz", "%ED%A0%BDz"},
      {URI::EscapeUnreserved, "!'()*-._~+/@", "!'()*-._~%2B%2F%40", "!'()*-._~%2B%2F%40"},
      {URI::EscapeWord, "@_*-. a", "@_%2A%2D%2E%20a", "@_%2A%2D%2E%20a"},
  };
  for (const EscapeCase& c : cases) {
    for (const bool utf8 : {false, true}) {
      StringBuffer out;
      c.fn(c.in.data(), c.in.size(), &out, utf8);
      EXPECT_STREQ(out.ToCStr(), utf8 ? c.utf8 : c.plain) << c.in << " utf8 " << utf8;
    }
  }
  StringBuffer out;
  EXPECT_TRUE(URI::Encode("a b;", 4, &out, false));
  EXPECT_STREQ(out.ToCStr(), "a%20b;");
  out.Clear();
  EXPECT_TRUE(URI::Encode("a b;", 4, &out, true));
  EXPECT_STREQ(out.ToCStr(), "a%20b%3B");
  out.Clear();
  EXPECT_FALSE(URI::Encode("\xED\xB8\x80", 3, &out, true));
}

// The kit's UTF-8 as UTF-16 units in hexadecimal, as the node script writes its results.
std::string UriUnitsText(const char* text, size_t size) {
  std::string units;
  auto put = [&units](uint32_t unit) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", unsigned(unit));
    if (!units.empty()) units += ' ';
    units += hex;
  };
  const char* end = text + size;
  for (const char* p = text; p < end;) {
    const uint32_t ch = UTF8::DecodeNextChar(&p, end);
    if (ch > 0xFFFF) {
      put(0xD800 | ((ch - 0x10000) >> 10));
      put(0xDC00 | ((ch - 0x10000) & 0x3FF));
    } else {
      put(ch);
    }
  }
  return units;
}

// node's own encodeURIComponent, encodeURI, escape, decodeURIComponent and decodeURI of each
// line's text; "!" where the function throws.
constexpr const char kUriNodeScript[] = R"(
const fs = require('fs');
const [input, output] = process.argv.slice(-2);
const fns = [encodeURIComponent, encodeURI, escape, decodeURIComponent, decodeURI];
const results = [];
for (const line of fs.readFileSync(input, 'utf8').split('\n').slice(0, -1)) {
  const text = String.fromCharCode(...(line ? line.split(' ').map(h => parseInt(h, 16)) : []));
  for (const fn of fns) {
    try {
      const r = fn(text);
      results.push(Array.from({length: r.length}, (_, i) => r.charCodeAt(i).toString(16)).join(' '));
    } catch (e) {
      results.push('!');
    }
  }
}
fs.writeFileSync(output, results.join('\n') + '\n');
)";

// The corpus through the kit and through node: the same units, or both fail. Escape without the
// UTF-8 flag is node's escape.
// Whether the text holds %EF%BF%BD, in either case.
bool WritesOutReplacementChar(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("%EF%BF%BD") != std::string::npos;
}

TEST_F(UriTest, AgreesWithNode) {
#ifndef VISTREL_NODE
  GTEST_SKIP() << "node is not installed; the URI functions are not compared with it";
#else
  Testing::TestFolder folder("uri_node");
  const std::string input = folder.PathOf("uri_corpus.txt");
  const std::string output = folder.PathOf("uri_node.txt");
  const std::vector<std::string> corpus = Testing::UriTestCorpus();
  {
    std::ofstream lines(input);
    for (const std::string& text : corpus) lines << UriUnitsText(text.data(), text.size()) << '\n';
  }
  std::vector<std::string> args = {VISTREL_NODE, "-e", kUriNodeScript, input, output};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, VISTREL_NODE, nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node failed";
  std::ifstream results(output);
  for (const std::string& text : corpus) {
    for (int fn = 0; fn < 5; ++fn) {
      std::string expected;
      ASSERT_TRUE(std::getline(results, expected)) << "node wrote too few lines";
      StringBuffer out;
      bool ok = true;
      switch (fn) {
        case 0: ok = URI::Encode(text.data(), text.size(), &out, true); break;
        case 1: ok = URI::Encode(text.data(), text.size(), &out, false); break;
        case 2: URI::Escape(text.data(), text.size(), &out, false); break;
        case 3: ok = URI::Decode(text.data(), text.size(), &out, true); break;
        default: ok = URI::Decode(text.data(), text.size(), &out, false); break;
      }
      static const char* const kNames[] = {"encodeURIComponent", "encodeURI", "escape", "decodeURIComponent",
                                           "decodeURI"};
      const std::string got = ok ? UriUnitsText(out.ToCStr(), out.GetSize()) : "!";
      // The one place the player's decoders part from JavaScript's: U+FFFD written out fails.
      if (fn >= 3 && WritesOutReplacementChar(text)) expected = "!";
      EXPECT_EQ(got, expected) << kNames[fn] << " of \"" << text << "\" (" << UriUnitsText(text.data(), text.size())
                               << ")";
    }
  }
#endif
}

}  // namespace
}  // namespace Calyxa
