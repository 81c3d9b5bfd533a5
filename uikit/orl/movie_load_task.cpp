/*
 * Reads one movie's stream as a load task and hands its frames to the movie's load data:
 * ReadHeader fills header_ and body_, then Execute lets the load data drive frame reading through
 * this task. While a frame is read, its tags collect in one of three working arrays, picked by
 * SetLoadingSprite for ordinary tags and fixed for init actions. FlushFrameTags moves them into
 * the movie's tag memory at a frame's end. Resource, font and import records go onto movie-wide
 * lists, and per-frame counts and first entries build up until TakeFrameBindRecord packs them into
 * a FrameBindRecord and starts the next frame afresh.
 */
#include "uikit/orl/movie_load_task.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_data_creator.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_bind_task.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/render/image/jpeg_tables_data.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl {

MovieLoadTask::MovieLoadTask(MovieDataDef* dataDef, LoadStates* loadStates, uint32_t loadFlags)
    : LoadTask(Type_MovieLoad, loadStates),
      dataDef_(dataDef),
      stream_(nullptr, loadStates->GetLog(), loadStates->GetParseControl()),
      loadFlags_(loadFlags) {
  // With a parse control present, its value becomes the parse flags; otherwise parseFlags_ keeps
  // its initial value.
  if (LoaderOptionsState* control = loadStates->GetParseControl()) parseFlags_ = uint32_t(control->Value);
  // The task holds its own reference to the load data, given back only at the end of the
  // destructor.
  loadData_ = dataDef ? dataDef->GetLoadData() : nullptr;
  if (loadData_) loadData_->AddRef();
}

MovieLoadTask::~MovieLoadTask() {
  // Only URLs with a protocol have data held by the loader, so only those are released.
  if (loadData_) {
    const String& url = loadData_->GetURL();
    if (url.HasProtocol()) {
      if (LoaderImpl* loader = GetLoadStates()->GetLoader()) loader->ReleaseURLData(url);
    }
  }
  stream_.ShutDown();
  if (bindTask_) bindTask_->Release();
  bindTask_ = nullptr;
  // Everything on the movie's heap goes before the waiters wake: the last of them may destroy it.
  if (jpegTables_) jpegTables_->Release();
  jpegTables_ = nullptr;
  if (loadData_) DiscardFrameTags();
  for (TagArray& array : lists_) {
    if (array.Tags) GlobalHeap->Free(array.Tags);
    array.Tags = nullptr;
  }
  if (loadData_) {
    // Marking the load finished comes after all tag memory is discarded and freed.
    loadData_->SetLoadTaskFinished();
    loadData_->Release();
  }
}

bool MovieLoadTask::ReadHeader(File* file) {
  if (!loadData_) return false;
  LoadStates* states = GetLoadStates();
  // Fills header_ and body_; TakeFrameBindRecord later measures frames from body_.DataStart.
  if (!ReadMovieHeader(&stream_, &header_, &body_, file, states->GetLog(), states->GetZlibSupport(),
                       states->GetParseControl(), true)) {
    return false;
  }
  loadData_->SetFileAttributes(body_.FileAttributes);
  loadData_->SetHeader(header_);
  return true;
}

void MovieLoadTask::Execute() {
  // Frame reading runs inside the load data, which calls back into this task for tags and records.
  if (loadData_) loadData_->LoadFrames(this, bindTask_);
}

void MovieLoadTask::OnAbandon(bool started) {
  if (!loadData_) return;
  if (started) {
    // A task that is already running stops by itself once it sees the cancel request.
    loadData_->RequestCancel();
    return;
  }
  // It will never run: readers waiting for its frames must not wait for ever.
  if (bindTask_) bindTask_->GetBindData()->SetBindStateLow(MovieBindData::Bind_Cancelled);
  loadData_->SetLoadState(loadData_->GetLoadedFrames(), MovieLoadData::Load_Cancelled);
}

void MovieLoadTask::AttachBindTask(MovieBindTask* bindTask) {
  // Taking the new reference before dropping the old one keeps re-attaching the same task from
  // freeing it.
  if (bindTask) bindTask->AddRef();
  if (bindTask_) bindTask_->Release();
  bindTask_ = bindTask;
}

bool MovieLoadTask::IsActionScript3() const {
  // The file attributes are the ones ReadHeader stored in the load data.
  return (loadData_->GetFileAttributes() & kFileAttr_ActionScript3) != 0;
}

uint32_t MovieLoadTask::GetBytesLeftInTag() {
  Stream& stream = GetStream();
  // Computed in 64 bits, so a position past the tag's end gives a negative value rather than a
  // huge unsigned one; that case and reading outside any tag both return 0.
  const int64_t left = int64_t(stream.GetTagEndPosition()) - stream.GetPosition();
  return stream.GetTagDepth() > 0 && left > 0 ? uint32_t(left) : 0;
}

const uint8_t* MovieLoadTask::ReadTagBytes(uint32_t length, uint32_t* got) {
  // A tag may claim more than a compressed file holds: memory follows the bytes that arrive.
  constexpr uint32_t kStep = 64 * 1024;
  Stream& stream = GetStream();
  uint32_t have = 0;
  while (have < length) {
    // For a length of 150000 the steps are 65536, 65536 and 18928; the buffer grows only as far as
    // the next step needs.
    const uint32_t step = length - have < kStep ? length - have : kStep;
    if (scratch_.GetSize() < size_t(have) + step && !scratch_.Resize(size_t(have) + step)) break;
    const int32_t n = stream.ReadToBuffer(scratch_.GetData() + have, int32_t(step));
    have += n > 0 ? uint32_t(n) : 0;
    // A short read ends the loop: with 10000 bytes on the first step, *got is 10000 and the buffer
    // holds 65536.
    if (n < int32_t(step)) break;
  }
  *got = have;
  return scratch_.GetData();
}

uint32_t MovieLoadTask::ReadColor(uint32_t tagType) {
  // Tag types above 22 read four colour components (RGBA); the rest read three (RGB).
  return tagType > 22 ? GetStream().ReadRgba() : GetStream().ReadRgb();
}

void MovieLoadTask::SetLoadingSprite(SpriteDef* sprite) {
  sprite_ = sprite;
  // A null sprite sends later execute tags back to the root list.
  selector_ = sprite ? List_Sprite : List_Root;
}

// ---------------------------------------------------------------------------------------------
// Frame tags

bool MovieLoadTask::PushTag(TagArray& array, ExecuteTag* tag) {
  if (array.Count == array.Capacity) {
    // Arrays stop growing at 2^28 slots, and the caller destroys the tag it could not add.
    if (array.Capacity >= (1u << 28)) return false;
    // Growth is a quarter, rounded up to a multiple of 16: 32 becomes 40, then 50 rounds to 64.
    uint32_t capacity = array.Capacity < 32 ? 32 : array.Capacity + array.Capacity / 4;
    capacity = (capacity + 15) & ~15u;
    void* block = array.Tags ? GlobalHeap->Realloc(array.Tags, sizeof(ExecuteTag*) * capacity)
                             : loadData_->GetHeap()->Alloc(sizeof(ExecuteTag*) * capacity);
    if (!block) return false;
    array.Tags = static_cast<ExecuteTag**>(block);
    array.Capacity = capacity;
  }
  array.Tags[array.Count++] = tag;
  return true;
}

void MovieLoadTask::AddExecuteTag(ExecuteTag* tag) {
  // A tag that cannot be stored is destroyed in place; its storage is not freed here.
  if (tag && !PushTag(lists_[selector_], tag)) tag->~ExecuteTag();
}

void MovieLoadTask::AddInitActionTag(ExecuteTag* tag) {
  if (tag && !PushTag(lists_[List_InitActions], tag)) tag->~ExecuteTag();
}

void MovieLoadTask::EmptyTagArray(TagArray& array) {
  array.Count = 0;
  // At most 32 slots are kept from one frame to the next.
  if (array.Capacity > 32) {
    // When the shrinking realloc fails, the larger block is kept with its capacity.
    if (void* block = GlobalHeap->Realloc(array.Tags, sizeof(ExecuteTag*) * 32)) {
      array.Tags = static_cast<ExecuteTag**>(block);
      array.Capacity = 32;
    }
  }
}

ExecuteTag** MovieLoadTask::TakeTags(TagArray& array, uint32_t* count) {
  *count = 0;
  if (array.Count == 0) return nullptr;
  // Copying into tag memory lets the working array be reused for the next frame while the frame
  // keeps its tags.
  auto* tags = static_cast<ExecuteTag**>(loadData_->AllocTagMemory(sizeof(ExecuteTag*) * array.Count));
  if (!tags) {
    // No room to keep them: the frame goes without its tags.
    uint32_t n = array.Count;
    ExecuteTag** dropped = array.Tags;
    for (uint32_t i = 0; i < n; ++i) dropped[i]->~ExecuteTag();
    EmptyTagArray(array);
    return nullptr;
  }
  std::memcpy(tags, array.Tags, sizeof(ExecuteTag*) * array.Count);
  *count = array.Count;
  EmptyTagArray(array);
  return tags;
}

void MovieLoadTask::FlushFrameTags() {
  Log* log = GetLoadStates()->GetLog();
  FrameTagList list;
  // While a sprite is loading, only the sprite list is taken; root and init-action tags wait for a
  // root frame.
  if (selector_ == List_Sprite) {
    list.Tags = TakeTags(lists_[List_Sprite], &list.Count);
    if (sprite_) {
      sprite_->SetLoadingPlaylistFrame(list, log);
    } else {
      // Sprite tags with no sprite to own them are destroyed.
      DestroyTagList(list.Tags, list.Count);
    }
    return;
  }
  list.Tags = TakeTags(lists_[List_Root], &list.Count);
  loadData_->SetPlaylistFrame(list, log);
  FrameTagList init;
  init.Tags = TakeTags(lists_[List_InitActions], &init.Count);
  // The init-action frame is set on every root frame, even with no tags, as a null list of count
  // 0.
  loadData_->SetInitActionFrame(init, log);
}

void MovieLoadTask::DiscardFrameTags() {
  for (TagArray& array : lists_) {
    for (uint32_t i = 0; i < array.Count; ++i) array.Tags[i]->~ExecuteTag();
    EmptyTagArray(array);
  }
}

FrameBindRecord* MovieLoadTask::TakeFrameBindRecord() {
  void* memory = loadData_->AllocTagMemory(sizeof(FrameBindRecord));
  FrameBindRecord* record = memory ? new (memory) FrameBindRecord : nullptr;
  if (record) {
    record->FrameIndex = loadData_->GetLoadedFrames();
    // Byte count of the frame's end from the start of the movie data, cut to 32 bits.
    record->BytesLoaded = uint32_t(stream_.GetPosition() - body_.DataStart);
    record->FontCount = frameFonts_;
    record->ImportCount = frameImports_;
    record->ResourceDataCount = frameResourceData_;
    record->FirstImport = firstImport_;
    record->FirstFont = firstFont_;
    record->FirstResourceData = firstResourceData_;
  }
  // The per-frame counters are reset even when the record could not be allocated.
  frameFonts_ = frameImports_ = frameResourceData_ = 0;
  firstImport_ = nullptr;
  firstFont_ = nullptr;
  firstResourceData_ = nullptr;
  return record;
}

// ---------------------------------------------------------------------------------------------
// Records for the binding

bool MovieLoadTask::AddDataResource(ResourceHandle* out, uint32_t id, const ResourceData& data) {
  // The binding index is claimed before the record exists, and the record takes that index from
  // out.
  if (!loadData_->AllocBindingIndex(out, id)) return false;
  void* memory = loadData_->AllocTagMemory(sizeof(ResourceDataRecord));
  if (!memory) return false;
  auto* record = new (memory) ResourceDataRecord;
  record->Data = data;
  record->BindingIndex = out->GetBindingIndex();
  // The creator keeps its data counted for as long as the record holds it.
  if (data.Creator) data.Creator->AddRef(data.Data);
  // A frame's records are a run in the movie-wide list: frameResourceData_ of them, reached by
  // Next from this first one.
  if (!firstResourceData_) firstResourceData_ = record;
  loadData_->GetResourceDataRecords().Append(record);
  ++frameResourceData_;
  return true;
}

bool MovieLoadTask::AddFontResource(ResourceHandle* out, uint32_t id, Font* font) {
  if (!font) return false;
  ResourceData data;
  data.Creator = &FontDataCreator::Instance;
  data.Data = font;
  // A font is recorded twice under the same binding index: once as resource data made through the
  // font creator, and once as a font record with its own reference.
  if (!AddDataResource(out, id, data)) return false;
  void* memory = loadData_->AllocTagMemory(sizeof(FontRecord));
  if (!memory) return false;
  auto* record = new (memory) FontRecord;
  record->Id = id;
  record->Font = font;
  font->AddRef();
  record->BindingIndex = out->GetBindingIndex();
  if (!firstFont_) firstFont_ = record;
  loadData_->GetFontRecords().Append(record);
  ++frameFonts_;
  return true;
}

void MovieLoadTask::AddImport(ImportRecord* record) {
  // Sequence numbers keep counting across frames, since TakeFrameBindRecord does not reset them,
  // so they order imports over the whole movie.
  record->SequenceNumber = importSequence_++;
  if (!firstImport_) firstImport_ = record;
  loadData_->GetImportRecords().Append(record);
  ++frameImports_;
}

}  // namespace Calyxa::Orl
