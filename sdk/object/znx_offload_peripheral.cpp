/*
 * Writes an object's content out to one temporary file and reads it back, keeping an in-memory
 * record of where each object's live entry starts. UnloadContentOf appends a marker byte, then
 * lets the object write itself through TempFileContentStream. LoadContentOf seeks to the recorded
 * offset, checks the marker and lets the object read itself back. A repeated unload first marks
 * the old entry freed, so each object has at most one live entry. Separately, a mutex-guarded
 * manager count creates the two process-wide peripherals with the first manager and deletes them
 * with the last.
 */
#include "sdk/object/znx_offload_peripheral.h"

#include <mutex>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/object/znx_object.h"

namespace {

// The object's view of the temporary file, from the current position on.
class TempFileContentStream : public ZnxObjectContentStream {
 public:
  // Holds the file stream by reference, so it must not outlive the peripheral's stream; it reads
  // and writes from wherever the stream's position already is.
  explicit TempFileContentStream(ZnxTempFileStream& stream) : mStream(stream) {}

  int64_t Write(const void* bytes, int64_t size) override {
    return Move(size, [&](int64_t done, int32_t chunk) {
      return mStream.Write(static_cast<const uint8_t*>(bytes) + done, chunk);
    });
  }
  int64_t Read(void* bytes, int64_t size) override {
    return Move(size, [&](int64_t done, int32_t chunk) {
      return mStream.Read(static_cast<uint8_t*>(bytes) + done, chunk);
    });
  }
  int64_t GetRemaining() const override {
    const int64_t position = mStream.GetPosition();
    const int64_t size = mStream.GetSize();
    // A negative position, or one past the end, reports nothing remaining instead of a negative
    // count.
    return position < 0 || size < position ? 0 : size - position;
  }

 private:
  // The file layer moves at most 2^31 - 1 bytes at a time.
  template <typename Step>
  int64_t Move(int64_t size, Step step) {
    // Zero or negative sizes move nothing and report 0.
    if (size <= 0) return 0;
    int64_t done = 0;
    while (done < size) {
      const int64_t left = size - done;
      // Caps each step at 0x40000000 bytes. A 5-byte request is one step of 5, while 0x50000000
      // bytes takes a full step and then one of 0x10000000.
      const int32_t chunk = left > 0x40000000 ? 0x40000000 : static_cast<int32_t>(left);
      const int32_t moved = step(done, chunk);
      // A failed step ends the loop, so the result is the count actually moved, which callers
      // compare with what they asked for.
      if (moved <= 0) break;
      done += moved;
      // A short step also ends the loop instead of retrying the rest.
      if (moved < chunk) break;
    }
    return done;
  }

  ZnxTempFileStream& mStream;
};

// Guards the manager count and both pointers; the getters lock too, so they never see a half-made
// pair.
std::mutex sPeripheralLock;
int32_t sManagerCount = 0;
ZnxNullOffloadPeripheral* sNullPeripheral = nullptr;
ZnxTempFileOffloadPeripheral* sTempFilePeripheral = nullptr;

}  // namespace

// ---- the process-wide peripherals ----------------------------------------------------------

ZnxOffloadPeripheral* ZnxOffloadPeripheral::GetNullPeripheral() {
  std::lock_guard<std::mutex> lock(sPeripheralLock);
  return sNullPeripheral;
}

ZnxOffloadPeripheral* ZnxOffloadPeripheral::GetTempFilePeripheral() {
  std::lock_guard<std::mutex> lock(sPeripheralLock);
  return sTempFilePeripheral;
}

void ZnxOffloadPeripheral::ManagerCreated() {
  std::lock_guard<std::mutex> lock(sPeripheralLock);
  // Only the first manager, taking the count from 0 to 1, creates the peripherals; later ones just
  // count.
  if (sManagerCount++ > 0) return;
  sNullPeripheral = ZnxNew<ZnxNullOffloadPeripheral>();
  sTempFilePeripheral = ZnxNew<ZnxTempFileOffloadPeripheral>();
}

void ZnxOffloadPeripheral::ManagerDestroyed() {
  std::lock_guard<std::mutex> lock(sPeripheralLock);
  // A call with no manager counted is ignored, so an extra call cannot drive the count negative.
  // The last manager deletes both and nulls the pointers the getters return.
  if (sManagerCount <= 0 || --sManagerCount > 0) return;
  ZnxDelete(sNullPeripheral);
  ZnxDelete(sTempFilePeripheral);
  sNullPeripheral = nullptr;
  sTempFilePeripheral = nullptr;
}

// ---- the temporary-file peripheral ---------------------------------------------------------

ZnxTempFileOffloadPeripheral::~ZnxTempFileOffloadPeripheral() {
  mStream.Discard();
  FreeRecords();
}

void ZnxTempFileOffloadPeripheral::FreeRecords() {
  for (Record* record : mRecords) ZnxDelete(record);
  mRecords.Clear();
  mIndex.Clear();
}

// Unhooks the record from the index and from the array (a linear search) before deleting it, so
// neither keeps a dangling pointer.
void ZnxTempFileOffloadPeripheral::DropRecord(Record* record) {
  mIndex.Remove(record->mObject);
  for (int32_t i = 0; i < mRecords.GetCount(); ++i) {
    if (mRecords[i] == record) {
      mRecords.RemoveAt(i);
      break;
    }
  }
  ZnxDelete(record);
}

bool ZnxTempFileOffloadPeripheral::Reset() {
  mStream.Discard();
  FreeRecords();
  // Discard and FreeRecords leave no file and no records; Open with null then starts a new file,
  // and its result is Reset's result.
  return mStream.Open(nullptr);
}

int64_t ZnxTempFileOffloadPeripheral::GetEntryOffset(const ZnxObject* object) const {
  const auto* node = mIndex.Find(object);
  return node ? node->GetValue()->mOffset : -1;
}

bool ZnxTempFileOffloadPeripheral::FreeEntry(Record* record) {
  // A record whose offset is already -1 has nothing to free.
  if (record->mOffset < 0) return false;
  mStream.SetPosition(record->mOffset);
  uint8_t marker = 0;
  // Only a byte that reads as one of the two markers is rewritten, so an offset that points
  // elsewhere does not overwrite object data.
  if (mStream.Read(&marker, 1) != 1 || (marker != kLive && marker != kFreed)) return false;
  mStream.SetPosition(record->mOffset);
  const uint8_t freed = kFreed;
  if (mStream.Write(&freed, 1) != 1) return false;
  // From here GetEntryOffset reports -1 and LoadContentOf refuses the object until a new entry is
  // written.
  record->mOffset = -1;
  return true;
}

bool ZnxTempFileOffloadPeripheral::UnloadContentOf(ZnxObject* object) {
  // Only content that is currently loaded can be written out.
  if (!object || !object->IsContentLoaded()) return false;
  if (!mStream.Open(nullptr)) return false;

  auto* indexed = mIndex.Find(object);
  Record* record = indexed ? indexed->GetValue() : nullptr;
  // The old entry is marked freed before the new one is written; its bytes stay in the file, since
  // space is never reused.
  if (record) FreeEntry(record);
  const int64_t zero = 0;
  const int32_t end = 2;
  // Moves to the file's end (offset zero from the origin named end), so the new entry is appended.
  // In the tests a second unload of a 4-byte content lands at 5, after the first entry's marker
  // and 4 bytes.
  mStream.Seek(&zero, &end);

  const bool isNew = record == nullptr;
  if (isNew) {
    record = ZnxNew<Record>();
    record->mObject = object;
    record->mOffset = -1;
  }
  bool written = false;
  const int64_t offset = mStream.GetPosition();
  const uint8_t live = kLive;
  if (offset >= 0 && mStream.Write(&live, 1) == 1) {
    TempFileContentStream content(mStream);
    written = object->ContentWriteTo(content);
  }
  // The record takes the new offset only once the object's write succeeded; a failed write leaves
  // its marker byte but no record pointing at it.
  if (written) {
    record->mOffset = offset;
    if (isNew) {
      mRecords.Add(record);
      mIndex.Insert(object, record);
    }
  } else if (isNew) {
    ZnxDelete(record);
  } else {
    // Its old entry is gone and the new one failed: a record left behind would point
    // nowhere, so the object simply has no stored content any more.
    DropRecord(record);
  }
  // Flushed on success and on failure alike.
  mStream.Flush();
  return written;
}

bool ZnxTempFileOffloadPeripheral::LoadContentOf(ZnxObject* object) {
  if (!mStream.Open(nullptr)) return false;
  const auto* indexed = object ? mIndex.Find(object) : nullptr;
  const Record* record = indexed ? indexed->GetValue() : nullptr;
  // Unknown objects, and records whose entry was freed, fail without reading.
  if (!record || record->mOffset < 0) return false;
  mStream.SetPosition(record->mOffset);
  uint8_t marker = 0;
  bool loaded = false;
  // Only a live marker lets the object read, so a freed entry is never handed back.
  if (mStream.Read(&marker, 1) == 1 && marker == kLive) {
    TempFileContentStream content(mStream);
    loaded = object->ContentReadFrom(content);
  }
  mStream.Flush();
  return loaded;
}
