// DoABC and SymbolClass tags of whole movies, from the loader's tag table to the movie's VM.

#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/tag_loader_table.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

using Orl::AS3::AbcDataBlob;
using Orl::AS3::AbcFrameTag;
using Orl::AS3::HostValue;

// A script whose global holds counter = 41.
SwfBytes CounterAbc() {
  Orl::AS3::Testing::AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  Orl::AS3::Testing::AbcWriter::Script script;
  script.init = w.AddEmptyMethod();
  script.traits = {Orl::AS3::Testing::SlotTrait(w.QName(pub, w.String("counter")), 1, w.Int(41), 0x03)};
  w.AddScript(script);
  return w.Build();
}

class AbcMovieTest : public LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new Orl::AS3::AS3Support;
    loader_->SetState(State_AS3Support, support_);
  }
  void TearDown() override {
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    Orl::RegisterTagLoader(76, nullptr);
    Orl::RegisterTagLoader(82, nullptr);
    LoaderTestBase::TearDown();
  }
  Orl::MovieDefImpl* LoadMovie(std::vector<SwfBytes> tags) {
    SwfMovie movie;
    movie.Tags.push_back(SwfFileAttributesTag(0x08));
    for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
    movie.Tags.push_back(SwfShowFrameTag());
    movie.Tags.push_back(SwfEndTag());
    return FromBytes(movie.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
  }
  // The ABC blobs of the first frame, in order.
  std::vector<AbcDataBlob*> Blobs(Orl::MovieDefImpl* def) {
    std::vector<AbcDataBlob*> blobs;
    const Orl::FrameTagList init = def->GetDataDef()->GetLoadData()->GetPlaylist(0);
    for (uint32_t i = 0; i < init.Count; ++i) {
      if (auto* tag = dynamic_cast<AbcFrameTag*>(init.Tags[i])) blobs.push_back(tag->GetBlob());
    }
    return blobs;
  }
  Orl::AS3::AS3Support* support_ = nullptr;
};

TEST_F(AbcMovieTest, AFrameRunsItsAbcAndTheHostReadsTheScript) {
  Orl::MovieDefImpl* def =
      LoadMovie({SwfDoAbcTag(1, "code", CounterAbc()), SwfDoAbcTag(0, "", CounterAbc()), SwfSymbolClassTag({{0, "Main"}})});
  ASSERT_NE(def, nullptr) << Messages();
  String linked;
  ASSERT_TRUE(def->GetDataDef()->GetLinkedClassName(0, &linked)) << "id 0 binds without a resource";
  EXPECT_STREQ(linked.ToCStr(), "Main");
  Orl::MemoryParams params;
  Orl::MovieImpl* movie = def->CreateInstance(params, true, nullptr, 0);
  ASSERT_NE(movie, nullptr) << Messages();
  Orl::AS3::MovieRoot* root = movie->GetScriptRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetAbcFileCount(), 2u) << Messages();
  EXPECT_NE(root->GetAbcFile(0), root->GetAbcFile(1)) << "the keys differ by the name";
  HostValue counter;
  ASSERT_TRUE(movie->GetVariable(&counter, "counter")) << Messages();
  EXPECT_EQ(counter.GetType(), HostValue::Type_Int);
  EXPECT_EQ(counter.Payload.Int, 41);
  counter.Clear();
  movie->Release();
  def->Release();
}

TEST_F(AbcMovieTest, UnnamedTagsAreNamedByTheCountBeforeThem) {
  // The first unnamed tag keeps the empty name; a later one takes the count of DoABC tags read
  // before it, named ones included, so that their file keys differ.
  Orl::MovieDefImpl* def = LoadMovie({SwfDoAbcTag(1, "", CounterAbc()), SwfDoAbcTag(1, "", CounterAbc()),
                                      SwfDoAbcTag(1, "named", CounterAbc()), SwfDoAbcTag(1, "", CounterAbc())});
  ASSERT_NE(def, nullptr) << Messages();
  std::vector<std::string> names;
  for (AbcDataBlob* blob : Blobs(def)) {
    names.push_back(blob->Name.ToCStr());
    EXPECT_EQ(blob->Flags, 1u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"", "1", "named", "3"}));
  def->Release();
}

TEST_F(AbcMovieTest, RefusedAndShortTagsAreLogged) {
  // Version 47.16 is refused when the frame runs; the frame's other tags still run.
  const SwfBytes refused = {0x10, 0x00, 0x2F, 0x00};
  Orl::MovieDefImpl* def = LoadMovie({SwfDoAbcTag(0, "bad", refused), SwfDoAbcTag(0, "good", CounterAbc())});
  ASSERT_NE(def, nullptr) << Messages();
  Orl::MemoryParams params;
  Orl::MovieImpl* movie = def->CreateInstance(params, true, nullptr, 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_NE(Messages().find("Can't execute ABC from "), std::string::npos) << Messages();
  EXPECT_EQ(movie->GetScriptRoot()->GetAbcFileCount(), 1u);
  movie->Release();
  def->Release();

  // A DoABC tag whose declared length runs past the bytes the file delivers (its header claims
  // more): logged, and nothing is added.
  log_->messages.clear();
  SwfMovie movie2;
  movie2.Tags.push_back(SwfFileAttributesTag(0x08));
  SwfBytes tag = SwfTagHeader(82, 200, true);
  for (uint8_t b : SwfBytes{1, 0, 0, 0, uint8_t(120), 0, 0x10, 0x00, 0x2E, 0x00}) tag.push_back(b);
  movie2.Tags.push_back(tag);
  movie2.DeclaredLength = uint32_t(movie2.Bytes().size() + 400);
  Orl::MovieDefImpl* shortDef = FromBytes(movie2.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
  if (shortDef) {
    EXPECT_TRUE(Blobs(shortDef).empty());
    shortDef->Release();
  }
  EXPECT_NE(Messages().find("Can't read completely ABCData at offset"), std::string::npos) << Messages();
}

TEST_F(AbcMovieTest, SymbolClassRowsBindOnlyKnownCharacters) {
  Orl::MovieDefImpl* def = LoadMovie({SwfSymbolClassTag({{0, "Main"}, {0, "Again"}, {7, "Missing"}})});
  ASSERT_NE(def, nullptr);
  String name;
  ASSERT_TRUE(def->GetDataDef()->GetLinkedClassName(0, &name));
  EXPECT_STREQ(name.ToCStr(), "Again") << "a later row for the same id replaces it";
  EXPECT_FALSE(def->GetDataDef()->GetLinkedClassName(7, &name));
  EXPECT_NE(Messages().find("SymbolClassLoader can't find Resource with id = 7, name = 'Missing'"), std::string::npos);
  def->Release();

  // A count larger than the rows and a name that runs into the end of the tag.
  log_->messages.clear();
  SwfBytes body = {5, 0, 0, 0, 'M', 'a', 'i', 'n'};
  Orl::MovieDefImpl* cut = LoadMovie({SwfTag(76, body)});
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->GetDataDef()->GetLinkedClassName(0, &name));
  EXPECT_STREQ(name.ToCStr(), "Main");
  cut->Release();
}

// A movie whose main timeline is an instance of its class Main (a MovieClip): its constructor
// runs `ctor` after super(), then returns.
SwfBytes DocumentClassAbc(const std::vector<uint8_t>& ctor) {
  Orl::AS3::Testing::AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  const uint32_t movieClip = w.PackageQName("flash.display", "MovieClip");
  const uint32_t mainName = w.QName(pub, w.String("Main"));
  w.QName(pub, w.String("missing"));  // multiname 3, for the constructors' calls
  const Orl::AS3::Testing::AbcWriter::Method none;
  Orl::AS3::Testing::AbcWriter::Body constructor;
  constructor.method = w.AddMethod(none);
  constructor.maxStack = 2;
  constructor.code = {0xD0, 0x30, 0xD0, 0x49, 0};
  constructor.code.insert(constructor.code.end(), ctor.begin(), ctor.end());
  constructor.code.push_back(0x47);
  w.AddBody(constructor);
  Orl::AS3::Testing::AbcWriter::Instance instance;
  instance.name = mainName;
  instance.superName = movieClip;
  instance.init = constructor.method;
  w.AddClass(std::move(instance), Orl::AS3::Testing::AbcWriter::ClassEntry{w.AddEmptyMethod(), {}});
  // The script makes the class on MovieClip and binds it by name.
  Orl::AS3::Testing::AbcWriter::Script script;
  Orl::AS3::Testing::AbcWriter::Body init;
  init.method = script.init = w.AddMethod(none);
  init.maxStack = 2;
  init.code = {0xD0, 0x30, 0x65, 0, 0x60, uint8_t(movieClip), 0x58, 0, 0x68, uint8_t(mainName), 0x47};
  w.AddBody(init);
  Orl::AS3::Testing::AbcWriter::Trait bound;
  bound.name = mainName;
  bound.kind = 0x04;
  script.traits = {bound};
  w.AddScript(script);
  return w.Build();
}

// The movie's machine goes whole with the movie, whether the document class's constructor returns
// or throws (the fixture counts the blocks left behind). Its class objects were counted once more
// by every collection than the global that holds them gives, so the machine's classes, domains
// and heap tables stayed behind.
TEST_F(AbcMovieTest, TheMachineGoesWithAMovieWhoseDocumentClassRuns) {
  const struct {
    const char* name;
    std::vector<uint8_t> ctor;
    const char* logged;
  } rows[] = {
      {"returns", {}, nullptr},
      {"throws", {0xD0, 0x4F, 3, 0}, "TypeError: Error #1006"},  // this.missing()
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log_->messages.clear();
    Orl::MovieDefImpl* def = LoadMovie({SwfDoAbcTag(0, "", DocumentClassAbc(row.ctor)), SwfSymbolClassTag({{0, "Main"}})});
    ASSERT_NE(def, nullptr) << Messages();
    Orl::MemoryParams params;
    Orl::MovieImpl* movie = def->CreateInstance(params, true, nullptr, 0);
    ASSERT_NE(movie, nullptr) << Messages();
    Orl::AS3::MovieRoot* root = movie->GetScriptRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetAbcFileCount(), 1u) << Messages();
    if (row.logged) {
      EXPECT_NE(Messages().find(row.logged), std::string::npos) << Messages();
    } else {
      EXPECT_EQ(Messages(), "");
    }
    movie->Release();
    def->Release();
  }
}

#ifdef VISTREL_HAXE_DOABC_MOVIE
TEST_F(AbcMovieTest, HaxeMovieWithDoAbc) {
  // haxe writes tag 82 with -D swf-use-doabc: one lazily initialised blob named after the boot
  // class, which SymbolClass binds to the main timeline.
  Orl::MovieDefImpl* def = loader_->CreateMovie(VISTREL_HAXE_DOABC_MOVIE, Orl::LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr) << Messages();
  const std::vector<AbcDataBlob*> blobs = Blobs(def);
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(blobs[0]->Flags, 1);
  EXPECT_EQ(std::string(blobs[0]->Name.ToCStr()).rfind("boot_", 0), 0u) << blobs[0]->Name.ToCStr();
  String linked;
  ASSERT_TRUE(def->GetDataDef()->GetLinkedClassName(0, &linked));
  EXPECT_STREQ(linked.ToCStr(), blobs[0]->Name.ToCStr());
  def->Release();
}
#endif

}  // namespace
}  // namespace Calyxa::Testing
