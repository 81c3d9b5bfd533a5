#pragma once
// What the putters share: chunks added with their data records, copies of names and arrays,
// percentages and colour bytes as the format stores them, and the replacement of an entry of
// the same name that keeps the entry's extension data.

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

// The code a putter pushes when a chunk cannot be made or filled; it has no text of its own.
constexpr int32_t kYzrErrPutChunk = 21;

// A new chunk of the id inserted under the parent with a zeroed data record; null (an error
// pushed) when either cannot be made.
template <typename T>
T* YzrAddDataChunk(YzrChunk* parent, uint32_t id, YzrChunk** made = nullptr) {
  YzrChunk* chunk = YzrAddChunk(id, parent);
  if (made) *made = chunk;
  if (!chunk) return nullptr;
  auto* data = static_cast<T*>(YzrAllocChunkData(chunk));
  if (!data) {
    if (!YzrErrorsPending()) YzrPushError(kYzrErrPutChunk);
    return nullptr;
  }
  std::memset(static_cast<void*>(data), 0, sizeof(T));
  return data;
}

// A copy of the array on the SDK allocator; null for none, with ERR_NO_MEM when it fails.
template <typename T>
T* YzrPutCopy(const T* values, size_t count) {
  if (!values || count == 0) return nullptr;
  auto* copy = static_cast<T*>(ZnxMalloc(count * sizeof(T)));
  if (!copy) {
    YzrPushError(ERR_NO_MEM);
    return nullptr;
  }
  std::memcpy(copy, values, count * sizeof(T));
  return copy;
}

// The whole name a record kept beside its cut one, while the cut one is still its beginning
// (a caller that edited the cut name gets that); else the cut name.
inline const char* YzrPutName(const char* cut, const char* whole, size_t width) {
  if (!whole || !cut) return cut ? cut : "";
  const size_t cutLength = std::strlen(cut);
  const size_t wholeLength = std::strlen(whole);
  const size_t expected = wholeLength < width ? wholeLength : width;
  return cutLength == expected && std::strncmp(cut, whole, cutLength) == 0 ? whole : cut;
}

inline void YzrAddNameChunk(YzrChunk* parent, uint32_t id, const char* text) {
  if (auto* data = YzrAddDataChunk<YzrNameData>(parent, id)) data->name = YzrStrDup(text ? text : "");
}

template <typename T, typename Value>
void YzrAddValue(YzrChunk* parent, uint32_t id, Value value) {
  if (auto* data = YzrAddDataChunk<T>(parent, id)) data->value = value;
}

// A channel in 0..1 as a byte: times 255, truncated (out-of-range values clamp).
inline uint8_t YzrColorByte(float channel) {
  const float scaled = channel * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// A 16-bit percentage word from a scaled value, truncated toward zero and clamped.
inline uint16_t YzrPercentWord(double scaled) {
  if (!(scaled == scaled)) return 0;
  if (scaled >= 32767.0) return uint16_t(int16_t(32767));
  if (scaled <= -32768.0) return uint16_t(int16_t(-32768));
  return uint16_t(int16_t(scaled));
}

// The entry to fill for a name: an existing one is emptied and reused in its place (a deep
// copy of the first XDATA_SECTION inside it goes to `xdata`), else a new chunk of the id is
// inserted into the container.
inline YzrChunk* YzrReuseOrAddEntry(YzrChunk* existing, YzrChunk* container, uint32_t id, YzrChunk** xdata) {
  if (existing) {
    if (YzrChunk* section = YzrFindChunkIn(existing, XDATA_SECTION)) YzrCopyChunk(section, xdata);
    YzrClearChunk(existing);
    existing->id = id;
    return existing;
  }
  return YzrAddChunk(id, container);
}

// Appends the kept extension data as the last sub-chunk of the chunk, or drops it.
inline void YzrAppendKeptXData(YzrChunk* parent, YzrChunk** xdata) {
  if (!*xdata) return;
  if (parent && !YzrErrorsPending()) {
    YzrAppendChild(parent, *xdata);
    *xdata = nullptr;
  } else {
    YzrReleaseChunk(xdata);
  }
}
