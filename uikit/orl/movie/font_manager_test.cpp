/*
 * Exercises FontManager's search order, its cache and its readable trace against a fixture movie
 * holding two DefineFont3 tags: "Arial" with two box glyphs and a bold "Hollow" with none. Fakes
 * stand in for the font library, the font provider and the movie's registered fonts. Install puts
 * the fakes into the FontStateBag the manager reads, and Logged runs one search with a
 * FontSearchLog and returns the trace. Tests that check the cache call FindFont without a log, and
 * every test releases each handle it gets before TearDown releases the manager, the fakes and the
 * states.
 */
#include "uikit/orl/movie/font_manager.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_lib.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/font/font_test_support.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/render/text/font_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;
using Testing::SwfFont2;

SwfBytes BoxGlyph() {
  Testing::SwfGlyphRecords g(75);
  g.Rect(0, -14000, 12000, 0);
  return g.Finish();
}

// A DefineFont3 font with a few box glyphs (none when `glyphs` is false).
SwfBytes FontTag(uint16_t id, const char* name, bool bold, bool glyphs = true) {
  // With glyphs, codes 'A' and 'B' map to two identical box glyphs of advance 13000; without them
  // the tag carries only a name and a style, which the manager reports as a reference font needing
  // FontLib, Map or Provider.
  SwfFont2 f;
  f.Id = id;
  f.Name = name;
  f.Bold = bold;
  if (glyphs) {
    f.Codes = {'A', 'B'};
    f.Glyphs = {BoxGlyph(), BoxGlyph()};
    f.Advances = {13000, 13000};
  }
  return f.Tag();
}

// The host's states, as tests install them.
class FakeFontLib : public FontLib {
 public:
  // Answers only "LibFont", in any letter case, and only for requests without the device bit 0x10.
  // The new font keeps the request's italic and bold bits (flags & 3), so it serves any of those
  // styles. Calls counts every lookup, failed ones included, so tests can see how often the
  // manager reaches the library.
  bool FindFont(FindResult* out, const char* name, uint32_t flags, MovieDefImpl*, StateBag*, ResourceLib*) override {
    out->Clear();
    ++Calls;
    if (String::CompareNoCase(name, "LibFont") != 0 || (flags & 0x10)) return false;
    Font* font = new FontData("LibFont", flags & 3);
    out->Resource = new FontResource(font, static_cast<ResourceBinding*>(nullptr));
    font->Release();
    return true;
  }
  int Calls = 0;
};

class FakeProvider : public FontProvider {
 public:
  // Creates a font only for "SystemFont" (case ignored), with the request's italic and bold bits;
  // unlike the library it does not refuse device requests.
  Font* CreateFont(const char* name, uint32_t flags) override {
    ++Calls;
    if (String::CompareNoCase(name, "SystemFont") != 0) return nullptr;
    return new FontData("SystemFont", flags & 3);
  }
  int Calls = 0;
};

// The movie's registered fonts: one, when a test sets it.
class FakeRegistered : public RegisteredFontSource {
 public:
  // Matches the single Resource only when its bold and italic bits equal the request's, and its
  // device bit too when the request has one. The mask adds 0x10 only for device requests: request
  // 0x12 gives mask 0x13, so the font's flags must be exactly 0x12 in those bits, while a plain
  // font misses a request of 0x2. The source is always null, and a match is returned with an added
  // reference, as the interface requires.
  FontResource* FindRegisteredFont(const char* name, uint32_t flags, MovieDefImpl** source) override {
    *source = nullptr;
    if (!Resource) return nullptr;
    Font* font = Resource->GetFont();
    const uint32_t mask = 3 | (flags & 0x10);
    if ((font->GetFontFlags() & mask) != (flags & 0x13) || !font->HasName(name)) return nullptr;
    Resource->AddRef();
    return Resource;
  }
  FontResource* Resource = nullptr;
};

class FontManagerTest : public Testing::FontLoaderTest {
 protected:
  // The fixture movie is loaded first so that def_ already holds both tags when the manager is
  // built over it. No states are installed yet, so library, map and provider start out absent, and
  // with a null fallback the bag answers no other state type. The null ResourceLib means provider
  // fonts are not shared.
  void SetUp() override {
    FontLoaderTest::SetUp();
    LoadTags({FontTag(1, "Arial", false), FontTag(2, "Hollow", true, false)});
    states_ = new FontStateBag(nullptr);
    manager_ = new FontManager(&registered_, def_, states_, nullptr);
  }
  // The manager goes before the states it reads, since they must outlive it.
  void TearDown() override {
    manager_->Release();
    if (lib_) lib_->Release();
    if (provider_) provider_->Release();
    if (map_) map_->Release();
    states_->Release();
    if (registered_.Resource) registered_.Resource->Release();
    FontLoaderTest::TearDown();
  }
  // Each fake is created once and kept across calls; a false argument only takes that state out of
  // the bag, so TearDown still releases the object.
  void Install(bool lib, bool provider, bool map) {
    if (lib && !lib_) lib_ = new FakeFontLib();
    if (provider && !provider_) provider_ = new FakeProvider();
    if (map && !map_) map_ = new Render::FontMap();
    states_->SetFontStates(lib ? lib_ : nullptr, map ? map_ : nullptr, provider ? provider_ : nullptr, nullptr);
  }
  // The search with a log; the handle is dropped.
  std::string Logged(const char* name, uint32_t flags, bool list = false, FontHandle** out = nullptr) {
    FontSearchLog log;
    FontHandle* h = manager_->FindFont(name, flags, list, &log);
    if (out) {
      *out = h;
    } else if (h) {
      h->Release();
    }
    return log.GetText().ToCStr();
  }

  FakeRegistered registered_;
  FontStateBag* states_ = nullptr;
  FontManager* manager_ = nullptr;
  FakeFontLib* lib_ = nullptr;
  FakeProvider* provider_ = nullptr;
  Render::FontMap* map_ = nullptr;
};

// Arial exists only plain, so a bold request misses in every movie-side step. The manager then
// searches again without the bold bit, one level deeper (three more blanks), and makes a faux bold
// over the plain font. The "Registered fonts" line has no blank before its style text, exactly as
// the manager formats it.
TEST_F(FontManagerTest, FauxBoldOverThePlainFont) {
  FontHandle* h = nullptr;
  const std::string log = Logged("Arial", 0x2, false, &h);
  EXPECT_EQ(log,
            "Searching for font: \"Arial\" [Bold]\n"
            "   Movie resource: \"Arial\" [Bold] not found.\n"
            "   Imports       : \"Arial\" [Bold] not found.\n"
            "   Exported      : \"Arial\" [Bold] not found.\n"
            "   Registered fonts: \"Arial\"[Bold] not found.\n"
            "   Searching for font: \"Arial\" \n"
            "      Movie resource: \"Arial\"  found.\n"
            "   Font \"Arial\" [Bold] will be generated from \"Arial\"\n");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetFlags(), 0x2u) << "the faux bold bit";
  EXPECT_STREQ(h->GetFont()->GetName(), "Arial");
  // A handle without a manager is not in the cache and has nothing to remove itself from.
  EXPECT_EQ(h->GetManager(), nullptr) << "a logged search caches nothing";
  EXPECT_EQ(manager_->GetCacheSize(), 0u);
  h->Release();

  // The same search without a log is cached, and the handle knows its manager so that it can leave
  // the cache when it dies.
  FontHandle* cached = manager_->FindFont("Arial", 0x2);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->GetManager(), manager_);
  EXPECT_EQ(manager_->GetCacheSize(), 1u);
  // The cache compares names without case, so "ARIAL" returns the cached handle with one more
  // reference.
  FontHandle* again = manager_->FindFont("ARIAL", 0x2);
  EXPECT_EQ(again, cached) << "the cache answers in any case";
  again->Release();
  cached->Release();
  EXPECT_EQ(manager_->GetCacheSize(), 0u) << "a dying handle leaves the cache";
}

// Hollow is found as a reference font, but with no library or provider installed it cannot be
// served. The plain retry misses because the only Hollow tag is bold, so the whole search fails.
TEST_F(FontManagerTest, FontsThatCannotServeTheirStyle) {
  // A movie font tag without glyphs is a reference for the library, map or provider.
  EXPECT_EQ(Logged("Hollow", 0x2),
            "Searching for font: \"Hollow\" [Bold]\n"
            "   Movie resource: \"Hollow\" [Bold] ref found, requires FontLib/Map/Provider.\n"
            "   FontLib not installed.\n"
            "   FontProvider not installed.\n"
            "   Searching for font: \"Hollow\" \n"
            "      Movie resource: \"Hollow\"  not found.\n"
            "      Imports       : \"Hollow\"  not found.\n"
            "      Exported      : \"Hollow\"  not found.\n"
            "      Registered fonts: \"Hollow\" not found.\n"
            "Font not found.\n");

  // A registered bold font without glyphs: an empty font stands in for it.
  Font* font = new FontData("Outline", 0x2);
  // A registered bold font without glyphs. The first level prints no registered-fonts line, since
  // the font is found there but cannot serve the request. The plain retry misses because the font
  // itself is bold, so an empty font with flags 0 is made over that same font.
  registered_.Resource = new FontResource(font, static_cast<ResourceBinding*>(nullptr));
  font->Release();
  FontHandle* h = nullptr;
  EXPECT_EQ(Logged("Outline", 0x2, false, &h),
            "Searching for font: \"Outline\" [Bold]\n"
            "   Movie resource: \"Outline\" [Bold] not found.\n"
            "   Imports       : \"Outline\" [Bold] not found.\n"
            "   Exported      : \"Outline\" [Bold] not found.\n"
            "   Searching for font: \"Outline\" \n"
            "      Movie resource: \"Outline\"  not found.\n"
            "      Imports       : \"Outline\"  not found.\n"
            "      Exported      : \"Outline\"  not found.\n"
            "      Registered fonts: \"Outline\" not found.\n"
            "Empty font: \"Outline\" is created\n");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetFlags(), 0u);
  EXPECT_EQ(h->GetFont(), registered_.Resource->GetFont());
  h->Release();
}

TEST_F(FontManagerTest, DeviceRequestsRetryWithoutLibraryOrProvider) {
  // Library and provider are installed without a map. The library refuses the device request and
  // the provider knows no "Nowhere"; the library is then asked once more without the device bit.
  // The second pass without the bit covers only the movie-side steps, which is why the library
  // counts 2 calls and the provider 1.
  Install(true, true, false);
  EXPECT_EQ(Logged("Nowhere", 0x10),
            "Searching for font: \"Nowhere\" [Device]\n"
            "   Movie resource: \"Nowhere\" [Device] not found.\n"
            "   Imports       : \"Nowhere\" [Device] not found.\n"
            "   Exported      : \"Nowhere\" [Device] not found.\n"
            "   Registered fonts: \"Nowhere\"[Device] not found.\n"
            "   Searching FontLib: \"Nowhere\" [Device] not found.\n"
            "   Searching FontProvider: \"Nowhere\" [Device] not found.\n"
            "   Searching FontLib without [Device] flag: \"Nowhere\"  not found.\n"
            "   Searching again without [Device] flag:\n"
            "      Movie resource: \"Nowhere\"  not found.\n"
            "      Imports       : \"Nowhere\"  not found.\n"
            "      Exported      : \"Nowhere\"  not found.\n"
            "      Registered fonts: \"Nowhere\" not found.\n"
            "Font not found.\n");
  EXPECT_EQ(lib_->Calls, 2) << "once with and once without the device bit, on the first pass only";
  EXPECT_EQ(provider_->Calls, 1);
}

TEST_F(FontManagerTest, LibraryProviderAndMap) {
  Install(true, true, true);
  // Maps "Sans" to "SystemFont" with scale 1.5; the 16 is passed to MapFont as given. The library
  // misses SystemFont and the provider creates it, so the handle keeps the requested name and the
  // map's scale over the provider's font.
  map_->MapFont("Sans", "SystemFont", 1.5f, 16);
  FontHandle* h = nullptr;
  EXPECT_EQ(Logged("Sans", 0, false, &h),
            "Searching for font: \"Sans\" \n"
            "   Movie resource: \"Sans\"  not found.\n"
            "   Imports       : \"Sans\"  not found.\n"
            "   Exported      : \"Sans\"  not found.\n"
            "   Registered fonts: \"Sans\" not found.\n"
            "   Applying FontMap: \"Sans\"  mapped to \"SystemFont\"\n"
            "   Searching FontLib: \"SystemFont\"  not found.\n"
            "   Searching FontProvider: \"SystemFont\"  found.\n");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetScale(), 1.5f);
  EXPECT_STREQ(h->GetName(), "Sans");
  EXPECT_STREQ(h->GetFont()->GetName(), "SystemFont");
  h->Release();

  // The lower-case name reaches the library, which ignores case. The second request is answered
  // from the cache, so it returns the same handle, and releasing both handles calls the library no
  // more.
  FontHandle* lib = manager_->FindFont("libfont", 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->GetFont()->GetName(), "LibFont");
  FontHandle* again = manager_->FindFont("LIBFONT", 0);
  EXPECT_EQ(again, lib);
  const int calls = lib_->Calls;
  again->Release();
  lib->Release();
  EXPECT_EQ(lib_->Calls, calls);
}

TEST_F(FontManagerTest, NameListsSkipOverlongPiecesAndLogsCutLongLines) {
  // In a name list the 200-character piece is skipped without a trace line, "Missing" is searched
  // and fails, and "Arial" ends the list with a match.
  const std::string longPiece(200, 'x');
  FontHandle* h = nullptr;
  const std::string log = Logged((longPiece + ",Missing,Arial").c_str(), 0, true, &h);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->GetFont()->GetName(), "Arial");
  EXPECT_EQ(log.find(longPiece), std::string::npos) << "the overlong piece is not searched";
  EXPECT_NE(log.find("Searching for font: \"Missing\""), std::string::npos);
  h->Release();

  // For a 3000-character name, formatted lines are cut at 1023 characters while the heading line
  // keeps the whole name.
  const std::string huge(3000, 'n');
  const std::string hugeLog = Logged(huge.c_str(), 0);
  // The formatted lines stop at the line buffer; the others carry the whole name.
  size_t longest = 0;
  for (size_t at = 0, next; at < hugeLog.size(); at = next + 1) {
    next = hugeLog.find('\n', at);
    const std::string line = hugeLog.substr(at, next - at);
    // Only the "Movie resource" lines are measured, because they come from the cut template.
    if (line.find("Movie resource") != std::string::npos) longest = std::max(longest, line.size());
  }
  // The extra 3 is the one level of indentation in front of the cut text.
  EXPECT_LE(longest, 1023u + 3);
  EXPECT_NE(hugeLog.find("Searching for font: \"" + huge + "\""), std::string::npos);
}

TEST_F(FontManagerTest, ForcedEmptyAndMovieUnload) {
  // A handle without a manager set as the forced font; a request for the same name in lower case
  // returns exactly this handle, with a reference added for the caller.
  FontHandle* forced = new FontHandle(nullptr, nullptr, "$IMECandidateListFont", 0, nullptr);
  manager_->SetForcedFont(forced);
  FontHandle* h = manager_->FindFont("$imecandidatelistfont", 0);
  EXPECT_EQ(h, forced);
  h->Release();
  forced->Release();

  // The empty font comes without a manager, so releasing it leaves the cache untouched.
  FontHandle* empty = manager_->GetEmptyFont();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetManager(), nullptr);
  empty->Release();
  EXPECT_EQ(manager_->GetCacheSize(), 0u) << "the empty font is never cached";

  // Handles outlive their manager's cache and the manager itself.
  FontHandle* arial = manager_->FindFont("Arial", 0);
  // Plain and bold Arial are two cache entries.
  FontHandle* bold = manager_->FindFont("Arial", 2);
  EXPECT_EQ(manager_->GetCacheSize(), 2u);
  // Null selects the entries without a source definition, which covers both Arial handles. They
  // leave the cache with their manager cleared but stay usable.
  manager_->RemoveFontsOfMovie(nullptr);  // movie fonts of the definition itself carry no source
  EXPECT_EQ(manager_->GetCacheSize(), 0u);
  EXPECT_EQ(arial->GetManager(), nullptr);
  // The detached handles outlive their manager; a fresh manager is built for TearDown, and
  // releasing the handles afterwards no longer reaches the released one.
  manager_->Release();
  manager_ = new FontManager(&registered_, def_, states_, nullptr);
  arial->Release();
  bold->Release();
}

// A second, real font source: DejaVu Sans as haxe embeds it (DefineFont3 in a compressed movie).
TEST_F(FontManagerTest, FindsTheFontOfAHaxeMovie) {
#ifndef VISTREL_HAXE_FONT_MOVIE
  // Runs only when VISTREL_HAXE_FONT_MOVIE names a movie file at build time.
  GTEST_SKIP() << "haxe or DejaVu Sans is not installed";
#else
  std::ifstream in(VISTREL_HAXE_FONT_MOVIE, std::ios::binary);
  ASSERT_TRUE(in) << VISTREL_HAXE_FONT_MOVIE;
  const SwfBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Loading waits for completion, so the font tags are defined before the search.
  MovieDefImpl* def = FromBytes(bytes, LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr) << Messages();
  FontManager* manager = new FontManager(&registered_, def, states_, nullptr);
  FontSearchLog log;
  // A bold request in lower case: the plain embedded face is found by name and turned into a faux
  // bold.
  FontHandle* h = manager->FindFont("dejavu sans", 0x2, false, &log);
  ASSERT_NE(h, nullptr) << log.GetText().ToCStr();
  EXPECT_STREQ(h->GetFont()->GetName(), "DejaVu Sans");
  EXPECT_EQ(h->GetFlags(), 0x2u) << "bold made over the embedded plain face";
  EXPECT_TRUE(h->GetFont()->HasGlyphs());
  EXPECT_NE(h->GetFont()->GetGlyphIndex('Q'), 0xFFFF);
  EXPECT_NE(std::string(log.GetText().ToCStr()).find("Movie resource: \"dejavu sans\"  found."), std::string::npos)
      << log.GetText().ToCStr();
  h->Release();
  // Handle, manager and then definition are released in that order, since the manager needs its
  // definition alive.
  manager->Release();
  def->Release();
#endif
}

}  // namespace
}  // namespace Calyxa::Orl
