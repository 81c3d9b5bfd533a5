#pragma once
// Where an object's bulky content goes while it is off-loaded. An object's document names its
// peripheral; the object writes its content into it and reads it back through its own
// ContentWriteTo and ContentReadFrom.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/object/znx_temp_file_stream.h"

class ZnxObject;

class ZnxOffloadPeripheral {
 public:
  ZnxOffloadPeripheral() = default;
  virtual ~ZnxOffloadPeripheral() = default;
  ZnxOffloadPeripheral(const ZnxOffloadPeripheral&) = delete;
  ZnxOffloadPeripheral& operator=(const ZnxOffloadPeripheral&) = delete;

  // Forgets every stored content.
  virtual bool Reset() = 0;
  virtual bool UnloadContentOf(ZnxObject* object) = 0;
  virtual bool LoadContentOf(ZnxObject* object) = 0;
  virtual bool CanUnloadContentOf(ZnxObject* object) = 0;
  virtual bool CanLoadContentOf(ZnxObject* object) = 0;
  virtual void GetContentOf(ZnxObject* /*object*/) {}
  virtual void SetContentOf(ZnxObject* /*object*/) {}

  // The process-wide peripherals: they exist while at least one manager does.
  static ZnxOffloadPeripheral* GetNullPeripheral();
  static ZnxOffloadPeripheral* GetTempFilePeripheral();
  // Called by every manager as it is made and as it goes.
  static void ManagerCreated();
  static void ManagerDestroyed();
};

// Stores nothing: every unload succeeds, every load fails.
class ZnxNullOffloadPeripheral : public ZnxOffloadPeripheral {
 public:
  bool Reset() override { return true; }
  bool UnloadContentOf(ZnxObject*) override { return true; }
  bool LoadContentOf(ZnxObject*) override { return false; }
  bool CanUnloadContentOf(ZnxObject* object) override { return object != nullptr; }
  bool CanLoadContentOf(ZnxObject*) override { return false; }
};

// Appends each content to one temporary file as an entry: a marker byte (0xFF live, 0xFE
// replaced or freed) followed by what the object wrote. Space is never reused.
class ZnxTempFileOffloadPeripheral : public ZnxOffloadPeripheral {
 public:
  static constexpr uint8_t kLive = 0xFF;
  static constexpr uint8_t kFreed = 0xFE;

  ZnxTempFileOffloadPeripheral() = default;
  ~ZnxTempFileOffloadPeripheral() override;

  // Deletes the file and every record, then starts a new file.
  bool Reset() override;
  bool UnloadContentOf(ZnxObject* object) override;
  bool LoadContentOf(ZnxObject* object) override;
  bool CanUnloadContentOf(ZnxObject* object) override { return object != nullptr; }
  bool CanLoadContentOf(ZnxObject* object) override { return CanUnloadContentOf(object); }

  ZnxTempFileStream& GetStream() { return mStream; }
  // The file offset of the object's live entry; -1 when it has none.
  int64_t GetEntryOffset(const ZnxObject* object) const;

 private:
  struct Record {
    ZnxObject* mObject;
    int64_t mOffset;
  };

  void FreeRecords();
  void DropRecord(Record* record);
  // Marks the record's entry freed; true when the marker was rewritten.
  bool FreeEntry(Record* record);

  ZnxTempFileStream mStream;
  ZnxArray<Record*> mRecords;
  ZnxMap<const ZnxObject*, Record*> mIndex;
};
