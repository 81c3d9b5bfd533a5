// Binding and imports between writer-made movies in one folder: items bound by name, fonts found
// by name and style, the font library's placeholders, recursion, self-imports, script-version
// mismatches, the own format's ".orl" files, movie instances and the walks over a binding.

#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_lib.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/import_tag.h"
#include "uikit/orl/import_visitor.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/tag_loader_table.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_movie_dump.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBitWriter;
using Testing::SwfBytes;
using Testing::SwfTag;

// DefineFont2's type, read by the tests' own loader while they run (the real reader comes back
// after each test).
constexpr uint32_t kTestFontTag = 48;

// The tests' font tag: id, style flags (1 italic, 2 bold), name, glyph count.
SwfBytes TestFontTag(uint16_t id, uint8_t flags, const std::string& name, uint8_t glyphs) {
  // Fields are written in exactly the order BindTestFontLoader reads them: U16 id, U8 flags,
  // string name, U8 glyph count. A change on one side needs the same change on the other.
  SwfBitWriter w;
  w.U16(id);
  w.U8(flags);
  w.String(name);
  w.U8(glyphs);
  return SwfTag(kTestFontTag, w.Data());
}

// Reads the test font tag and builds a FontData on the load data's heap. Its `glyphs` glyphs take
// the codes 'A', 'B', … in order and all share one glyph shape, and the font is registered as a
// resource under the tag's id. A glyph count of 0 gives a font with no glyphs, which later tests
// use for fonts whose glyphs must come from elsewhere.
void BindTestFontLoader(MovieLoadTask* task, const TagInfo&) {
  Stream& stream = task->GetStream();
  const uint32_t id = stream.ReadU16();
  const uint32_t flags = stream.ReadU8();
  String name;
  stream.ReadString(&name);
  const uint32_t glyphs = stream.ReadU8();
  auto* font = new (task->GetLoadData()->GetHeap()) FontData(name.ToCStr(), flags);
  auto* glyph = new GlyphShapeData;
  for (uint32_t i = 0; i < glyphs; ++i) font->AddGlyph(uint16_t('A' + i), glyph);
  // Released once, after every code has been added with the same shape.
  glyph->Release();
  ResourceHandle handle;
  task->AddFontResource(&handle, id, font);
  // The local font reference is dropped only after AddFontResource has been given the font.
  font->Release();
}

// Builds a one-frame movie in this order: an optional exporter info tag, FileAttributes, the
// caller's tags, ShowFrame, End. The caller's tags are moved out of the by-value vector. The
// default attributes 0x08 are what every importer here uses, and a library written with 0 makes
// the script-version mismatch.
Testing::SwfMovie BindMovie(std::vector<SwfBytes> tags, uint32_t attributes = 0x08, const char* magic = "FWS") {
  Testing::SwfMovie movie;
  movie.Magic = magic;
  movie.FrameCount = 1;
  // Magics starting with 'O' (the own "ORL" format) or with 'Z' second get the exporter info tag,
  // placed before FileAttributes.
  if (magic[0] == 'O' || magic[1] == 'Z') {
    movie.Tags.push_back(Testing::SwfExporterInfoTag(0x10A, 0, 11, "", "movie.swf"));
  }
  movie.Tags.push_back(Testing::SwfFileAttributesTag(attributes));
  for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
  movie.Tags.push_back(Testing::SwfShowFrameTag());
  movie.Tags.push_back(Testing::SwfEndTag());
  return movie;
}

class MovieBindTest : public Testing::LoaderTestBase {
 protected:
  // Base setup runs first, then the current reader for the font tag type is saved and the test
  // reader is installed. TearDown puts the saved reader back before the base teardown, so no test
  // leaves its reader behind.
  void SetUp() override {
    LoaderTestBase::SetUp();
    fontLoader_ = GetTagLoader(kTestFontTag);
    RegisterTagLoader(kTestFontTag, BindTestFontLoader);
  }
  void TearDown() override {
    RegisterTagLoader(kTestFontTag, fontLoader_);
    LoaderTestBase::TearDown();
  }
  TagLoaderFunc fontLoader_ = nullptr;
  // With the default flag the call waits for the load and binding to end, so the result is either
  // a bound definition or nullptr. Passing 0 hands the definition back without waiting.
  MovieDefImpl* Load(const std::string& path, uint32_t flags = LoaderImpl::Load_WaitCompletion) {
    return loader_->CreateMovie(path.c_str(), flags);
  }
  // A library movie: a shape, a font and a sprite, exported.
  std::string WriteLibrary(const char* name, uint32_t attributes = 0x08, const char* magic = "FWS",
                           const char* shapeExport = "Star") {
    // Ids: 1 is a square shape, 2 is the font "Arial" with three glyphs, and 3 is a sprite. They
    // are exported as shapeExport, "Arial" and "Clip". The returned string is the path Write gave
    // the file.
    return Write(name, BindMovie({Testing::SwfSquareShapeTag(1, 0, 0, 100), TestFontTag(2, 0, "Arial", 3),
                                  Testing::SwfDefineSpriteTag(3, 1, {Testing::SwfShowFrameTag(), Testing::SwfEndTag()}),
                                  Testing::SwfExportAssetsTag({{1, shapeExport}, {2, "Arial"}, {3, "Clip"}})},
                                 attributes, magic)
                           .Bytes());
  }
};

TEST_F(MovieBindTest, ImportsBindCharactersAndFontsByName) {
  const std::string lib = WriteLibrary("lib.swf");
  // Id 12 asks for a name lib.swf does not export, and the second import tag names the same URL
  // again.
  const std::string main = Write(
      "main.swf", BindMovie({Testing::SwfImportAssetsTag("lib.swf", {{10, "Star"}, {11, "Arial"}, {12, "Nothing"}}),
                             Testing::SwfImportAssetsTag("lib.swf", {{13, "Clip"}}, true)})
                      .Bytes());
  MovieDefImpl* def = Load(main);
  ASSERT_NE(def, nullptr) << Messages();
  // A missing export is only logged: the load still succeeds and the message names both the
  // resource and the movie.
  EXPECT_EQ(Messages(), "Import failed - resource 'Nothing' is not exported from movie 'lib.swf'|");
  std::string dump = Testing::DumpMovieDef(def);
  // One frame is loaded and bound, and frame 0 holds two init tags, one for each import tag.
  EXPECT_NE(dump.find("frames 1 loaded 1 state 2 bound 1 bind 0x302\nframe 0 tags 0 init 2\n"), std::string::npos)
      << dump;
  // Imported ids 10 to 13 (0x0000A to 0x0000D) take binding slots 0 to 3 in tag order. This
  // includes id 12, whose export is missing, and id 13 from the second tag.
  EXPECT_NE(dump.find("resource 0x0000A binding 0\nresource 0x0000B binding 1\nresource 0x0000C binding 2\n"
                      "resource 0x0000D binding 3\n"),
            std::string::npos)
      << dump;
  // Loading lib.swf again must give the definition the import bound, which the Owner check below
  // needs.
  MovieDefImpl* library = Load(lib);
  ASSERT_NE(library, nullptr);
  {
    CharacterLookup star;
    ASSERT_TRUE(def->LookupCharacter(10, &star));
    EXPECT_EQ(star.Def->GetCharacterKind(), uint32_t(CharacterKind_Shape));
    EXPECT_EQ(star.Owner, library) << "an imported character belongs to the movie it comes from";
    CharacterLookup missing;
    EXPECT_FALSE(def->LookupCharacter(12, &missing));
    FontSearchInfo info;
    // The lookup ignores case ("ARIAL" finds "Arial") and reports in `info` how and where the font
    // was found. The returned reference is the caller's to release.
    FontResource* arial = def->GetFontResource("ARIAL", 0, &info);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(info.Result, FontSearchInfo::FoundInImport);
    EXPECT_STREQ(info.FoundURL.ToCStr(), "lib.swf");
    EXPECT_EQ(info.SearchedURLs.GetSize(), 1u);
    EXPECT_STREQ(arial->GetFont()->GetName(), "Arial");
    arial->Release();
    EXPECT_EQ(def->GetFontResource("Arial", Font::Flag_Bold, &info), nullptr) << "the style must match";
    EXPECT_EQ(info.Result, FontSearchInfo::NotFound);
  }
  // The import tags name their imports by sequence number; a URL imported twice is visited once.
  FrameTagList init;
  // The import tags sit among frame 0's init actions, and the second one (index 1) is the second
  // import tag.
  ASSERT_TRUE(def->GetDataDef()->GetInitActions(0, &init));
  ASSERT_EQ(init.Count, 2u);
  ASSERT_TRUE(init.Tags[1]->IsImportTag());
  // The returned definition carries a reference, released right after the comparison.
  MovieDefImpl* second = static_cast<ImportTag*>(init.Tags[1])->GetImportedDefAddRef(def);
  EXPECT_EQ(second, library);
  if (second) second->Release();
  // Records each visited URL, adding " null" when no imported definition came with it.
  struct Visitor : ImportedMovieVisitor {
    void Visit(MovieDefImpl*, MovieDefImpl* imported, const char* url) override {
      visits.push_back(std::string(url) + (imported ? "" : " null"));
    }
    std::vector<std::string> visits;
  } visitor;
  def->VisitImportedMovies(&visitor);
  EXPECT_EQ(visitor.visits, std::vector<std::string>{"lib.swf"});
  EXPECT_TRUE(def->ImportsFrom(library));
  library->Release();
  def->Release();
}

TEST_F(MovieBindTest, FontSearchResults) {
  // Installing a font library makes an import from a file named like the font library resolve
  // through it, without opening that file. The opener count at the end checks this.
  auto* fontLib = new FontLib;
  loader_->SetState(State_FontLib, fontLib);
  fontLib->Release();
  WriteLibrary("lib.swf");
  // Own fonts: one with glyphs, one without (its glyphs are to come from elsewhere); an import
  // from the font library's file; an exported font.
  const std::string main =
      Write("main.swf", BindMovie({TestFontTag(1, Font::Flag_Bold, "Verdana", 2), TestFontTag(2, 0, "Empty", 0),
                                   TestFontTag(3, 0, "Courier", 1),
                                   Testing::SwfImportAssetsTag("fonts/OrlFontLib.SWF", {{4, "Lib Font"}}),
                                   Testing::SwfImportAssetsTag("lib.swf", {{5, "Arial"}}),
                                   Testing::SwfExportAssetsTag({{3, "Exported"}})})
                            .Bytes());
  MovieDefImpl* def = Load(main);
  ASSERT_NE(def, nullptr) << Messages();
  // Each case gives the name asked for, the style flags, the expected search result and the
  // expected found URL. Own fonts match "verdana" only with the bold flag they were written with.
  const struct {
    const char* name;
    uint32_t flags;
    int32_t result;
    const char* url;
  } cases[] = {
      {"verdana", Font::Flag_Bold, FontSearchInfo::Found, ""},
      {"Verdana", 0, FontSearchInfo::NotFound, ""},
      {"Empty", 0, FontSearchInfo::FoundPlaceholder, ""},
      {"Lib Font", 0, FontSearchInfo::FoundInFontLib, "fonts/OrlFontLib.SWF"},
      {"Arial", 0, FontSearchInfo::FoundInImport, "lib.swf"},
      {"Exported", 0, FontSearchInfo::FoundExported, ""},
      {"Nowhere", 0, FontSearchInfo::NotFound, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FontSearchInfo info;
    FontResource* found = def->GetFontResource(c.name, c.flags, &info);
    EXPECT_EQ(info.Result, c.result);
    // Every result except NotFound comes with a font, placeholders included.
    EXPECT_EQ(found != nullptr, c.result != FontSearchInfo::NotFound);
    EXPECT_STREQ(info.FoundURL.ToCStr(), c.url);
    if (found) found->Release();
  }
  EXPECT_EQ(opener_->opens, 2) << "main and lib; the font library's file is not opened";
  def->Release();
}

TEST_F(MovieBindTest, FontLibraryImportsBecomePlaceholders) {
  const std::string main = Write(
      "main.swf", BindMovie({Testing::SwfImportAssetsTag("anything.swf", {{1, "$IMECandidateListFont"}}),
                             Testing::SwfImportAssetsTag("dir/OrlFontLib.SWF", {{2, "Lib Font"}}),
                             Testing::SwfImportAssetsTag("dir/xorlfontlib.swf", {{3, "Other"}})})
                      .Bytes());
  // Without a font library only the candidate-list font is a placeholder; the other two are
  // ordinary imports of files that are not there.
  EXPECT_EQ(Load(main), nullptr);
  EXPECT_EQ(opener_->opens, 2);
  auto* fontLib = new FontLib;
  loader_->SetState(State_FontLib, fontLib);
  fontLib->Release();
  // With this state, imports from "dir/xorlfontlib.swf" are also treated as the font library, so
  // all three imports become placeholders.
  auto* name = new FontLibFileNameState("dir/xorlfontlib.swf");
  loader_->SetState(State_FontLibFileName, name);
  name->Release();
  // Clears the earlier failure's messages so that Messages() after this load shows only this load.
  log_->messages.clear();
  MovieDefImpl* def = Load(main);
  ASSERT_NE(def, nullptr) << Messages();
  // The count adds up across both loads: the earlier 2 plus main once more.
  EXPECT_EQ(opener_->opens, 3) << "only main was opened again";
  // Every placeholder is a font resource flagged NotResolved and has no glyphs.
  for (uint32_t id : {1u, 2u, 3u}) {
    CharacterLookup item;
    ASSERT_TRUE(def->LookupCharacter(id, &item)) << id;
    Font* font = GetFontOfResource(item.Entry.GetResource());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontFlags() & Font::Flag_NotResolved, uint32_t(Font::Flag_NotResolved));
    EXPECT_FALSE(font->HasGlyphs());
  }
  EXPECT_STREQ(GetFontOfResource(def->GetFontResource("Lib Font", 0, nullptr))->GetName(), "Lib Font");
  def->GetFontResource("Lib Font", 0, nullptr)->Release();
  def->GetFontResource("Lib Font", 0, nullptr)->Release();
  def->Release();
}

TEST_F(MovieBindTest, RecursionSelfImportAndScriptVersions) {
  const std::string a = Write("a.swf", BindMovie({Testing::SwfImportAssetsTag("b.swf", {{1, "B"}})}).Bytes());
  const std::string b = Write("b.swf", BindMovie({Testing::SwfSquareShapeTag(5, 0, 0, 10),
                                                  Testing::SwfExportAssetsTag({{5, "B"}}),
                                                  Testing::SwfImportAssetsTag("a.swf", {{1, "A"}})})
                                           .Bytes());
  // a imports b and b imports a, so the load fails. The message lists the stack as the full paths
  // a, b, a.
  EXPECT_EQ(Load(a), nullptr);
  EXPECT_EQ(Messages(), "Recursive import detected. Import stack:\n" + a + "\n" + b + "\n" + a + "|");

  log_->messages.clear();
  // A movie that imports its own export binds id 7 to its own shape id 1 instead of failing. Only
  // a message is logged.
  const std::string self = Write("self.swf", BindMovie({Testing::SwfSquareShapeTag(1, 0, 0, 10),
                                                        Testing::SwfExportAssetsTag({{1, "Me"}}),
                                                        Testing::SwfImportAssetsTag("self.swf", {{7, "Me"}})})
                                                 .Bytes());
  MovieDefImpl* def = Load(self);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(Messages(), "Self recursive import detected in 'self.swf'|");
  {
    CharacterLookup me;
    ASSERT_TRUE(def->LookupCharacter(7, &me));
    EXPECT_EQ(me.Def->GetCharacterKind(), uint32_t(CharacterKind_Shape));
  }
  EXPECT_FALSE(def->ImportsFrom(def)) << "a movie does not hold itself";
  // The self-import still takes an imported-definition slot even though the movie does not hold
  // itself.
  EXPECT_EQ(def->GetBindData()->GetImportedDefCount(), 1u) << "the import keeps its place";
  def->Release();

  log_->messages.clear();
  // Written with attributes 0 while mixed.swf uses the default 0x08, which gives the mismatch
  // message below.
  WriteLibrary("as2.swf", 0);
  const std::string mixed = Write("mixed.swf", BindMovie({Testing::SwfImportAssetsTag("as2.swf", {{1, "Star"}})}).Bytes());
  EXPECT_EQ(Load(mixed), nullptr);
  EXPECT_EQ(Messages(), "ActionScript version mismatched between main and import 'as2.swf' files|");
  // Without waiting, the definition comes back while binding is still running. Its bind state's
  // low four bits end at Bind_Failed, and waiting for the first frame returns false because that
  // state is never reached.
  MovieDefImpl* partial = Load(mixed, 0);
  ASSERT_NE(partial, nullptr) << "without waiting, the definition is handed over";
  EXPECT_EQ(partial->GetBindState() & 0xF, uint32_t(MovieBindData::Bind_Failed));
  EXPECT_FALSE(partial->WaitForBindState(MovieBindData::Bind_FirstFrame));
  partial->Release();
}

TEST_F(MovieBindTest, OwnFormatImportsLookForOrlFilesFirst) {
  WriteLibrary("lib.orl", 0x08, "ORL", "FromOrl");
  WriteLibrary("lib.swf", 0x08, "FWS", "FromSwf");
  WriteLibrary("only.swf", 0x08, "FWS", "OnlySwf");
  // Builds the same two import tags under different magics. lib.swf has an .orl twin that exports
  // only "FromOrl", and only.swf has none.
  const auto importer = [&](const char* magic) {
    return BindMovie({Testing::SwfImportAssetsTag("lib.swf", {{1, "FromOrl"}, {2, "FromSwf"}}),
                      Testing::SwfImportAssetsTag("only.swf", {{3, "OnlySwf"}})},
                     0x08, magic)
        .Bytes();
  };
  // For the own format, "lib.swf" binds lib.orl, so only "FromSwf" is missing. only.swf, having no
  // .orl, falls back to the .swf without a message.
  MovieDefImpl* own = Load(Write("own.swf", importer("ORL")));
  ASSERT_NE(own, nullptr) << Messages();
  EXPECT_EQ(Messages(), "Import failed - resource 'FromSwf' is not exported from movie 'lib.swf'|")
      << "lib.orl was bound; the missing only.orl was tried quietly";
  own->Release();
  log_->messages.clear();
  // A plain SWF importer binds lib.swf itself, which lacks "FromOrl".
  MovieDefImpl* plain = Load(Write("plain.swf", importer("FWS")));
  ASSERT_NE(plain, nullptr) << Messages();
  EXPECT_EQ(Messages(), "Import failed - resource 'FromOrl' is not exported from movie 'lib.swf'|");
  plain->Release();
}

TEST_F(MovieBindTest, ImportsStayInTheMoviesFolder) {
  // Each URL leaves the movie's folder in a different way: parent steps, a parent step after a
  // subfolder, an absolute path, a drive path and a share path.
  for (const char* url : {"../outside.swf", "sub/../../outside.swf", "/etc/outside.swf", "C:\\outside.swf",
                          "\\\\server\\share\\outside.swf"}) {
    SCOPED_TRACE(url);
    log_->messages.clear();
    const std::string path = Write("confined.swf", BindMovie({Testing::SwfImportAssetsTag(url, {{1, "X"}})}).Bytes());
    EXPECT_EQ(Load(path), nullptr);
    EXPECT_EQ(Messages(), std::string("Loader refused to open \"") + url +
                              "\" named by a movie: it lies outside the movie's folder|");
  }
  // Five opens, one per confined.swf: none of the refused imports reached the opener.
  EXPECT_EQ(opener_->opens, 5) << "only the movies themselves";
}

TEST_F(MovieBindTest, CrossImportsOnTwoThreadsEnd) {
  const std::string a = Write("x.swf", BindMovie({Testing::SwfSquareShapeTag(1, 0, 0, 10),
                                                  Testing::SwfExportAssetsTag({{1, "X"}}),
                                                  Testing::SwfImportAssetsTag("y.swf", {{2, "Y"}})})
                                           .Bytes());
  const std::string b = Write("y.swf", BindMovie({Testing::SwfSquareShapeTag(1, 0, 0, 10),
                                                  Testing::SwfExportAssetsTag({{1, "Y"}}),
                                                  Testing::SwfImportAssetsTag("x.swf", {{2, "X"}})})
                                           .Bytes());
  // The delay on each open makes the two loads overlap, so each can reach the other's file while
  // that file is still loading.
  opener_->delayMs = 30;
  MovieDefImpl* results[2] = {};
  std::thread threads[2];
  const std::string paths[2] = {a, b};
  // The lambda takes `i` by value and everything else by reference. Each thread writes only its
  // own slot, and the join comes before any read.
  for (int i = 0; i < 2; ++i) threads[i] = std::thread([&, i] { results[i] = Load(paths[i]); });
  for (std::thread& t : threads) t.join();
  // Whichever way the threads met, each call ended, and a circle of imports never binds.
  for (MovieDefImpl* def : results) {
    EXPECT_EQ(def, nullptr);
    if (def) def->Release();
  }
  // At least one of the two loads logged the recursion.
  EXPECT_NE(Messages().find("Recursive import detected"), std::string::npos);
}

TEST_F(MovieBindTest, ImportVisitorAndGlyphMovies) {
  struct Recorder : ImportVisitor {
    void Visit(MovieDefImpl* importing, MovieDefImpl* imported, const char* url) override {
      // Records each URL, adding " self" when a movie imports itself.
      seen.push_back(std::string(url) + (importing != imported ? "" : " self"));
    }
    std::vector<std::string> seen;
  };
  auto* recorder = new Recorder;
  loader_->SetState(State_ImportVisitor, recorder);
  // A font without glyphs takes the glyphs of the same font in a "_glyphs" movie.
  Write("ui_GLYPHS.swf", BindMovie({TestFontTag(1, 0, "Arial", 4), Testing::SwfExportAssetsTag({{1, "Arial"}})}).Bytes());
  // main's own font "arial" has no glyphs, and its name differs from the glyph movie's font only
  // in case.
  const std::string main = Write("main.swf", BindMovie({TestFontTag(2, 0, "arial", 0),
                                                        Testing::SwfImportAssetsTag("ui_GLYPHS.swf", {{3, "Arial"}})})
                                                 .Bytes());
  MovieDefImpl* def = Load(main);
  ASSERT_NE(def, nullptr) << Messages();
  // The visitor saw the single import, and it was not a self-import.
  EXPECT_EQ(recorder->seen, std::vector<std::string>{"ui_GLYPHS.swf"});
  FontSearchInfo info;
  FontResource* own = def->GetFontResource("Arial", 0, &info);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(info.Result, FontSearchInfo::Found);
  // The own font is still reported as Found, but its glyph count of 4 is the glyph movie's.
  EXPECT_EQ(own->GetFont()->GetGlyphShapeCount(), 4u) << "the glyph movie's font stands in";
  own->Release();
  def->Release();
  loader_->SetState(State_ImportVisitor, nullptr);
  recorder->Release();
}

TEST_F(MovieBindTest, VisitResourcesWithExportNames) {
  const std::string lib = WriteLibrary("lib.swf");
  const std::string main = Write("main.swf", BindMovie({Testing::SwfDefineSpriteTag(4, 1, {Testing::SwfShowFrameTag(), Testing::SwfEndTag()}),
                                                        Testing::SwfImportAssetsTag("lib.swf", {{5, "Arial"}})})
                                                 .Bytes());
  MovieDefImpl* def = Load(main);
  ASSERT_NE(def, nullptr);
  struct Recorder : MovieResourceVisitor {
    // Each visit becomes a line with the resource type code in hex, the id, and the export name or
    // "-". A std::set ignores the order and any repeats.
    void Visit(MovieDefImpl*, Resource* resource, uint32_t id, const char* name) override {
      char line[80];
      std::snprintf(line, sizeof(line), "0x%04X %u %s", resource->GetResourceTypeCode(), id, name ? name : "-");
      seen.insert(line);
    }
    std::set<std::string> seen;
  } fonts, all;
  def->VisitResources(&fonts, MovieDefImpl::Visit_Fonts);
  // With only fonts asked for, the visit gives the font imported as id 5, with no export name.
  EXPECT_EQ(fonts.seen, (std::set<std::string>{"0x0200 5 -"}));
  def->VisitResources(&all, MovieDefImpl::Visit_Fonts | MovieDefImpl::Visit_Sprites | MovieDefImpl::Visit_Imports);
  // Adding sprites and imports brings in main's own sprite 4 and the imported library's exported
  // font and sprite, under their names.
  EXPECT_EQ(all.seen, (std::set<std::string>{"0x0200 5 -", "0x8400 4 -", "0x8400 65537 -", "0x0200 2 Arial",
                                             "0x8400 3 Clip"}));
  def->Release();
}

// The script runtime's movies, recorded.
class RecordingMovie : public MovieImpl {
 public:
  // InitRoot fails when initOk is false and otherwise does the normal root setup. Advance only
  // records its arguments and returns 0.
  explicit RecordingMovie(MemoryHeap* heap, bool initOk) : MovieImpl(heap), initOk_(initOk) {}
  bool InitRoot(MovieDefImpl* movieDef) override { return initOk_ && MovieImpl::InitRoot(movieDef); }
  float Advance(float seconds, uint32_t catchUp, bool capture) override {
    advances.push_back({seconds, catchUp, capture});
    return 0;
  }
  struct Call {
    float seconds;
    uint32_t catchUp;
    bool capture;
  };
  std::vector<Call> advances;

 private:
  bool initOk_;
};

// Records each movie heap's name and makes every movie a RecordingMovie attached to a script root.
// initOk is read at the moment each movie is made.
class RecordingAS3Support : public AS3::AS3Support {
 public:
  MemoryHeap* CreateMovieHeap(const char* name, const MemoryParams& params, bool debugHeap) override {
    heapNames.push_back(name);
    return AS3::AS3Support::CreateMovieHeap(name, params, debugHeap);
  }
  MovieImpl* CreateMovie(MemoryHeap* heap) override { return AttachScriptRoot(new (heap) RecordingMovie(heap, initOk)); }
  std::vector<std::string> heapNames;
  bool initOk = true;
};

TEST_F(MovieBindTest, CreateInstanceThroughTheScriptSupport) {
  auto* support = new RecordingAS3Support;
  loader_->SetState(State_AS3Support, support);
  const std::string path = Write("view.swf", BindMovie({}).Bytes());
  MovieDefImpl* def = Load(path);
  ASSERT_NE(def, nullptr);
  struct Observer : MovieDefObserver {
    void OnDestroy(MovieDefImpl* movieDef) override { destroyed.push_back(movieDef); }
    std::vector<MovieDefImpl*> destroyed;
  } observer, removed;
  // Adds two observers and removes one, so only the first should hear of the destruction.
  def->AddObserver(&observer);
  def->AddObserver(&removed);
  def->RemoveObserver(&removed);
  auto* control = new ActionControl;
  MemoryParams params;
  // Passing true leads to one Advance of zero seconds with capture set, as the checks below show.
  // The action control becomes the movie's state, and 42 becomes its user data.
  MovieImpl* movie = def->CreateInstance(params, true, control, 42);
  ASSERT_NE(movie, nullptr);
  // The movie heap is named after the file, in the same way as the data heap.
  EXPECT_EQ(support->heapNames, std::vector<std::string>{"MovieView \"view.swf\""});
  EXPECT_EQ(movie->GetMovieDef(), def);
  EXPECT_EQ(movie->GetUserData(), 42u);
  // The state comes back with a reference, which is released after the check.
  State* state = movie->GetStateAddRef(State_ActionControl);
  EXPECT_EQ(state, control);
  if (state) state->Release();
  auto* recording = static_cast<RecordingMovie*>(movie);
  ASSERT_EQ(recording->advances.size(), 1u);
  EXPECT_EQ(recording->advances[0].seconds, 0.0f);
  EXPECT_TRUE(recording->advances[0].capture);
  EXPECT_EQ(movie->GetHeap()->GetDesc().HeapId, 3u);
  // The heap starts at the initial limit of 128 KiB; the script root's machine, made at the
  // start, may already have made the limit handler raise it.
  EXPECT_GE(movie->GetHeap()->GetLimit(), 0x20000u);
  EXPECT_LT(movie->GetHeap()->GetLimit(), 0x100000u);
  movie->Release();
  // A root that does not start gives no movie; neither does a movie without its script support.
  support->initOk = false;
  // The RecordingMovie's root now fails to start, so no movie comes back. With the support
  // removed, CreateInstance returns no movie either.
  EXPECT_EQ(def->CreateInstance(params, false, nullptr, 0), nullptr);
  loader_->SetState(State_AS3Support, nullptr);
  EXPECT_EQ(def->CreateInstance(params, false, nullptr, 0), nullptr);
  // This is the last reference, so the definition is destroyed here. After this, `def` is only
  // compared, never used.
  def->Release();
  EXPECT_EQ(observer.destroyed, std::vector<MovieDefImpl*>{def});
  EXPECT_TRUE(removed.destroyed.empty());
  control->Release();
  support->Release();
}

TEST_F(MovieBindTest, DoAbcLandsInTheFrameTags) {
  // SymbolClass and DoABC through the ActionScript 3 support's loaders.
  auto* support = new AS3::AS3Support;
  loader_->SetState(State_AS3Support, support);
  // The support registers readers for these two tag types. The test unregisters them at the end,
  // because the fixture restores only the font tag's reader.
  EXPECT_NE(GetTagLoader(76), nullptr);
  EXPECT_NE(GetTagLoader(82), nullptr);
  const SwfBytes abc = {0x10, 0x00, 0x2E, 0x00, 1, 2, 3};
  // Loads from bytes, with no file. Both DoABC tags have the same flags and an empty name, and the
  // SymbolClass names id 9, which does not exist.
  MovieDefImpl* def = FromBytes(BindMovie({Testing::SwfSquareShapeTag(1, 0, 0, 10),
                                           Testing::SwfDoAbcTag(1, "", abc), Testing::SwfDoAbcTag(1, "", abc),
                                           Testing::SwfSymbolClassTag({{0, "Main"}, {1, "Square"}, {9, "Lost"}})})
                                    .Bytes(),
                                LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  // Frame 0's playlist holds just the two DoABC tags: neither the shape nor the SymbolClass adds
  // one.
  const FrameTagList init = def->GetDataDef()->GetLoadData()->GetPlaylist(0);
  ASSERT_EQ(init.Count, 2u);
  auto* first = dynamic_cast<AS3::AbcFrameTag*>(init.Tags[0]);
  auto* second = dynamic_cast<AS3::AbcFrameTag*>(init.Tags[1]);
  ASSERT_TRUE(first && second);
  // The blob keeps the whole payload: its size and the byte at index 2 match the input.
  EXPECT_EQ(first->GetBlob()->Size, abc.size());
  EXPECT_EQ(first->GetBlob()->Bytes[2], 0x2E);
  EXPECT_STREQ(first->GetBlob()->Name.ToCStr(), "");
  // The first unnamed tag keeps its empty name, and the second gets "1".
  EXPECT_STREQ(second->GetBlob()->Name.ToCStr(), "1") << "the second unnamed tag is named by the count";
  EXPECT_EQ(first->GetBlob()->Flags, 1);
  // Only the unknown id 9 is reported, while ids 0 and 1 raise no message.
  EXPECT_EQ(Messages(), "SymbolClassLoader can't find Resource with id = 9, name = 'Lost'|");
  def->Release();
  loader_->SetState(State_AS3Support, nullptr);
  support->Release();
  RegisterTagLoader(76, nullptr);
  RegisterTagLoader(82, nullptr);
}

#ifdef VISTREL_HAXE_MOVIE
// Built only when a path to a movie made with haxe is given, and the movie must load to the end
// with no messages.
TEST_F(MovieBindTest, HaxeMovieLoadsAndBinds) {
  auto* support = new AS3::AS3Support;
  loader_->SetState(State_AS3Support, support);
  MovieDefImpl* def = loader_->CreateMovie(VISTREL_HAXE_MOVIE, LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr) << Messages();
  EXPECT_EQ(def->GetDataDef()->GetLoadData()->GetLoadState(), MovieLoadData::Load_Finished);
  // The same bind state the writer-made movie reached in the first test.
  EXPECT_EQ(def->GetBindState(), 0x302u);
  const FrameTagList tags = def->GetDataDef()->GetLoadData()->GetPlaylist(0);
  bool abc = false;
  for (uint32_t i = 0; i < tags.Count; ++i) {
    abc = abc || dynamic_cast<AS3::AbcFrameTag*>(tags.Tags[i]) != nullptr;
  }
  EXPECT_TRUE(abc) << "haxe's DoABC tag is among frame 1's tags";
  EXPECT_EQ(Messages(), "");
  def->Release();
  loader_->SetState(State_AS3Support, nullptr);
  support->Release();
  RegisterTagLoader(76, nullptr);
  RegisterTagLoader(82, nullptr);
}
#endif

}  // namespace
}  // namespace Calyxa::Orl
