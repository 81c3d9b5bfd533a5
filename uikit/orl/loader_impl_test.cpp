#include "uikit/orl/loader_impl.h"

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/test_loopback_server.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_movie_dump.h"
#include "uikit/render/image/image_creator.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

namespace Calyxa::Orl {
namespace {

using Testing::LoaderTestThreadManager;
using Testing::SwfBytes;

class LoaderImplTest : public Testing::LoaderTestBase {};

TEST_F(LoaderImplTest, CreateMovieReadsEveryFormIntoADefinition) {
  for (const Testing::SwfForm& form : Testing::kSwfForms) {
    SCOPED_TRACE(form.magic);
    const std::string path = Write((std::string("menu_") + form.magic + ".swf").c_str(),
                                   Testing::SwfThreeFrameMovie(form.magic).Bytes());
    MovieDefImpl* def = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitFrame1);
    ASSERT_NE(def, nullptr) << Messages();
    EXPECT_EQ(def->GetVersion(), 10);
    EXPECT_EQ(def->GetFrameCount(), 3u);
    EXPECT_EQ(def->GetFrameRate(), 24.0f);
    EXPECT_EQ(def->GetSWFFlags(), form.flags);
    EXPECT_EQ(def->GetFileAttributes(), 0x08u);
    EXPECT_EQ(def->GetWidth(), 550.0f);
    EXPECT_EQ(def->GetHeight(), 400.0f);
    EXPECT_STREQ(def->GetFileURL(), path.c_str());
    EXPECT_EQ(def->GetResourceTypeCode(), 0x300u);
    EXPECT_EQ(def->GetDataDef()->GetResourceTypeCode(), 0x8000u);
    EXPECT_EQ(def->GetDataDef()->GetCharacterKind(), 2u);
    EXPECT_EQ(def->GetDataDef()->GetFileFormat(), form.flags & 16 ? 3 : 2);
    EXPECT_EQ((def->GetExporterInfo() != nullptr), (form.flags & 16) != 0);
    // The header length: 8 + RECT of 15-bit fields (9 bytes) + rate and count + FileAttributes
    // (6) + SetBackgroundColor (5) + three ShowFrames + End, and the ExporterInfo of the own format.
    const uint32_t exporter = (form.flags & 16) ? 2 + 2 + 4 + 2 + 5 + 9 : 0;
    char header[128];
    std::snprintf(header, sizeof(header), "header %s 10 %u 0 11000 0 8000 6144 3\n", form.magic,
                  8 + 9 + 4 + exporter + 6 + 5 + 3 * 2 + 2);
    EXPECT_EQ(Testing::DumpMovieDef(def),
              std::string(header) +
                  "attributes 0x8\n"
                  "frames 3 loaded 3 state 2 bound 3 bind 0x302\n"
                  "frame 0 tags 1 init 0\n"
                  "frame 1 tags 0 init 0\n"
                  "frame 2 tags 0 init 0\n"
                  "resource 0x10001 type 0x8400 kind 3\n"
                  "resource 0x10002 type 0x8300 kind 4\n"
                  "resource 0x10003 type 0x8100 kind 6\n"
                  "resource 0x10004 type 0x8500 kind 1\n"
                  "resource 0x10005 type 0x8600 kind 7\n");
    def->Release();
  }
  EXPECT_TRUE(log_->messages.empty()) << Messages();
  EXPECT_EQ(Impl()->GetLoadTaskCount(), 0u);
}

TEST_F(LoaderImplTest, DetectFileFormat) {
  auto bytesWith = [](std::initializer_list<uint8_t> head, size_t size = 48) {
    SwfBytes b(size, 0x20);
    size_t i = 0;
    for (uint8_t v : head) b[i++] = v;
    return b;
  };
  SwfBytes pvr = bytesWith({'4'});
  pvr[44] = 'P', pvr[45] = 'V', pvr[46] = 'R';
  const struct {
    const char* name;
    SwfBytes bytes;
    int32_t format;
  } cases[] = {
      {"a", bytesWith({'F', 'W', 'S', 10}), 2},
      {"a", bytesWith({'C', 'W', 'S', 10}), 2},
      {"a", bytesWith({'O', 'R', 'L', 10}), 3},
      {"a", bytesWith({'C', 'Z', 'L', 10}), 3},
      {"a", bytesWith({'G', 'I', 'F', '8'}), 12},
      {"a", bytesWith({'G', 'X', 'T', 0}), 24},
      {"a", bytesWith({'G', 'X', 'T', 1}), 1},
      {"a", bytesWith({'D', 'D', 'S', ' '}), 14},
      {"a", bytesWith({0x89, 'P', 'N', 'G'}), 11},
      {"a", bytesWith({0xAB, 'K', 'T', 'X'}), 27},
      {"a", bytesWith({0xFF, 0xD8, 0xFF}), 10},
      {"a", pvr, 21},
      {"a", bytesWith({'4'}), 1},
      {"a", bytesWith({'F', 'W'}, 2), 1},
      {"picture.TGA", bytesWith({0, 0, 2}), 13},
      {"dir.tga/picture", bytesWith({0, 0, 2}), 1},
      {"picture.tga.bak", bytesWith({0, 0, 2}), 1},
      {"picture.tga", bytesWith({'F', 'W', 'S'}), 2},
      {"a", bytesWith({'F'}, 1), 1},
  };
  for (const auto& c : cases) {
    File* file = new MemoryFile(c.name, c.bytes.data(), int32_t(c.bytes.size()));
    file->Seek(0);
    EXPECT_EQ(LoaderImpl::DetectFileFormat(file), c.format) << c.name << " " << int(c.bytes[0]);
    EXPECT_EQ(file->Tell(), 0) << "the position is restored";
    file->Release();
  }
  EXPECT_EQ(LoaderImpl::DetectFileFormat(nullptr), 0);
  File* empty = new MemoryFile("x.tga", nullptr, 0);
  EXPECT_EQ(LoaderImpl::DetectFileFormat(empty), 1) << "nothing could be read";
  empty->Release();
  // From the current position, which is left where it was.
  const SwfBytes shifted = {'x', 'x', 'F', 'W', 'S', 9};
  File* file = new MemoryFile("s", shifted.data(), int32_t(shifted.size()));
  file->Seek(2);
  EXPECT_EQ(LoaderImpl::DetectFileFormat(file), 2);
  EXPECT_EQ(file->Tell(), 2);
  file->Release();
}

TEST_F(LoaderImplTest, FailuresReportTheirTexts) {
  const std::string plain = Write("plain.swf", Testing::SwfThreeFrameMovie("FWS").Bytes());
  EXPECT_EQ(loader_->CreateMovie(plain.c_str(), LoaderImpl::Load_OwnFormatOnly), nullptr);
  EXPECT_EQ(Messages(), "Failed loading SWF file \"" + plain + "\" - ORL file format expected|");
  log_->messages.clear();
  const std::string own = Write("own.swf", Testing::SwfThreeFrameMovie("ORL").Bytes());
  MovieDefImpl* def = loader_->CreateMovie(own.c_str(), LoaderImpl::Load_OwnFormatOnly);
  EXPECT_NE(def, nullptr);
  if (def) def->Release();

  const SwfBytes ktx = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB};
  const std::string ktxPath = Write("texture.ktx", ktx);
  EXPECT_EQ(loader_->CreateMovie(ktxPath.c_str()), nullptr);
  EXPECT_EQ(Messages(), "Unknown file format at URL \"" + ktxPath + "\"|");
  log_->messages.clear();
  // From a URL with image files accepted, KTX takes the image road, which needs a reader.
  EXPECT_EQ(loader_->CreateMovie(ktxPath.c_str(), LoaderImpl::Load_ImageFiles), nullptr);
  EXPECT_EQ(Messages(), "Image file handler registry is not installed - can't load image data|");
  log_->messages.clear();
  // From bytes it is no image format: the text names the block.
  EXPECT_EQ(FromBytes(ktx, LoaderImpl::Load_ImageFiles), nullptr);
  ASSERT_EQ(log_->messages.size(), 1u);
  EXPECT_TRUE(std::regex_match(log_->messages[0].text,
                               std::regex("Unknown file format at URL \"\\*Bytes@[0-9A-F]{16}\\*\"")))
      << log_->messages[0].text;
  log_->messages.clear();

  // A damaged header: the check's text, and the key is free again for the next try.
  SwfBytes damaged = Testing::SwfThreeFrameMovie("ORL").Bytes();
  damaged.resize(20);
  const std::string damagedPath = Write("damaged.swf", damaged);
  const int opensBefore = opener_->opens;
  EXPECT_EQ(loader_->CreateMovie(damagedPath.c_str()), nullptr);
  EXPECT_EQ(loader_->CreateMovie(damagedPath.c_str()), nullptr);
  EXPECT_EQ(opener_->opens - opensBefore, 2);
  EXPECT_EQ(Messages(),
            "Loader read failed - file is shorter than its SWF header|"
            "Loader read failed - file is shorter than its SWF header|");
  EXPECT_EQ(Impl()->GetResourceLib()->GetEntryCount(), 0u);
}

TEST_F(LoaderImplTest, ProtocolsChooseTheFetchOrTheOpener) {
  // "file://" is a network URL: it goes to the fetch, which reads no local file; in capitals it is
  // a name for the file opener.
  const std::string path = Write("proto.swf", Testing::SwfThreeFrameMovie("FWS").Bytes());
  EXPECT_EQ(loader_->CreateMovie(("file://" + path).c_str()), nullptr);
  EXPECT_EQ(opener_->opens, 0);
  EXPECT_EQ(Messages(), "") << "the fetch failure is stored in the slot only";
  EXPECT_EQ(loader_->CreateMovie(("FILE://" + path).c_str()), nullptr);
  EXPECT_EQ(opener_->opens, 1);
  EXPECT_EQ(Messages(), "Loader failed to open 'FILE://" + path + "'|");
}

TEST_F(LoaderImplTest, KeysShareAndSeparate) {
  const std::string path = Write("keys.swf", Testing::SwfThreeFrameMovie("CWS").Bytes());
  MovieDefImpl* first = loader_->CreateMovie(path.c_str());
  ASSERT_NE(first, nullptr);
  // Another log: the same data and the same binding.
  auto* otherLog = new Testing::RecordingLog;
  loader_->SetLog(otherLog);
  MovieDefImpl* sameAgain = loader_->CreateMovie(path.c_str());
  EXPECT_EQ(sameAgain, first);
  EXPECT_EQ(opener_->opens, 1);
  // Another image creator: a data definition of its own, unless the creator is left out of the
  // key (0x80), which still binds apart.
  auto* creator = new Render::ImageCreator(nullptr);
  loader_->SetState(State_ImageCreator, creator);
  creator->Release();
  MovieDefImpl* otherCreator = loader_->CreateMovie(path.c_str());
  ASSERT_NE(otherCreator, nullptr);
  EXPECT_NE(otherCreator->GetDataDef(), first->GetDataDef());
  EXPECT_EQ(opener_->opens, 2);
  MovieDefImpl* keyless = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_NoImageCreatorKey);
  MovieDefImpl* keyless2 = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_NoImageCreatorKey);
  ASSERT_NE(keyless, nullptr);
  EXPECT_EQ(keyless2->GetDataDef(), keyless->GetDataDef());
  EXPECT_EQ(keyless2, keyless);
  EXPECT_NE(keyless->GetDataDef(), otherCreator->GetDataDef());
  EXPECT_EQ(opener_->opens, 3);
  for (MovieDefImpl* def : {first, sameAgain, otherCreator, keyless, keyless2}) def->Release();
  otherLog->Release();
  EXPECT_EQ(Impl()->GetResourceLib()->GetEntryCount(), 0u) << "every definition left the library";
  // Byte blocks never share: each has a name of its own.
  const SwfBytes bytes = Testing::SwfThreeFrameMovie("FWS").Bytes();
  MovieDefImpl* a = FromBytes(bytes, 0);
  MovieDefImpl* b = FromBytes(bytes, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->GetDataDef(), b->GetDataDef());
  EXPECT_TRUE(std::regex_match(a->GetFileURL(), std::regex("\\*Bytes@[0-9A-F]{16}\\*"))) << a->GetFileURL();
  EXPECT_EQ(a->GetFrameCount(), 3u);
  a->Release();
  b->Release();
}

TEST_F(LoaderImplTest, ConcurrentCallersOpenOnce) {
  const std::string path = Write("shared.swf", Testing::SwfThreeFrameMovie("FWS").Bytes());
  opener_->delayMs = 50;
  MovieDefImpl* results[2] = {};
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] { results[i] = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitFrame1); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(opener_->opens, 1);
  ASSERT_NE(results[0], nullptr);
  EXPECT_EQ(results[0], results[1]);
  for (MovieDefImpl* def : results) def->Release();
}

TEST_F(LoaderImplTest, HttpMoviesAreFetchedOnceAndCredentialsStayOutOfMessages) {
  const SwfBytes movie = Testing::SwfThreeFrameMovie("CWS").Bytes();
  Testing::LoopbackHttpServer::Response response;
  response.chunks = {std::string(movie.begin(), movie.end())};
  Testing::LoopbackHttpServer server(response);
  const std::string url = server.Url("/ui/menu.swf");
  MovieDefImpl* first = loader_->CreateMovie(url.c_str(), LoaderImpl::Load_WaitFrame1);
  ASSERT_NE(first, nullptr) << Messages();
  MovieDefImpl* second = loader_->CreateMovie(url.c_str(), LoaderImpl::Load_WaitFrame1);
  EXPECT_EQ(second, first);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(first->GetFrameCount(), 3u);
  EXPECT_EQ(first->GetSWFFlags(), 1u);
  EXPECT_EQ(Impl()->GetURLCacheSize(), 0u) << "the load task dropped its bytes when it went";
  first->Release();
  second->Release();

  Testing::LoopbackHttpServer::Response text;
  text.chunks = {"hello"};
  Testing::LoopbackHttpServer other(text);
  const std::string secret = "http://user:s3cret@127.0.0.1:" + std::to_string(other.Port()) + "/x.swf";
  EXPECT_EQ(loader_->CreateMovie(secret.c_str()), nullptr);
  EXPECT_EQ(Messages(), "Unknown file format at URL \"http://***@127.0.0.1:" + std::to_string(other.Port()) + "/x.swf\"|");

  // A URL that a movie names (an import here) does not reach the network.
  log_->messages.clear();
  auto* states = new LoadStates(Impl());
  URLBuilder::LocationInfo import;
  import.Use = 1;
  import.FileName = url.c_str();
  EXPECT_EQ(Impl()->CreateMovieFromURL(states, import, 0, nullptr, 0), nullptr);
  states->Release();
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Messages(), "Loader refused to fetch \"" + url + "\" named by a movie|");
}

TEST_F(LoaderImplTest, LoadStatesOpenFilesAndBuildPaths) {
  auto* states = new LoadStates(Impl());
  const struct {
    const char* url;
    const char* folder;
  } paths[] = {{"main.swf", ""}, {"ui/menu/main.swf", "ui/menu/"}, {"ui\\menu\\main.swf", "ui\\menu\\"},
               {"http://host/a/b.swf", "http://host/a/"}};
  for (const auto& p : paths) {
    states->SetRelativePath(p.url);
    EXPECT_STREQ(states->GetRelativePath().ToCStr(), p.folder) << p.url;
  }
  LoadStates* import = states->CloneForImport();
  EXPECT_TRUE(import->GetRelativePath().IsEmpty());
  EXPECT_EQ(import->GetGlyphMovies().GetSize(), 0u);
  EXPECT_EQ(import->GetLoader(), states->GetLoader());
  EXPECT_NE(import->GetBindStates(), states->GetBindStates());
  EXPECT_TRUE(*import->GetBindStates() == *states->GetBindStates());
  import->Release();
  states->Release();

  // Without a file opener: the error, unless the open is quiet.
  loader_->SetState(State_FileOpener, nullptr);
  auto* bare = new LoadStates(Impl());
  EXPECT_EQ(bare->OpenFile("x.swf", 0), nullptr);
  EXPECT_EQ(bare->OpenFile("y.swf", LoaderImpl::Load_QuietOpen), nullptr);
  EXPECT_EQ(Messages(), "Loader failed to open 'x.swf', FileOpener not installe|");
  bare->Release();
}

TEST_F(LoaderImplTest, RecursiveImportsAreRefused) {
  const std::string a = Write("a.swf", Testing::SwfThreeFrameMovie("FWS").Bytes());
  const std::string b = Write("b.swf", Testing::SwfThreeFrameMovie("FWS").Bytes());
  MovieDefImpl* defA = loader_->CreateMovie(a.c_str());
  MovieDefImpl* defB = loader_->CreateMovie(b.c_str());
  ASSERT_NE(defA, nullptr);
  ASSERT_NE(defB, nullptr);
  LoaderImpl::ImportStack nodeB{defB, nullptr};
  LoaderImpl::ImportStack nodeA{defA, &nodeB};
  auto* states = new LoadStates(Impl());
  // The chain's last movie imports itself: returned at once.
  defB->AddRef();
  EXPECT_EQ(Impl()->CheckImportRecursion(defB, nullptr, states, LoaderImpl::Load_WaitCompletion, &nodeA), defB);
  defB->Release();
  // A movie further up the chain: refused, with the chain.
  defA->AddRef();
  EXPECT_EQ(Impl()->CheckImportRecursion(defA, nullptr, states, 0, &nodeA), nullptr);
  EXPECT_EQ(Messages(), "Recursive import detected. Import stack:\n" + a + "\n" + b + "\n" + a + "|");
  states->Release();
  defA->Release();
  defB->Release();
}

TEST_F(LoaderImplTest, TaskManagerRunsLoadsThatTheCallerWaitsFor) {
  auto* manager = new LoaderTestThreadManager;
  loader_->SetState(State_TaskManager, manager);
  const std::string path = Write("async.swf", Testing::SwfThreeFrameMovie("CZL").Bytes());
  MovieDefImpl* def = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitFrame1);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(manager->submitted, 1);
  EXPECT_GE(def->GetLoadingFrame(), 1u) << "the caller waited for frame 1, bound on the manager's thread";
  EXPECT_NE(def->GetBindState() & MovieBindData::Bind_FirstFrame, 0u);
  def->WaitForLoadFinish(false);
  EXPECT_EQ(def->GetDataDef()->GetLoadData()->GetLoadState(), MovieLoadData::Load_Finished);
  EXPECT_EQ(def->GetBindState(), 0x302u);
  def->Release();
  // Completion wanted: the caller's thread runs the load, the manager is not asked.
  MovieDefImpl* sync = loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(manager->submitted, 1);
  sync->Release();
  manager->Join();
  loader_->SetState(State_TaskManager, nullptr);
  manager->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
