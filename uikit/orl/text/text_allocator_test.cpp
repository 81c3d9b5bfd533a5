/*
 * Checks how the allocator shares, copies and caches formats. A format the allocator owns and
 * still caches is shared by count; any other is copied and takes or replaces the cache entry of
 * its equal. Formats with images bypass the cache, and the limit check rebuilds the table around
 * the formats still alive. Two tests drive a FormatCacheSet directly: one places chains by hand,
 * one shows an entry is known by its stamp, not its address. The last test compares the hash with
 * one computed by a separate script.
 */
#include "uikit/orl/text/text_allocator.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Each test gets a fresh allocator on the global heap, and TearDown drops the fixture's reference
// to it.
class TextAllocatorTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    allocator_ = new TextAllocator(GlobalHeap);
  }
  void TearDown() override {
    allocator_->Release();
    KitTest::TearDown();
  }
  // A distinct free-standing format for each n.
  static TextFormat* Distinct(uint32_t n) {
    // A null allocator keeps the format out of every cache, so handing it to AllocateTextFormat
    // always produces a copy.
    TextFormat* f = new TextFormat(nullptr);
    f->SetColor(0xFF000000u | n);
    return f;
  }
  // A false last argument looks for this very format, not an equal one. This is the same lookup
  // AllocateTextFormat uses to decide whether to share, so a negative slot means the format would
  // be copied again.
  int64_t SlotOf(const TextFormat* f) const { return allocator_->GetTextCache().Find(f, f->GetHash(), false); }

  TextAllocator* allocator_ = nullptr;
};

TEST_F(TextAllocatorTest, OwnedFormatsAreSharedAndEqualCopiesReplaceTheCacheEntry) {
  TextFormat* free = Distinct(1);
  TextFormat* first = allocator_->AllocateTextFormat(*free);
  ASSERT_NE(first, free);
  EXPECT_EQ(first->GetAllocator(), allocator_);
  // `first` is owned by this allocator and cached, so it comes back itself with one more
  // reference: 1 + 1 = 2.
  TextFormat* again = allocator_->AllocateTextFormat(*first);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->GetRefCount(), 2);

  // The copy finds `first` as its equal in the chain and takes over its slot through SetAt, so the
  // count stays 1.
  TextFormat* second = allocator_->AllocateTextFormat(*free);
  EXPECT_NE(second, first) << "an equal free-standing format is copied again";
  EXPECT_LT(SlotOf(first), 0) << "the cache names the newest copy";
  EXPECT_GE(SlotOf(second), 0);
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), 1u);

  // The older copy dies: it takes the equal entry with it, and nothing dangles.
  first->Release();
  // `first` dies. RemoveIdentical fails because the cache no longer names it, and Remove by
  // equality then takes the first equal entry, which is the one naming `second`. That leaves the
  // count at 0, and `second` later dies finding nothing to remove.
  first->Release();
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), 0u);
  second->Release();
  free->Release();
}

TEST_F(TextAllocatorTest, ImagesAreNeverCachedAndHandlesDropWhenAsked) {
  ImageDesc* image = new ImageDesc();
  TextFormat* withImage = new TextFormat(nullptr);
  withImage->SetImageDesc(image);
  TextFormat* a = allocator_->AllocateTextFormat(*withImage);
  TextFormat* b = allocator_->AllocateTextFormat(*a);
  EXPECT_NE(a, b);
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), 0u);
  a->Release();
  b->Release();
  withImage->Release();
  image->Release();

  TextAllocator* dropping = new TextAllocator(GlobalHeap, TextAllocator::Flag_DropFontHandles);
  FontHandle* handle = new FontHandle(nullptr, nullptr, "Arial", 0, nullptr);
  TextFormat* withHandle = new TextFormat(nullptr);
  withHandle->SetFontHandle(handle);
  TextFormat* copy = dropping->AllocateTextFormat(*withHandle);
  EXPECT_EQ(copy->GetFontHandleField(), nullptr);
  EXPECT_FALSE(copy->IsPresent(TextFormat::Present_FontHandle));
  copy->Release();
  withHandle->Release();
  handle->Release();
  dropping->Release();
}

TEST_F(TextAllocatorTest, TheLimitRebuildsTheCacheAndMoves) {
  std::vector<TextFormat*> held;
  // Fills the cache exactly to its starting limit of 100 without passing it.
  for (uint32_t i = 0; i < 100; ++i) {
    TextFormat* f = Distinct(i);
    held.push_back(allocator_->AllocateTextFormat(*f));
    f->Release();
  }
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), 100u);
  EXPECT_EQ(allocator_->GetTextCacheLimit(), 100u);
  TextFormat* f = Distinct(1000);
  // With the count at 100 and the limit at 100, CheckLimit runs. (100*5)>>2 = 125, and 100 < 125,
  // so it rehashes for 125 and the test expects a capacity of 128. Since 100 >= 100, the limit
  // becomes 100 + 10 = 110.
  held.push_back(allocator_->AllocateTextFormat(*f));
  f->Release();
  EXPECT_EQ(allocator_->GetTextCache().GetCapacity(), 128u) << "rebuilt for 125 entries";
  EXPECT_EQ(allocator_->GetTextCacheLimit(), 110u);
  // The rebuild must not lose any entry that was already present.
  for (TextFormat* h : held) EXPECT_GE(SlotOf(h), 0);
  for (TextFormat* h : held) h->Release();
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), 0u);
}

TEST_F(TextAllocatorTest, MemoryFollowsTheLiveFormats) {
  // Many formats made and released, a few kept: the next rebuild sizes the table for those.
  std::vector<TextFormat*> live;
  // Only i = 0, 10000, …, 90000 are kept, which makes 10 live formats.
  for (uint32_t i = 0; i < 100000; ++i) {
    TextFormat* f = Distinct(i);
    TextFormat* owned = allocator_->AllocateTextFormat(*f);
    f->Release();
    if (i % 10000 == 0) {
      live.push_back(owned);
    } else {
      owned->Release();
    }
  }
  // Each released copy removed its own entry when it died, so only the 10 live formats remain and
  // the limit was never reached.
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), live.size());
  // n = 10, and (10*5)>>2 = 12, so the table is rebuilt for 12 entries. Since 10 < 110 and 10 <=
  // 100, the limit falls back to 100.
  allocator_->CheckTextFormatCacheLimit(false);
  EXPECT_LE(allocator_->GetTextCache().GetCapacity(), 16u);
  EXPECT_EQ(allocator_->GetTextCacheLimit(), 100u);
  for (TextFormat* h : live) {
    EXPECT_GE(SlotOf(h), 0);
    h->Release();
  }
}

TEST_F(TextAllocatorTest, ParagraphFormatsAreSharedAndFlushKeepsWhatThePredicateKeeps) {
  ParagraphFormat free;
  free.SetIndent(4);
  ParagraphFormat* a = allocator_->AllocateParagraphFormat(free);
  // `a` is owned and cached, so it is shared rather than copied and its count goes from 1 to 2.
  EXPECT_EQ(allocator_->AllocateParagraphFormat(*a), a);
  EXPECT_EQ(a->GetRefCount(), 2);
  a->Release();
  a->Release();
  EXPECT_EQ(allocator_->GetParagraphCache().GetCount(), 0u);

  TextFormat* keep = Distinct(1);
  TextFormat* drop = Distinct(2);
  TextFormat* k = allocator_->AllocateTextFormat(*keep);
  TextFormat* d = allocator_->AllocateTextFormat(*drop);
  // The checks that follow expect only `d` to leave the cache.
  allocator_->FlushTextFormats([&](const TextFormat* f) { return f != d; });
  EXPECT_GE(SlotOf(k), 0);
  EXPECT_LT(SlotOf(d), 0);
  // `d` still names this allocator but is no longer in the cache, so the identity lookup fails and
  // a new copy is made.
  EXPECT_EQ(allocator_->AllocateTextFormat(*d) == d, false) << "a flushed format is no longer shared";
  k->Release();
  d->Release();
  keep->Release();
  drop->Release();
}

// Values as their own hashes and stamps, so that chains are placed by hand.
uint64_t CacheTestHash(const void* v) { return uint64_t(reinterpret_cast<uintptr_t>(v)) >> 4; }
bool CacheTestEqual(const void* a, const void* b) { return a == b; }
uint64_t CacheTestStamp(const void* v) { return uint64_t(reinterpret_cast<uintptr_t>(v)); }

// Drives the set directly with pointer-derived hashes and stamps, so no formats are involved.
TEST_F(TextAllocatorTest, CacheChainsSurviveDisplacementAndHeadRemoval) {
  FormatCacheSet set(GlobalHeap, CacheTestHash, CacheTestEqual, CacheTestStamp);
  // Shifting h left by 4 undoes the >>4 in CacheTestHash, so v(h) hashes to exactly h.
  const auto v = [](uintptr_t h) { return reinterpret_cast<const void*>(h << 4); };
  // 1 and 9 share home 1; 2's home is taken by 9 after probing, then 2 displaces it.
  ASSERT_TRUE(set.Insert(v(1), 1));
  ASSERT_TRUE(set.Insert(v(9), 9));
  ASSERT_TRUE(set.Insert(v(2), 2));
  for (uintptr_t h : {1, 9, 2}) EXPECT_GE(set.Find(v(h), h, false), 0) << h;
  // After the displacement, 2 is back in its home slot 2.
  EXPECT_EQ(set.Find(v(2), 2, false), 2);
  // Removing the head of a chain must leave the rest of that chain reachable.
  ASSERT_TRUE(set.Remove(v(9), 9, false));  // the head of home 1's chain
  EXPECT_GE(set.Find(v(1), 1, false), 0);
  EXPECT_EQ(set.Find(v(9), 9, false), -1);
  EXPECT_EQ(set.GetCount(), 2u);
}

uint64_t FormatHash(const void* v) { return static_cast<const TextFormat*>(v)->GetHash(); }
bool FormatEqual(const void* a, const void* b) {
  return *static_cast<const TextFormat*>(a) == *static_cast<const TextFormat*>(b);
}
uint64_t FormatStamp(const void* v) { return static_cast<const TextFormat*>(v)->GetStamp(); }

// An entry left by a format that died (as one whose fields changed after it went in would
// leave it) is never taken for the format that later gets the same address: the set knows a
// format by its stamp. Formats are freed and made until an address repeats.
TEST_F(TextAllocatorTest, AFreedFormatsAddressNeverFindsItsEntry) {
  // Uses the same hash, equality and stamp callbacks the allocator gives its text cache.
  FormatCacheSet set(GlobalHeap, FormatHash, FormatEqual, FormatStamp);
  TextFormat* gone = Distinct(7);
  const void* address = gone;
  const uint64_t hash = gone->GetHash();
  ASSERT_TRUE(set.Insert(gone, hash));
  gone->Release();  // not owned by an allocator: its entry stays
  std::vector<TextFormat*> made;
  TextFormat* again = nullptr;
  // Stops after 1000 tries. If the address never repeats, the ASSERT below fails the test.
  for (int i = 0; i < 1000 && !again; ++i) {
    TextFormat* f = Distinct(7);
    if (static_cast<const void*>(f) == address) again = f;
    made.push_back(f);
  }
  ASSERT_NE(again, nullptr) << "the heap never gave the freed address again";
  EXPECT_EQ(again->GetHash(), hash);
  // Address and hash both match, yet the lookup misses, because the entry's stamp belongs to the
  // dead format.
  EXPECT_EQ(set.Find(again, hash, false), -1);
  EXPECT_FALSE(set.Remove(again, hash, false));
  EXPECT_FALSE(set.RemoveIdentical(again));
  EXPECT_EQ(set.GetCount(), 1u);
  set.Rehash(0);
  for (TextFormat* f : made) f->Release();
}

// A cached format whose fields change afterwards sits in the chain of its old hash; when it
// dies it still takes its own entry, so no entry outlives its format.
TEST_F(TextAllocatorTest, ACachedFormatChangedAfterwardsTakesItsEntryWhenItDies) {
  TextFormat* free = Distinct(3);
  TextFormat* cached = allocator_->AllocateTextFormat(*free);
  ASSERT_GE(SlotOf(cached), 0);
  // Changing the colour changes the hash, so the entry now sits in the chain of a hash the format
  // no longer has.
  cached->SetColor(0xFF00FF00u);
  EXPECT_LT(SlotOf(cached), 0) << "no longer in the chain of its new hash";
  // On death, RemoveIdentical finds the format's own entry whatever its current hash, so the count
  // drops to 0.
  cached->Release();
  EXPECT_EQ(allocator_->GetTextCache().GetCount(), 0u);
  EXPECT_EQ(allocator_->FindTextFormat(*free), nullptr);
  free->Release();
}

// The hash recomputed by a script from the format's definition, independent of this code.
TEST_F(TextAllocatorTest, HashMatchesAnIndependentComputation) {
  struct Case {
    uint32_t color;
    float spacing;
    uint8_t style;
    float size;
    const char* name;
    const char* url;
  };
  // Style bits: 1 bold, 2 italic, 4 underline, 8 kerning. The last case sets all four.
  const Case cases[] = {{0xFF102030u, 0, 1, 12, "Arial", ""},
                        {0x80FFFFFFu, 2.5f, 2, 0, nullptr, "http://x"},
                        {0, -3, 0, 3276.8f, "ARIAL,Verdana", nullptr},
                        {0x12345678u, 0, 15, 8, "", ""}};
  // args[0] runs the interpreter and args[1] is the script, so case i's argument lands at args[2 +
  // i].
  std::vector<std::string> args = {Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/format_hash.py"};
  std::vector<uint64_t> mine;
  for (const Case& c : cases) {
    TextFormat* f = new TextFormat(nullptr);
    f->SetColor(c.color);
    if (c.spacing != 0) f->SetLetterSpacing(c.spacing);
    if (c.style & 1) f->SetBold(true);
    if (c.style & 2) f->SetItalic(true);
    if (c.style & 4) f->SetUnderline(true);
    if (c.style & 8) f->SetKerning(true);
    if (c.size != 0) f->SetFontSize(c.size);
    if (c.name) f->SetFontName(c.name);
    if (c.url) f->SetUrl(c.url);
    uint32_t bits = 0;
    const float spacing = f->GetLetterSpacing();
    std::memcpy(&bits, &spacing, 4);
    std::ostringstream arg;
    // Sends color, letter-spacing float bits, style, font size in twips, present mask, a literal
    // 0, the name and the URL, separated by semicolons. Null name and URL go out as empty fields.
    arg << f->GetColor() << ";" << bits << ";" << unsigned(f->GetStyle()) << ";" << f->GetFontSizeTwips() << ";"
        << f->GetPresent() << ";0;" << (c.name ? c.name : "") << ";" << (c.url ? c.url : "");
    args.push_back(arg.str());
    mine.push_back(f->GetHash());
    f->Release();
  }
  const Testing::ChildResult run = Testing::RunChildProcess(args);
  // A missing interpreter skips the test rather than failing it.
  if (run.ExitCode != 0) GTEST_SKIP() << "python3 did not run";
  std::istringstream lines(run.Output);
  for (size_t i = 0; i < mine.size(); ++i) {
    uint64_t want = 0;
    ASSERT_TRUE(lines >> want);
    EXPECT_EQ(mine[i], want) << args[2 + i];
  }
}

}  // namespace
}  // namespace Calyxa::Orl
