// The frame loop of a movie's load: tags are read one after the other and handed to their
// loaders; every ShowFrame finishes a frame, which readers on other threads may then use.

#include "uikit/kernel/log.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_bind_task.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/movie_load_sync.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/progress_handler.h"
#include "uikit/orl/tag_loader_table.h"

namespace Calyxa::Orl {

namespace {

// Frames are announced in batches: after the first, then whenever this many tag bytes have
// passed since the last wake-up, and before any tag larger than 8 KiB.
constexpr uint32_t kWakeTagSize = 8192;

}  // namespace

void MovieLoadData::LoadFrames(MovieLoadTask* task, MovieBindTask* bindTask) {
  ResizeFrameLists(header_.FrameCount);
  Stream& stream = task->GetFileStream();
  stream.LogParse("Note: SWF Frame Rate = %f, Frames = %d\n", double(header_.FrameRate), int(header_.FrameCount));
  tagCount_ = 0;
  uint32_t threshold = header_.FileLength / 30;
  if (threshold < kWakeTagSize) threshold = kWakeTagSize;
  uint32_t bytesSinceWake = 0;
  bool frameSinceWake = false;
  const int32_t dataEnd = task->GetBody().DataEnd;
  auto* progress = static_cast<ProgressHandler*>(task->GetLoadStates()->GetProgressHandler());
  // An attached binding binds what is left and learns that no more frames come.
  auto endBinding = [bindTask] {
    if (bindTask) {
      while (bindTask->BindNextFrame() == MovieBindData::Bind_Binding) {
      }
    }
  };

  while (stream.GetPosition() < dataEnd) {
    if (IsCancelRequested()) {
      task->DiscardFrameTags();
      if (bindTask) bindTask->GetBindData()->SetBindStateLow(MovieBindData::Bind_Cancelled);
      SetLoadState(GetLoadedFrames(), Load_Cancelled);
      return;
    }
    TagInfo info;
    stream.ReadTagHeader(&info);
    bytesSinceWake += info.TagLength;
    if (frameSinceWake && (GetLoadedFrames() == 1 || bytesSinceWake > threshold || info.TagLength > kWakeTagSize)) {
      if (sync_) sync_->SyncCondition.NotifyAll();
      wakeCount_.fetch_add(1, std::memory_order_acq_rel);
      frameSinceWake = false;
      bytesSinceWake = 0;
    }
    if (progress) {
      const ProgressHandler::TagInfo tag{url_.ToCStr(), info.TagType, info.TagOffset, info.TagLength,
                                         info.TagDataOffset};
      progress->LoadTag(tag, false);
    }
    if (info.TagType != Tag_ShowFrame) {
      if (TagLoaderFunc loader = GetTagLoader(info.TagType)) {
        loader(task, info);
      } else {
        stream.LogParse("*** no tag loader for type %d\n", int(info.TagType));
      }
    }
    stream.CloseTag();
    ++tagCount_;
    if (info.TagType == Tag_ShowFrame) {
      if (!FinishFrame(task, false)) {
        endBinding();
        return;
      }
      stream.LogParse("  ShowFrame\n");
      frameSinceWake = true;
      if (bindTask) bindTask->BindNextFrame();
    } else if (info.TagType == Tag_End && stream.GetPosition() != dataEnd) {
      task->GetLoadStates()->LogWarning(
          "Loader - Stream-end tag hit, but not at the end of the file yet; stopping for safety");
      break;
    }
    // Every tag moves the stream on (a seek the file refuses could leave it in place), and the
    // tags end with the file, whatever its header declared.
    if (stream.GetPosition() <= info.TagOffset || stream.HasReadPastEnd()) break;
  }

  if (task->GetPendingTagCount(task->GetTagListSelector()) > 0 ||
      (task->GetTagListSelector() == MovieLoadTask::List_Root &&
       task->GetPendingTagCount(MovieLoadTask::List_InitActions) > 0)) {
    FinishFrame(task, true);
  } else {
    SetLoadState(GetLoadedFrames(), Load_Finished);
  }
  endBinding();
}

bool MovieLoadData::FinishFrame(MovieLoadTask* task, bool last) {
  task->FlushFrameTags();
  FrameBindRecord* record = task->TakeFrameBindRecord();
  if (sync_) sync_->SyncMutex.Lock();
  if (record) {
    frameRecords_.Append(record);
    loadedFrames_.fetch_add(1, std::memory_order_acq_rel);
    if (last) loadState_.store(Load_Finished, std::memory_order_release);
  } else {
    loadState_.store(Load_Failed, std::memory_order_release);
  }
  if (sync_) {
    // Other frames are announced in batches by the frame loop.
    if (last || !record) sync_->SyncCondition.NotifyAll();
    sync_->SyncMutex.Unlock();
  }
  return record != nullptr;
}

}  // namespace Calyxa::Orl
