/*
 * Builds and fills sprite definitions. The constructor and InitEmpty give a frame table of at
 * least one frame without tags. ReadSpriteFrames reads a DefineSprite tag's body through the movie
 * load task, making the definition the task's loading sprite for the whole read. It moves
 * loadingFrame_ on after each ShowFrame, once the task has flushed its pending tags.
 * SetLoadingPlaylistFrame and AddFrameName act on whichever frame loadingFrame_ names when they
 * are called, and tags that cannot be stored are destroyed here.
 */
#include "uikit/orl/display/sprite_def.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/linear_page_allocator.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/progress_handler.h"
#include "uikit/orl/tag_loader_table.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

// The DefineSprite tag code; ReadSpriteFrames skips such a tag found inside a sprite.
constexpr uint32_t kDefineSpriteTag = 39;

// Falls back to the global log when the caller passes none.
Log* SpriteLog(Log* log) { return log ? log : Log::GetGlobalLog(); }

}  // namespace

SpriteDef::SpriteDef(MovieDataDef* movie, uint32_t frameCount)
    : movie_(movie), frameCount_(frameCount < 1 ? 1 : frameCount) {
  // frameCount_ is already raised to at least 1, so frame 0 always exists; for example, a
  // frameCount of 0 still gives a one-frame table.
  GrowFrameTable(frameCount_);
}

SpriteDef::~SpriteDef() {
  // Frame tags go first, then the scaling grid returns to GlobalHeap and the attached object loses
  // this definition's reference.
  DestroyFrames();
  if (scale9Grid_) GlobalHeap->Free(scale9Grid_);
  if (attached_) attached_->Release();
}

void SpriteDef::DestroyFrames() { frames_.DestroyTags(); }

void SpriteDef::InitEmpty() {
  DestroyFrames();
  // Emptying the table first matters because GrowFrameTable only grows; without it, a larger
  // earlier table would keep its extra frames.
  frames_.Resize(0);
  frameCount_ = 1;
  GrowFrameTable(1);
}

void SpriteDef::SetAttached(RefCountBaseNTS* object) {
  // AddRef comes before Release so that passing the object already attached cannot free it in
  // between.
  if (object) object->AddRef();
  if (attached_) attached_->Release();
  attached_ = object;
}

void SpriteDef::GrowFrameTable(uint32_t frames) {
  // A smaller request changes nothing: existing frames and their tags stay.
  if (frames > frames_.GetSize()) frames_.Resize(frames);
}

int32_t SpriteDef::GetLabelFrame(const char* label) {
  // A null label finds nothing and yields -1, as an unknown label does.
  const uint32_t* frame = label ? labels_.Get(String(label)) : nullptr;
  return frame ? int32_t(*frame) : -1;
}

void SpriteDef::SetLoadingPlaylistFrame(const FrameTagList& tags, Log* log) {
  if (loadingFrame_ < frames_.GetSize()) {
    // Stored tags belong to the table; if Set fails they fall through and are destroyed like
    // refused ones.
    if (frames_.Set(loadingFrame_, tags)) return;
  } else {
    Log::LogError(SpriteLog(log), "Invalid SWF file: failed to load sprite's frame #%d since total frames counter is %d",
                  int(loadingFrame_ + 1), int(frames_.GetSize()));
  }
  // Refused tags are destroyed here, so none outlive the read.
  FrameTagList dropped = tags;
  DestroyTagList(dropped.Tags, dropped.Count);
}

void SpriteDef::AddFrameName(const String& label, Log* log) {
  // Checked against the declared count, not the table size: a label on an extra frame beyond
  // frameCount_ is dropped even though that frame's tags are kept.
  if (loadingFrame_ >= frameCount_) {
    Log::LogError(log, "AddFrameName(%d, '%s') -- frame is out of range (frameCount = %d; skipping",
                  int(loadingFrame_), label.ToCStr(), int(frameCount_));
    return;
  }
  // A repeated label is logged, then moved by the Set below to the current frame.
  if (const uint32_t* earlier = labels_.Get(label)) {
    Log::LogError(log, "AddFrameName(%d, '%s') -- frame name already assigned to frame %d; overriding",
                  int(loadingFrame_), label.ToCStr(), int(*earlier));
  }
  // Only the exact lower-case names mark a button state.
  const char* text = label.ToCStr();
  if (text && text[0] == '_') {
    if (std::strcmp(text, "_up") == 0) buttonStates_ |= ButtonState_Up;
    if (std::strcmp(text, "_down") == 0) buttonStates_ |= ButtonState_Down;
    if (std::strcmp(text, "_over") == 0) buttonStates_ |= ButtonState_Over;
  }
  labels_.Set(label, loadingFrame_);
}

void SpriteDef::SetScale9Grid(const RectF& grid) { StoreScale9Grid(&scale9Grid_, grid); }

void ReadSpriteFrames(SpriteDef* sprite, MovieLoadTask* task, uint32_t spriteId) {
  Stream& stream = task->GetStream();
  // The end of the DefineSprite tag; the loop reads the sprite's own tags up to it.
  const int32_t end = stream.GetTagEndPosition();
  task->SetLoadingSprite(sprite);
  const uint32_t declared = stream.ReadU16();
  // A declared count of 0 becomes 1, as in the constructor.
  sprite->frameCount_ = declared < 1 ? 1 : declared;
  sprite->GrowFrameTable(sprite->frameCount_);
  sprite->loadingFrame_ = 0;
  LoadStates* states = task->GetLoadStates();
  auto* progress = static_cast<ProgressHandler*>(states->GetProgressHandler());
  auto extraFrameCheck = [&] {
    // Runs before a frame is flushed. For example, with 2 frames declared, a third ShowFrame finds
    // loadingFrame_ 2, so the table grows to 3 and the extra frame is logged.
    if (sprite->loadingFrame_ < sprite->frames_.GetSize()) return;
    sprite->GrowFrameTable(sprite->loadingFrame_ + 1);
    states->LogError("An extra frame is found for sprite id = %d, framecnt = %d, actual frames = %d", int(spriteId),
                     int(sprite->frameCount_), int(sprite->loadingFrame_ + 1));
  };
  while (stream.GetPosition() < end) {
    TagInfo info;
    stream.ReadTagHeader(&info);
    if (progress) {
      const ProgressHandler::TagInfo tag{sprite->movie_->GetFileURL(), info.TagType, info.TagOffset, info.TagLength,
                                         info.TagDataOffset};
      progress->LoadTag(tag, true);
    }
    // ShowFrame closes the frame: pending tags are flushed for loadingFrame_ before it moves on.
    if (info.TagType == Tag_ShowFrame) {
      extraFrameCheck();
      task->FlushFrameTags();
      ++sprite->loadingFrame_;
    } else if (info.TagType != kDefineSpriteTag) {
      // A sprite inside a sprite would need a third level of tag ends and would take over the
      // task's sprite: such a tag is skipped.
      if (TagLoaderFunc loader = GetTagLoader(info.TagType)) loader(task, info);
    }
    stream.CloseTag();
    // The End tag ends the sprite's tags, and so does the end of the file: a damaged length must
    // not make the loader read millions of zeros as tags.
    if (info.TagType == Tag_End || stream.HasReadPastEnd() || stream.GetPosition() <= info.TagOffset) break;
  }
  // Tags left pending after the last ShowFrame still form one more frame.
  if (task->GetPendingTagCount(MovieLoadTask::List_Sprite) > 0) {
    extraFrameCheck();
    task->FlushFrameTags();
  }
  task->SetLoadingSprite(nullptr);
}

}  // namespace Calyxa::Orl
