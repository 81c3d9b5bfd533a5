#include "uikit/orl/loader.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/url_builder.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/orl/tag_loader_table.h"

#include <gtest/gtest.h>

namespace Calyxa {
namespace {

class LoaderTest : public Testing::KitTest {};

TEST_F(LoaderTest, DefaultBuildURL) {
  const struct { const char* parent; const char* name; const char* url; } cases[] = {
      {"ui/menu/", "../img/a.png", "ui/img/a.png"},
      {"ui", "x.swf", "ui/x.swf"},
      {"a", "../../b", "b"},  // nothing above the relative parent either
      {"", "../../etc/x.swf", "../../etc/x.swf"},  // no parent: the name stands as given
      {"ui\\menu\\", "x.swf", "ui\\menu\\x.swf"},
      {"ui/./menu", "./x.swf", "ui/menu/x.swf"},
      {"", "x.swf", "x.swf"},
      {"ui", "C:/movies/x.swf", "C:/movies/x.swf"},
      {"ui", "C:\\movies\\x.swf", "C:\\movies\\x.swf"},
      {"ui", "/abs/x.swf", "/abs/x.swf"},
      {"ui", "http://host/x.swf", "http://host/x.swf"},
      {"a//b", "x", "a//b/x"},  // an empty component is kept
      {"/movies", "../../x.swf", "/x.swf"},  // nothing above the root
      {"ui", "", ""},  // an empty name counts as absolute
  };
  for (const auto& c : cases) {
    URLBuilder::LocationInfo location;
    location.FileName = c.name;
    location.ParentPath = c.parent;
    String url("stale");
    URLBuilder::DefaultBuildURL(&url, location);
    EXPECT_STREQ(url.ToCStr(), c.url) << c.parent << " + " << c.name;
  }
}

TEST_F(LoaderTest, StripFileName) {
  String path("ui\\menu/main.swf");
  EXPECT_TRUE(path.StripFileName());
  EXPECT_STREQ(path.ToCStr(), "ui\\menu/");
  String backslash("ui/menu\\main.swf");
  EXPECT_TRUE(backslash.StripFileName());
  EXPECT_STREQ(backslash.ToCStr(), "ui/menu\\");
  String bare("main.swf");
  EXPECT_FALSE(bare.StripFileName());
  EXPECT_STREQ(bare.ToCStr(), "main.swf");
}

TEST_F(LoaderTest, CarriesTheHostsStates) {
  auto* opener = new FileOpener;
  auto* zlib = new ZlibSupport;
  Loader* loader = new Loader(opener, zlib);
  ASSERT_NE(loader->GetStateBag(), nullptr);
  EXPECT_EQ(opener->GetRefCount(), 2);
  State* found = loader->GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, opener);
  found->Release();
  const StateType types[] = {State_ZlibSupport, State_LoaderOptions, State_Log, State_ImageCreator};
  State* states[4];
  loader->GetStatesAddRef(states, types, 4);
  EXPECT_EQ(states[0], zlib);
  ASSERT_NE(states[1], nullptr);
  EXPECT_EQ(static_cast<LoaderOptionsState*>(states[1])->Value, 0);
  ASSERT_NE(states[2], nullptr) << "every loader holds a log state";
  ASSERT_NE(states[3], nullptr) << "the loader installs a default image creator";
  EXPECT_EQ(states[3]->GetStateType(), State_ImageCreator);
  for (State* state : states) {
    if (state) state->Release();
  }
  Log* log = loader->GetLog();
  ASSERT_NE(log, nullptr) << "the kit's own silent log";
  log->Release();

  // States set through the loader land in its implementation's bag.
  loader->SetState(State_ZlibSupport, nullptr);
  EXPECT_EQ(loader->GetStateAddRef(State_ZlibSupport), nullptr);
  EXPECT_EQ(zlib->GetRefCount(), 1);
  loader->Release();
  EXPECT_EQ(opener->GetRefCount(), 1);
  opener->Release();
  zlib->Release();

  LoaderConfig config;
  config.DefaultLoadFlags = Loader::Load_DebugHeap;
  Loader* debug = new Loader(config);
  EXPECT_EQ(debug->GetDefaultLoadFlags(), Loader::Load_DebugHeap);
  EXPECT_TRUE(debug->GetLoaderImpl()->GetResourceLib()->IsDebugHeap());
  EXPECT_EQ(debug->GetStateAddRef(State_FileOpener), nullptr);
  debug->Release();
}

void LoaderTestTagLoader(Orl::MovieLoadTask*, const Orl::TagInfo&) {}

TEST_F(LoaderTest, HasTagLoaderLooksInTheRightTable) {
  Loader* loader = new Loader;
  // ShowFrame, unused types and types beyond both tables have no loader; End, FileAttributes,
  // ExporterInfo (1000) and the deprecated gradient map (1004) have.
  for (unsigned tag : {1u, 3u, 91u, 92u, 999u, 1001u, 1010u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(loader->HasTagLoader(tag)) << tag;
  }
  for (unsigned tag : {0u, 69u, 1000u, 1004u}) EXPECT_TRUE(loader->HasTagLoader(tag)) << tag;
  // Only the standard part of the table takes registrations.
  EXPECT_TRUE(Orl::RegisterTagLoader(91, LoaderTestTagLoader));
  EXPECT_FALSE(Orl::RegisterTagLoader(92, LoaderTestTagLoader));
  EXPECT_FALSE(Orl::RegisterTagLoader(1001, LoaderTestTagLoader));
  EXPECT_TRUE(loader->HasTagLoader(91));
  EXPECT_FALSE(loader->HasTagLoader(92));
  EXPECT_FALSE(loader->HasTagLoader(1001));
  Orl::RegisterTagLoader(91, nullptr);
  EXPECT_FALSE(loader->HasTagLoader(91));
  loader->Release();
}

TEST_F(LoaderTest, CreateMovieReportsAFileThatDoesNotOpen) {
  auto* opener = new FileOpener;
  Loader* loader = new Loader(opener);
  opener->Release();
  auto* log = new Testing::RecordingLog;
  loader->SetLog(log);
  EXPECT_EQ(loader->CreateMovie(nullptr), nullptr);
  EXPECT_EQ(loader->CreateMovie(""), nullptr);
  EXPECT_TRUE(log->messages.empty());
  EXPECT_EQ(loader->CreateMovie("/nonexistent/calyxa/menu.swf"), nullptr);
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].text, "Loader failed to open '/nonexistent/calyxa/menu.swf'");
  loader->Release();
  log->Release();
}

}  // namespace
}  // namespace Calyxa
