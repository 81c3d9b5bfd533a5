/*
 * Exercises the kit's String, with StringBuffer, StringSpan and a string-keyed HashTable. It
 * covers how strings pick and share nodes across heaps, the cached single-byte flag, character
 * indexing, case mapping, appends, hashing, case-blind comparison and path helpers. The tests that
 * create a heap free every object on it and expect zero used space before releasing it, so a node
 * left on that heap would fail the test.
 */
#include "uikit/kernel/kit_string.h"

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/string_span.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

class StringTest : public Testing::KitTest {};

// The empty string has one shared node. Both "" and a null text take a reference to it, so its
// count rises by two and the global heap stays unused.
TEST_F(StringTest, EmptyTextsShareTheNullNode) {
  String empty;
  const StringNode* null = empty.GetNode();
  const int32_t before = null->refCount;
  String fromEmpty("");
  String fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromEmpty.GetNode(), null);
  EXPECT_EQ(fromNull.GetNode(), null);
  EXPECT_EQ(null->refCount, before + 2);
  EXPECT_STREQ(fromNull.ToCStr(), "");
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), 0u);
}

TEST_F(StringTest, ConstructionFromTextsWideAndBuffer) {
  EXPECT_STREQ(String("abc", 2).ToCStr(), "ab");
  // The null middle part adds nothing, so only "ab" and "cd" are joined.
  EXPECT_STREQ(String("ab", nullptr, "cd").ToCStr(), "abcd");
  EXPECT_STREQ(String(u"h\u00E9\u20AC").ToCStr(), "h\xC3\xA9\xE2\x82\xAC");
  StringBuffer buffer;
  buffer.AppendText("from ");
  buffer.AppendChar(0x1F600);
  EXPECT_STREQ(String(buffer).ToCStr(), "from \xF0\x9F\x98\x80");
}

// On one heap a copy shares the node and raises its count to 2. Assigning into an OwnerHeapString
// that lives in another heap's memory copies the bytes onto that heap, and appending keeps the
// tag, so the grown node stays there too.
TEST_F(StringTest, CopiesShareOnOneHeapAndCopyAcrossHeaps) {
  String global("shared text");
  String copy(global);
  EXPECT_EQ(copy.GetNode(), global.GetNode());
  EXPECT_EQ(global.GetNode()->refCount, 2);

  MemoryHeap* heap = GlobalHeap->CreateHeap("movie", HeapDesc());
  struct Holder {
    OwnerHeapString name;
  };
  // Built in place in the heap's memory, so the heap owning the string object is that heap.
  auto* holder = new (heap->Alloc(sizeof(Holder))) Holder();
  holder->name = global;
  EXPECT_NE(holder->name.GetNode(), global.GetNode()) << "another heap: the bytes are copied";
  EXPECT_EQ(GlobalHeap->GetHeapOf(holder->name.GetNode()), heap);
  EXPECT_STREQ(holder->name.ToCStr(), "shared text");
  holder->name.AppendText(" and more");
  EXPECT_EQ(GlobalHeap->GetHeapOf(holder->name.GetNode()), heap) << "the tag stays";

  HeapString onHeap(global, heap);
  EXPECT_EQ(GlobalHeap->GetHeapOf(onHeap.GetNode()), heap);
  // With no heap given, the source's heap is taken, so the node can be shared.
  HeapString sameHeap(holder->name);
  EXPECT_EQ(sameHeap.GetNode(), holder->name.GetNode()) << "the source's heap, so shared";
  // A plain String copy goes to the global heap, so the bytes are copied back there.
  String back(holder->name);
  EXPECT_EQ(GlobalHeap->GetHeapOf(back.GetNode()), GlobalHeap);

  // The holder is destroyed before its memory is freed. The two stack HeapStrings still hold nodes
  // on the heap, so they are cleared before used space is checked and the heap is released.
  holder->~Holder();
  heap->Free(holder);
  onHeap.Clear();
  sameHeap.Clear();
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

TEST_F(StringTest, LengthCountsCharactersAndRemembersSingleByteText) {
  String accented("h\xC3\xA9llo");
  EXPECT_EQ(accented.GetSize(), 6u);
  EXPECT_EQ(accented.GetLength(), 5u);
  EXPECT_FALSE(accented.GetNode()->IsSingleByte());
  String plain("hello");
  // The flag is set only once GetLength has counted, so uncounted plain text reports false.
  EXPECT_FALSE(plain.GetNode()->IsSingleByte());
  EXPECT_EQ(plain.GetLength(), 5u);
  EXPECT_TRUE(plain.GetNode()->IsSingleByte());
  EXPECT_EQ(accented.GetCharAt(1), 0xE9u);
  EXPECT_EQ(plain.GetCharAt(4), uint32_t('o'));
  // Concat keeps the flag only when both parts had already been counted.
  EXPECT_FALSE(plain.Concat(String("!")).GetNode()->IsSingleByte()) << "'!' was never counted";
  String counted("!");
  counted.GetLength();
  EXPECT_TRUE(plain.Concat(counted).GetNode()->IsSingleByte());
}

TEST_F(StringTest, Substring) {
  struct Case {
    const char* text;
    size_t start, end;
    const char* expected;
  };
  // "abc",1,100 limits end to length 3 and gives "bc". For 3,4 the start is not below the length,
  // and for 2,1 it is not below the end, so both give "". In multibyte text the indices count
  // characters, not bytes.
  for (const Case& c : {Case{"abc", 1, 100, "bc"}, Case{"abc", 3, 4, ""}, Case{"abc", 2, 1, ""},
                        Case{"h\xC3\xA9llo", 1, 3, "\xC3\xA9l"}, Case{"\xE2\x82\xAC\xE2\x82\xAC", 1, 2, "\xE2\x82\xAC"}}) {
    EXPECT_STREQ(String(c.text).Substring(c.start, c.end).ToCStr(), c.expected) << c.text;
  }
}

TEST_F(StringTest, CaseMappingKeepsCharactersAboveSixteenBits) {
  EXPECT_STREQ(String("Stra\xC3\x9F" "e \xC3\x89t\xC3\xA9").ToUpper().ToCStr(), "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89");
  EXPECT_STREQ(String("a\xF0\x9F\x98\x80z").ToUpper().ToCStr(), "A\xF0\x9F\x98\x80Z");
  EXPECT_STREQ(String("\xC4\xB0I").ToLower().ToCStr(), "ii");
  // Longer than the 512-byte chunk buffer, in three-byte characters.
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "\xD0\x96";  // U+0416
  std::string expected;
  for (int i = 0; i < 400; ++i) expected += "\xD0\xB6";  // U+0436
  EXPECT_EQ(std::string(String(longText.c_str()).ToLower().ToCStr()), expected);
}

TEST_F(StringTest, AppendsAndAssignments) {
  String s("ab");
  // Size 2 takes "cd" from "cdef". The null text and the size 0 add nothing, so the text goes on
  // from "abcd".
  s.AppendText("cdef", 2);
  s.AppendText(nullptr);
  s.AppendText("x", 0);
  s.AppendChar(0x20AC);
  s.AppendWide(u"\u00E9");
  EXPECT_STREQ(s.ToCStr(), "abcd\xE2\x82\xAC\xC3\xA9");
  s.AppendString(String("!"));
  // ConcatText is const, so s keeps its text and only the result has the '?'.
  EXPECT_STREQ(s.ConcatText("?").ToCStr(), "abcd\xE2\x82\xAC\xC3\xA9!?");
  struct Stars : StringWriter {
    void Write(char* out, size_t size) override { std::memset(out, '*', size); }
  } stars;
  // The writer is handed the new node's four bytes to fill.
  s.AssignWriter(4, stars);
  EXPECT_STREQ(s.ToCStr(), "****");
  s = u"w";
  EXPECT_STREQ(s.ToCStr(), "w");
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(StringTest, RefusedMemoryLeavesAnEmptyString) {
  // Every system allocation is refused while the string is built. It ends empty rather than
  // holding partial text, and the flag is reset before the checks so later allocations succeed.
  sysAlloc.refuseAll = true;
  String s("no room for this text");
  sysAlloc.refuseAll = false;
  EXPECT_TRUE(s.IsEmpty());
}

TEST(StringHash, BernsteinFromTheLastByte) {
  const char* text = "Ab";
  // The bytes are taken from last to first: 5381 times 33, xor 'b', times 33, xor 'A'. The no-case
  // hash folds 'A' to 'a' before mixing it.
  const uint64_t expected = ((5381 * 33) ^ 'b') * 33 ^ 'A';
  EXPECT_EQ(String::BernsteinHash(text, 2), expected);
  const uint64_t folded = ((5381 * 33) ^ 'b') * 33 ^ 'a';
  EXPECT_EQ(String::BernsteinHashNoCase(text, 2), folded);
  EXPECT_EQ(String::BernsteinHashNoCase("AB", 2), String::BernsteinHashNoCase("ab", 2));
}

TEST(StringCompare, NoCase) {
  EXPECT_EQ(String::CompareNoCase("Hello", "hELLO"), 0);
  EXPECT_LT(String::CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(String::CompareNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(String::CompareNoCaseN("HeLLo world", 5, "hello"), 0);
  // The counted text ends while "de" is left in the other text, and -2 is expected. A byte
  // mismatch gives the difference of the bytes.
  EXPECT_EQ(String::CompareNoCaseN("abc", 3, "abcde"), -2);
  EXPECT_EQ(String::CompareNoCaseN("abx", 3, "abc"), 'x' - 'c');
}

TEST_F(StringTest, PathsAndUrls) {
  // Only a dot after the last separator counts, so "dir.d/file" has no extension and "b.tar.gz"
  // gives the last dot.
  EXPECT_STREQ(String("dir.d/file").GetExtension().ToCStr(), "");
  EXPECT_STREQ(String("a/b.tar.gz").GetExtension().ToCStr(), ".gz");
  EXPECT_STREQ(String("name").GetPath().ToCStr(), "");
  EXPECT_STREQ(String("a\\b/c.swf").GetPath().ToCStr(), "a\\b/");
  EXPECT_STREQ(String::GetFileName("/abc"), "abc");
  EXPECT_STREQ(String::GetFileName("plain"), "plain");
  EXPECT_TRUE(String::HasExtension("x/y.z"));
  EXPECT_FALSE(String::HasExtension("x.y/z"));
  String movie("menu/screen.swf");
  movie.StripExtension();
  EXPECT_STREQ(movie.ToCStr(), "menu/screen");
  EXPECT_STREQ(String("http://host/x").GetProtocol().ToCStr(), "http://");
  EXPECT_STREQ(String("no protocol").GetProtocol().ToCStr(), "");
  EXPECT_TRUE(String("https://a").HasProtocol());
  EXPECT_TRUE(String("file://a").HasProtocol());
  // Only the lowercase "http", "https" and "file" prefixes count.
  EXPECT_FALSE(String("ftp://a").HasProtocol());
  EXPECT_FALSE(String("HTTP://a").HasProtocol());
  // Empty and null texts count as absolute, as do a drive letter with a separator, a leading
  // separator, and a protocol. "c:file" and a colon after other characters stay relative.
  for (const char* absolute : {"", "C:\\x", "/usr", "\\share", "http://host/x"}) {
    EXPECT_TRUE(String::HasAbsolutePath(absolute)) << absolute;
  }
  EXPECT_TRUE(String::HasAbsolutePath(nullptr));
  for (const char* relative : {"a/b:/c", "file.swf", "dir/file", "c:file"}) {
    EXPECT_FALSE(String::HasAbsolutePath(relative)) << relative;
  }
}

TEST_F(StringTest, StringBufferGrowsInSteps) {
  StringBuffer buffer;
  EXPECT_STREQ(buffer.ToCStr(), "");
  buffer.AppendText("abc");
  // The first append allocates 512. Reserve(512) goes to 1024, and Clear later keeps that
  // capacity.
  EXPECT_EQ(buffer.GetCapacity(), 512u);
  ASSERT_TRUE(buffer.Reserve(512));
  EXPECT_EQ(buffer.GetCapacity(), 1024u) << "the next multiple above n";
  buffer.AppendWide(u"\u00E9");
  // GetLength counts characters: three ASCII plus one wide character make 4.
  EXPECT_EQ(buffer.GetLength(), 4u);
  buffer.Resize(2);
  EXPECT_STREQ(buffer.ToCStr(), "ab");
  buffer.SetText("new");
  EXPECT_STREQ(buffer.ToCStr(), "new");
  buffer.Clear();
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetCapacity(), 1024u);
  MemoryHeap* heap = GlobalHeap->CreateHeap("buffer", HeapDesc());
  {
    // The inner scope ends the buffer and its text before the heap is released.
    StringBuffer onHeap("text", heap);
    EXPECT_EQ(GlobalHeap->GetHeapOf(onHeap.ToCStr()), heap);
  }
  heap->Release();
}

TEST(StringSpan, Helpers) {
  const char* text = "a,b,c";
  const StringSpan span(text, 5);
  // 3 is the last comma's index. Limit 2 finds the one at 1, a limit past the end acts on the
  // whole span, and a missing character gives -1.
  EXPECT_EQ(span.FindLastChar(','), 3);
  EXPECT_EQ(span.FindLastChar(',', 2), 1);
  EXPECT_EQ(span.FindLastChar(',', 99), 3);
  EXPECT_EQ(span.FindLastChar('x'), -1);
  const StringSpan token = span.GetNextToken(',');
  EXPECT_EQ(token.size, 1u);
  // The token stops at the zero byte as well as at the separator, so its size is 2.
  EXPECT_EQ(StringSpan("ab\0cd", 5).GetNextToken(',').size, 2u);

  const char* padded = "\xE3\x80\x80 x y\t\xE2\x80\x8B";  // U+3000, space, ..., tab, U+200B
  const StringSpan trimmed = StringSpan(padded, std::strlen(padded)).TrimWhitespace();
  EXPECT_EQ(std::string(trimmed.text, trimmed.size), "x y");
  EXPECT_EQ(StringSpan(" \t ", 3).TrimWhitespace().size, 0u);
  const char* nbsp = "\xC2\xA0x";
  EXPECT_EQ(StringSpan(nbsp, 3).TrimWhitespace().size, 3u) << "U+00A0 is not a space";
}

}  // namespace
}  // namespace Calyxa

namespace Calyxa {
namespace {

// A counted value. Each one is made with new and released by the test at the end.
struct Resource : RefCountBase {
  explicit Resource(int v) : value(v) {}
  int value;
};

// The loader's kind of table: string keys in the owner's heap, counted objects as values.
TEST_F(StringTest, StringKeyedTableInItsOwnersHeap) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("loader", HeapDesc());
  using Cache = HashTable<OwnerHeapString, Resource*, StringHashNoCase, std::equal_to<String>, ContainerHeap::Owner>;
  static_assert(sizeof(Cache::Entry) == 32);
  auto* cache = new (heap->Alloc(sizeof(Cache))) Cache();
  std::vector<Resource*> made;
  for (int i = 0; i < 40; ++i) {
    const String key(("movie" + std::to_string(i) + ".swf").c_str());
    made.push_back(new Resource(i));
    // The ForEach check below shows that each stored key's node ends up on the loader heap.
    ASSERT_TRUE(cache->Add(OwnerHeapString(key), made.back()));
  }
  Resource** found = cache->Get(OwnerHeapString("movie17.swf"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ((*found)->value, 17);
  EXPECT_EQ(cache->Get(OwnerHeapString("MOVIE17.SWF")), nullptr) << "keys compare byte for byte";
  cache->ForEach([&](const OwnerHeapString& key, Resource*) { EXPECT_EQ(GlobalHeap->GetHeapOf(key.GetNode()), heap); });
  EXPECT_TRUE(cache->Remove(OwnerHeapString("movie3.swf")));
  EXPECT_EQ(cache->GetSize(), 39u);
  // The table is destroyed, then its memory freed, then the resources released. Zero used space
  // then shows the keys and entries left the heap with the table.
  cache->~Cache();
  heap->Free(cache);
  for (Resource* r : made) r->Release();
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

}  // namespace
}  // namespace Calyxa
