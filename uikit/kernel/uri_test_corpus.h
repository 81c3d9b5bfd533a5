#pragma once
// Texts, in the kit's UTF-8, that the URI tests run through the kit and through node's own URI
// functions, and that seed the URI fuzz target: ASCII, the reserved and unreserved characters,
// characters of two, three and four bytes, surrogates alone and in pairs, and escapes that are
// well-formed, malformed, cut short or not UTF-8 of a character.

#include <string>
#include <vector>

namespace Calyxa::Testing {

inline std::vector<std::string> UriTestCorpus() {
  static const char kHex[] = "0123456789ABCDEF";
  static const char kLowerHex[] = "0123456789abcdef";
  std::string ascii, upperEscapes, lowerEscapes;
  for (int c = 0; c < 128; ++c) {
    ascii.push_back(char(c));
    upperEscapes += {'%', kHex[c >> 4], kHex[c & 15]};
    lowerEscapes += {'%', kLowerHex[c >> 4], kLowerHex[c & 15]};
  }
  return {
      "",
      "plain text",
      ascii,
      upperEscapes,
      lowerEscapes,
      "http://host.example/a b/c?d=e&f=g#h",
      "#$&+,/:;=?@",
      "!'()*-._~",
      "\xC3\xA9",                              // U+00E9
      "\xE2\x82\xAC",                          // U+20AC
      "\xF0\x9F\x98\x80",                      // U+1F600 in four bytes
      "\xED\xA0\xBD\xED\xB8\x80",              // U+1F600 as its surrogate pair
      "\xED\xA0\xBD",                          // a high surrogate alone
      "\xED\xB8\x80",                          // a low surrogate alone
      "a\xED\xA0\xBDz",                        // a high surrogate before a letter
      "\xEF\xBF\xBD",                          // U+FFFD itself
      "%3B",
      "%3b%2F%23%25%41",
      "%E2%82%AC",
      "%e2%82%ac",
      "%E2%82",
      "%E2%82%",
      "%E2%82%A",
      "%E2%C2%AC",
      "%C0x",
      "%C0%80",
      "%C3%A9",
      "%F0%9F%98%80",
      "%EF%BF%BD",
      "%ED%A0%80",
      "%ED%9F%BF",
      "%F4%8F%BF%BF",
      "%F4%90%80%80",
      "%F8%88%80%80%80",
      "%80",
      "%BF",
      "%FF",
      "%G1",
      "%",
      "a%",
      "%4",
      "%u20AC",
      "%00",
      "100%25 sure",
      "x\xC3\xA9%C3%A9\xE2\x82\xAC%E2%82%AC",
  };
}

}  // namespace Calyxa::Testing
