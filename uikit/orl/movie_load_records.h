#pragma once
// The records a movie's load leaves for its binding, one list of each per movie: what every
// finished frame introduced (imports, fonts, resource data), in the movie's tag memory.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"

#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class Font;
class LoadStates;
class ResourceBindData;

// Makes a resource per binding from data kept at load time (an image each binding makes with its
// own image creator, for instance). Creators are static, one per kind; the data is counted
// through them.
class ResourceDataCreator {
 public:
  virtual void AddRef(void* data) = 0;
  virtual void Release(void* data) = 0;
  // Stores a counted resource into `out`; false when it could not.
  virtual bool CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) = 0;

 protected:
  ~ResourceDataCreator() = default;
};

struct ResourceData {
  ResourceDataCreator* Creator = nullptr;
  void* Data = nullptr;
};

struct ResourceDataRecord {
  ResourceData Data;
  uint32_t BindingIndex = 0;
  ResourceDataRecord* Next = nullptr;
};

struct FontRecord {
  uint32_t Id = 0;
  Orl::Font* Font = nullptr;  // counted
  uint32_t BindingIndex = 0;
  FontRecord* Next = nullptr;
};

struct ImportItem {
  String Name;
  uint32_t Id = 0;
  uint32_t BindingIndex = 0;
};

struct ImportRecord {
  ImportItem* Items = nullptr;
  uint32_t ItemCount = 0;
  String URL;
  uint32_t Frame = 0;  // the frame being loaded when the tag was read
  uint32_t SequenceNumber = 0;
  ImportRecord* Next = nullptr;
};

struct FrameBindRecord {
  uint32_t FrameIndex = 0;
  uint32_t BytesLoaded = 0;  // stream position at the end of the frame, less the data start
  uint32_t FontCount = 0;
  uint32_t ImportCount = 0;
  uint32_t ResourceDataCount = 0;
  ImportRecord* FirstImport = nullptr;
  FontRecord* FirstFont = nullptr;
  ResourceDataRecord* FirstResourceData = nullptr;
  FrameBindRecord* Next = nullptr;
};

struct SceneLabel {
  String Name;
  uint32_t Frame = 0;
};

struct SceneInfo {
  String Name;
  uint32_t Offset = 0;
  uint32_t FrameCount = 0;
  ArrayBuf<SceneLabel> Labels;
};

// A list kept by its head and tail.
template <typename T>
struct RecordList {
  T* Head = nullptr;
  T* Tail = nullptr;

  void Append(T* record) {
    record->Next = nullptr;
    if (Tail) Tail->Next = record;
    else Head = record;
    Tail = record;
  }
};

}  // namespace Orl
}  // namespace Calyxa
