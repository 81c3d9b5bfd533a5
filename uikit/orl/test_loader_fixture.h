#pragma once
// Test support: a kit with a loader (a counting file opener, zlib support, a recording log) and a
// folder for movie files, for the tests of the movie loader; and a task manager that runs every
// task it takes on a thread of its own.

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/task_manager.h"
#include "uikit/orl/test_swf_writer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Testing {

// Counts the files it opens; can be slowed down to make callers meet.
class LoaderTestOpener : public FileOpener {
 public:
  File* OpenFile(const char* path, int32_t flags, int32_t mode) override {
    ++opens;
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return FileOpener::OpenFile(path, flags, mode);
  }
  std::atomic<int> opens{0};
  int delayMs = 0;
};

// Runs every task it accepts on a thread of its own.
class LoaderTestThreadManager : public Orl::TaskManager {
 public:
  ~LoaderTestThreadManager() override { Join(); }
  bool SubmitTask(Orl::Task* task) override {
    ++submitted;
    task->AddRef();
    threads.emplace_back([task, this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      task->Execute();
      task->Release();
    });
    return true;
  }
  void AbandonTask(Orl::Task*) override { ++abandoned; }
  void Join() {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
  std::vector<std::thread> threads;
  std::atomic<int> submitted{0}, abandoned{0};
  int delayMs = 20;
};

class LoaderTestBase : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    opener_ = new LoaderTestOpener;
    zlib_ = new ZlibSupport;
    loader_ = new Loader(opener_, zlib_);
    log_ = new RecordingLog;
    loader_->SetLog(log_);
  }
  void TearDown() override {
    loader_->Release();
    opener_->Release();
    zlib_->Release();
    log_->Release();
    KitTest::TearDown();
  }

  std::string Write(const char* name, const SwfBytes& bytes) {
    const std::string path = folder_.PathOf(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  Orl::LoaderImpl* Impl() const { return loader_->GetLoaderImpl(); }
  std::string Messages() const {
    std::string all;
    for (const auto& m : log_->messages) all += m.text + "|";
    return all;
  }
  Orl::MovieDefImpl* FromBytes(const SwfBytes& bytes, uint32_t flags) {
    auto* states = new Orl::LoadStates(Impl());
    Orl::MovieDefImpl* def = Impl()->CreateMovieFromBytes(states, bytes.data(), bytes.size(), flags, nullptr, 0);
    states->Release();
    return def;
  }

  TestFolder folder_{"calyxa_loader"};
  LoaderTestOpener* opener_ = nullptr;
  ZlibSupport* zlib_ = nullptr;
  Loader* loader_ = nullptr;
  RecordingLog* log_ = nullptr;
};

}  // namespace Calyxa::Testing
