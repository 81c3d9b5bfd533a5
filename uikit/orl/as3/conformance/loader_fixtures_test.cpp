// Loader and URLLoader against a logging HTTP peer (testdata/loader_peer.py), which writes its
// fixtures with struct and zlib: a SWF 8, a compressed SWF 10 without the ActionScript 3 flag, a
// 4 x 3 PNG and a GIF, beside the haxe-built child host/LoaderChild.swf. host/LoaderFixtures.hx
// keeps one Loader. Expected, from the Loader's order: movies older than 9 or without the flag
// open, then fail with ioError "Error reading <url>" and the mismatch line in the log; two loads
// on one Loader are heard as the second alone; URLVariables of a GET reach the peer as the query,
// with no body; a POST's text arrives byte for byte as UTF-8. The PNG, by URL or as bytes the
// script fetched, becomes a Bitmap of its pixels; a movie's bytes play as the movie; bytes that
// are no movie and a movie of version 8 end in ioError "Error reading " with the empty URL of
// bytes; no bytes is TypeError 2007, an object that holds none 1034; a GIF (no reader) ends in
// ioError. host/DomainChild.swf, which defines a class, goes into the application domain its
// Loader chose, and only code of the main movie's own domain reaches the host. Image URLs are
// resolved by the host's image creator.

#include "uikit/kernel/log.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/external_interface.h"
#include "uikit/orl/movie/script_url.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

namespace fs = std::filesystem;
using Orl::AS3::HostValue;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kFixtureHostDir = std::string(VISTREL_CONFORMANCE_DIR) + "/host";
#else
const std::string kFixtureHostDir;
#endif

// The SWF header's version byte and its file length (bytes 4 to 7).
unsigned VersionOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char header[4] = {};
  file.read(header, 4);
  return static_cast<unsigned char>(header[3]);
}
uint32_t LengthOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[8] = {};
  file.read(reinterpret_cast<char*>(header), 8);
  return uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
}

// The process-wide log's messages, kept while the test runs.
class KeptLog : public Log {
 public:
  void LogMessageVarg(const LogMessageId&, const char* format, va_list args) override {
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    lines.push_back(text);
  }
  std::vector<std::string> lines;
};

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

// The peer's PNG pixel (x, y) as getPixel gives it (RRGGBB in upper-case hex): its png_pixel
// formula.
std::string PeerPixel(int x, int y) {
  char text[8];
  std::snprintf(text, sizeof(text), "%02X%02X%02X", 40 + 50 * x, 30 + 70 * y, 200 - 20 * x - 30 * y);
  return text;
}

// What a 4 x 3 Bitmap of the peer's PNG gives in LoaderFixtures' description, with its info's
// bytesTotal `length`. The info's width and height are those of the image movie's frame
// rectangle, which an image movie leaves empty: 0 x 0.
std::string PeerBitmap(const std::string& length) {
  std::string pixels;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) pixels += (pixels.empty() ? "" : ",") + PeerPixel(x, y);
  }
  return "bitmap 4x3 4x3 image " + length + " 0x0 true " + pixels;
}

// The names the movie's scripts call the host by; each call is answered "yes".
class HostCalls : public Orl::ExternalInterface {
 public:
  void Callback(Orl::MovieImpl* movie, const char* methodName, const HostValue*, unsigned) override {
    names.push_back(methodName ? methodName : "");
    HostValue answer;
    answer.SetString("yes");
    static_cast<Orl::AS3::MovieRoot*>(movie->GetScriptRoot())->SetHostValue(answer);
  }
  std::vector<std::string> names;
};

// The host's image names: "peer" after "img://" or "imgps://" (with or without the leading "s"
// of the form loaded inside the call) is the peer's PNG; every other name has no image.
class PeerImages : public Render::ImageCreator {
 public:
  explicit PeerImages(std::string path) : ImageCreator(new Render::ImageFileHandlerRegistry(true)), path_(std::move(path)) {
    GetImageFileRegistry()->Release();  // the creator keeps its own reference
  }
  Render::Image* LoadProtocolImage(const Render::ImageCreateInfo& info, const String& url) override {
    const std::string name = url.ToCStr();
    asked.push_back(name);
    if (name.size() < 4 || name.compare(name.size() - 4, 4, "peer") != 0) return nullptr;
    Render::ImageCreateInfo local = info;
    local.BaseFolder = String();
    local.Opener = opener_;
    local.Registry = static_cast<Render::ImageFileHandlerRegistry*>(GetImageFileRegistry());
    return LoadImageFile(local, String(path_.c_str()));
  }
  std::vector<std::string> asked;

 protected:
  ~PeerImages() override { opener_->Release(); }

 private:
  std::string path_;
  FileOpener* opener_ = new FileOpener;
};

class LoaderFixturesTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kFixtureHostDir.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/loader_fixtures_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
  }
  void TearDown() override {
    // The movie goes before the log it may still write to.
    player.reset();
    if (log) {
      Log::SetGlobalLog(nullptr);
      log->Release();
    }
    peer.reset();
    Orl::ScriptUrl::ClearAllowedHosts();
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }

  // Starts the peer on its fixtures, allows its host, keeps the process-wide log and plays
  // host/LoaderFixtures.swf until it is ready. The host reads image files with the kit's readers,
  // as the viewer does.
  void Start() {
    peer = std::make_unique<RunningChild>(std::vector<std::string>{
        Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/conformance/testdata/loader_peer.py", top,
        kFixtureHostDir + "/LoaderChild.swf", kFixtureHostDir + "/DomainChild.swf"});
    const std::string port = peer->ReadLine();
    ASSERT_FALSE(port.empty()) << "the peer did not start";
    Orl::ScriptUrl::AllowHost("127.0.0.1");
    base = "http://127.0.0.1:" + port + "/";
    log = new KeptLog;
    Log::SetGlobalLog(log);
    player = std::make_unique<TestMoviePlayer>();
    auto* images = new Render::ImageFileHandlerRegistry(true);
    player->SetLoaderState(State_ImageFileRegistry, images);
    images->Release();
    ASSERT_EQ(player->Open(kFixtureHostDir + "/LoaderFixtures.swf"), "");
    ASSERT_TRUE(player->PlayUntil([this] { return !player->Lines().empty() && player->Lines().back() == "ready"; }, 5)) << Text();
  }

  // Runs `call` on the movie with up to three text arguments and plays until a line starts with
  // `last`, then a few frames more (nothing else may come); the lines heard since the call.
  std::vector<std::string> HeardAfter(const char* call, const std::vector<std::string>& args, const std::string& last) {
    static const char* const kFormats[] = {nullptr, "%s", "%s %s", "%s %s %s"};
    const size_t from = player->Lines().size();
    std::string a[3];
    for (size_t i = 0; i < args.size() && i < 3; ++i) a[i] = args[i];
    EXPECT_TRUE(player->GetMovie()->Invoke(call, nullptr, kFormats[std::min<size_t>(args.size(), 3)], a[0].c_str(), a[1].c_str(),
                                           a[2].c_str()))
        << call;
    EXPECT_TRUE(player->PlayUntil(
        [&] { return player->Lines().size() > from && player->Lines().back().rfind(last, 0) == 0; }, 60))
        << Text();
    player->PlayUntil([] { return false; }, 3);
    return std::vector<std::string>(player->Lines().begin() + std::ptrdiff_t(from), player->Lines().end());
  }

  // What the movie said and logged, for a failure's message.
  std::string Text() const {
    std::string all;
    for (const std::string& l : player->Lines()) all += l + "\n";
    for (const std::string& e : player->Errors()) all += "error: " + e + "\n";
    return all;
  }

  std::string top;
  std::unique_ptr<RunningChild> peer;
  std::string base;
  KeptLog* log = nullptr;
  std::unique_ptr<TestMoviePlayer> player;
};

TEST_F(LoaderFixturesTest, MoviesOfOtherVersionsTwoLoadsAndWhatThePeerReceives) {
  ASSERT_NO_FATAL_FAILURE(Start());
  TestMoviePlayer& player = *this->player;
  auto text = [this] { return Text(); };
  auto ends = [&](const std::string& prefix) {
    return [&player, prefix] { return !player.Lines().empty() && player.Lines().back().rfind(prefix, 0) == 0; };
  };
  Orl::MovieImpl* movie = player.GetMovie();

  for (const char* name : {"swf8.swf", "swf10.swf"}) {
    const size_t from = player.Lines().size();
    ASSERT_TRUE(movie->Invoke("root.host.load", nullptr, "%s", (base + name).c_str()));
    EXPECT_TRUE(player.PlayUntil(ends("ioError"), 60)) << text();
    const std::vector<std::string> heard(player.Lines().begin() + std::ptrdiff_t(from), player.Lines().end());
    EXPECT_EQ(heard, (std::vector<std::string>{"asked", "open", "ioError Error reading " + base + name})) << text();
    const std::string mismatch = "Failed loading SWF \"" + base + name + "\": ActionScript version mismatch";
    EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), mismatch), log->lines.end()) << text();
  }

  // The first load is cancelled by the second: its ioError is never heard.
  size_t from = player.Lines().size();
  ASSERT_TRUE(movie->Invoke("root.host.loadTwice", nullptr, "%s %s", (base + "swf8.swf").c_str(), (base + "child.swf").c_str()));
  EXPECT_TRUE(player.PlayUntil(ends("complete"), 60)) << text();
  player.PlayUntil([] { return false; }, 5);
  const uint32_t childLength = LengthOf(top + "/child.swf");
  std::vector<std::string> heard(player.Lines().begin() + std::ptrdiff_t(from), player.Lines().end());
  EXPECT_EQ(heard, (std::vector<std::string>{"asked twice", "open", "progress " + std::to_string(childLength), "child ran",
                                             "init true " + std::to_string(VersionOf(top + "/child.swf")), "complete"}))
      << text();

  // Variables of a GET become the query; a POST's text its UTF-8 body.
  const std::string posted = "a\xC3\xA9 &=%\t";
  from = player.Lines().size();
  ASSERT_TRUE(movie->Invoke("root.host.get", nullptr, "%s", (base + "vars").c_str()));
  EXPECT_TRUE(player.PlayUntil(ends("get"), 60)) << text();
  ASSERT_TRUE(movie->Invoke("root.host.post", nullptr, "%s %s", (base + "post").c_str(), posted.c_str()));
  EXPECT_TRUE(player.PlayUntil(ends("post"), 60)) << text();
  ASSERT_TRUE(movie->Invoke("root.host.bye", nullptr, "%s", (base + "bye").c_str()));
  EXPECT_TRUE(player.PlayUntil(ends("bye"), 60)) << text();
  heard.assign(player.Lines().begin() + std::ptrdiff_t(from), player.Lines().end());
  EXPECT_EQ(heard, (std::vector<std::string>{"get complete got", "post complete posted", "bye complete bye"})) << text();

  // The peer's log: method, path with query, body (hex, "-" for none), headers.
  std::vector<std::string> arrived;
  for (const std::string& line : peer->Finish()) {
    const size_t third = line.find(' ', line.find(' ') + 1);
    const size_t fourth = line.find(' ', third + 1);
    if (line.find("/vars") != std::string::npos || line.find("/post") != std::string::npos) arrived.push_back(line.substr(0, fourth));
  }
  EXPECT_EQ(arrived, (std::vector<std::string>{"GET /vars?a=1&b=x%20y -", "POST /post " + Hex(posted)}));
}

TEST_F(LoaderFixturesTest, ImagesBecomeBitmapsAndBytesLoadLikeFiles) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto heardAfter = [this](const char* call, const std::string& first, const std::string& second, const std::string& last) {
    std::vector<std::string> args;
    for (const std::string* arg : {&first, &second}) {
      if (!arg->empty()) args.push_back(*arg);
    }
    return HeardAfter(call, args, last);
  };

  // The image: a Bitmap of the peer's size and pixels, its info telling an image of the file's
  // length; init before complete, both after the call returned.
  const std::string bitmap = PeerBitmap(std::to_string(fs::file_size(top + "/image.png")));
  EXPECT_EQ(heardAfter("root.host.loadImage", base + "image.png", "", "image complete"),
            (std::vector<std::string>{"image asked", "image open", "image init " + bitmap, "image complete true"}));
  EXPECT_EQ(heardAfter("root.host.fetchAndLoadBytes", "png", base + "image.png", "png complete"),
            (std::vector<std::string>{"png asked", "png open", "png init " + bitmap, "png complete true"}));
  EXPECT_EQ(heardAfter("root.host.unloadLast", "", "", "unloaded"), (std::vector<std::string>{"unloaded true unknown"}));

  // A movie's bytes play as the movie would from its file.
  const std::string childLength = std::to_string(LengthOf(top + "/child.swf"));
  const std::string childVersion = std::to_string(VersionOf(top + "/child.swf"));
  EXPECT_EQ(heardAfter("root.host.fetchAndLoadBytes", "child", base + "child.swf", "child complete"),
            (std::vector<std::string>{"child asked", "child open", "child progress " + childLength + " " + childLength, "child ran",
                                      "child init movie true application/x-shockwave-flash " + childVersion + " " + childLength +
                                          " bytes",
                                      "child complete true"}));

  // Bytes of an old movie, bytes of no known kind and no bytes at all.
  EXPECT_EQ(heardAfter("root.host.fetchAndLoadBytes", "old", base + "swf8.swf", "old ioError"),
            (std::vector<std::string>{"old asked", "old open", "old ioError Error reading "}));
  EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), "Failed loading SWF \"\": ActionScript version mismatch"),
            log->lines.end());
  EXPECT_EQ(heardAfter("root.host.loadText", "", "", "text ioError"),
            (std::vector<std::string>{"text asked", "text ioError Error reading "}));
  EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), "Failed loading URL \"\""), log->lines.end());
  EXPECT_EQ(heardAfter("root.host.loadNull", "", "", "object"), (std::vector<std::string>{"null 2007 true", "object 1034 true"}));
  // A GIF, which the kit has no reader for, fails as a missing file does. The loader says so on
  // the movie's message channel, which traces share, without a line end of its own.
  const std::string gif = base + "image.gif";
  EXPECT_EQ(heardAfter("root.host.loadImage", gif, "", "Default image loader"),
            (std::vector<std::string>{"image asked",
                                      "Default image loader failed to load '" + gif + "'image ioError Error reading " + gif}));
}

TEST_F(LoaderFixturesTest, LoadedCodeIsDefinedInTheDomainItsLoaderChose) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto* calls = new HostCalls;
  player->SetLoaderState(State_ExternalInterface, calls);
  // DomainChild beside the main movie, and the peer's copy of it. Its init line: DomainThing
  // found through the info's domain, the current domain, the info domain's parent; what the
  // class found answers; found through the domain the context named ("-": none); a new
  // ApplicationDomain object on each read. Without a context the code goes into a new child of
  // the current domain; "child" names such a child, which the code then joins (loaded by URL or
  // from bytes); a movie from the network asking for the current domain gets a child of it. Only code in the main movie's own
  // domain reaches the host ("yes true"): the others' calls are refused with a warning, and
  // ExternalInterface.available tells them so beforehand ("null false").
  struct Row {
    const char* tag;
    std::string url;
    const char* mode;
    std::string init;
    const char* answer;
  };
  const Row rows[] = {
      {"none", "DomainChild.swf", "none", "none init true false false thing - true", "null false"},
      {"child", "DomainChild.swf", "child", "child init true false false thing true true", "null false"},
      {"remote", base + "domain.swf", "same", "remote init true false false thing false true", "null false"},
      {"bytes", "bytes:" + base + "domain.swf", "child", "bytes init true false false thing true true", "null false"},
      // Last: from here on the main movie's domain defines DomainThing.
      {"same", "DomainChild.swf", "same", "same init true true false thing true true", "yes true"},
  };
  for (const Row& row : rows) {
    const size_t warnings = std::count(player->Errors().begin(), player->Errors().end(),
                                       "Warning: ExternalInterface.call - refused for code of a loaded movie.");
    EXPECT_EQ(HeardAfter("root.host.loadDomain", {row.tag, row.url, row.mode}, std::string(row.tag) + " init"),
              (std::vector<std::string>{std::string("domain child ran thing ") + row.answer, row.init}))
        << row.tag;
    const size_t now = std::count(player->Errors().begin(), player->Errors().end(),
                                  "Warning: ExternalInterface.call - refused for code of a loaded movie.");
    EXPECT_EQ(now - warnings, std::string(row.answer) == "yes true" ? 0u : 1u) << row.tag << "\n" << Text();
  }
  EXPECT_EQ(calls->names, std::vector<std::string>{"FromChild"});
  player->SetLoaderState(State_ExternalInterface, nullptr);
  calls->Release();
}

TEST_F(LoaderFixturesTest, ImageUrlsAreTheHostsToResolve) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto* images = new PeerImages(top + "/image.png");
  player->SetLoaderState(State_ImageCreator, images);
  // An image URL loads when the movie next processes its loads, its form with a leading "s"
  // inside the call; init and complete follow open at once. The image movie has no file length.
  const std::string bitmap = PeerBitmap("0");
  EXPECT_EQ(HeardAfter("root.host.loadImage", {"img://peer"}, "image complete"),
            (std::vector<std::string>{"image asked", "image open", "image init " + bitmap, "image complete true"}));
  EXPECT_EQ(HeardAfter("root.host.loadImage", {"simg://peer"}, "image asked"),
            (std::vector<std::string>{"image open", "image init " + bitmap, "image complete true", "image asked"}));
  // A name the host does not know: its report, then ioError with the URL.
  EXPECT_EQ(HeardAfter("root.host.loadImage", {"imgps://nothing"}, "image ioError"),
            (std::vector<std::string>{"image asked", "image ioError Error reading imgps://nothing"}));
  const std::string report = "ImageCreator::LoadProtocolImage failed to load image \"imgps://nothing\"";
  EXPECT_TRUE(std::find(log->lines.begin(), log->lines.end(), report) != log->lines.end() ||
              std::find(player->Errors().begin(), player->Errors().end(), report) != player->Errors().end())
      << Text();
  EXPECT_EQ(images->asked, (std::vector<std::string>{"img://peer", "simg://peer", "imgps://nothing"}));
  player->SetLoaderState(State_ImageCreator, nullptr);
  images->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
