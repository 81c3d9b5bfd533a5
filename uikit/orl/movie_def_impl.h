#pragma once
// A movie definition ready for playing: one MovieDataDef bound with one set of BindStates. Two
// loads of a file with the same seven bind states share one through the resource library.
// Binding frame by frame (imports, images, fonts) comes with the bind task; until then a
// definition counts as bound as far as its data has loaded.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/resource.h"
#include "uikit/orl/stream.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class BindStates;
class LoaderImpl;
class MovieDataDef;
struct ExporterInfo;

// The key data of a bound definition: the data definition and the bind states, compared by
// identity.
class MovieDefKeyData : public RefCountBase {
 public:
  MovieDefKeyData(MovieDataDef* dataDef, BindStates* bindStates);

  MovieDataDef* DataDef;
  BindStates* States;

 protected:
  ~MovieDefKeyData() override;
};

ResourceKey MakeMovieDefKey(MovieDataDef* dataDef, BindStates* bindStates);

class MovieDefImpl : public Resource {
 public:
  enum BindState : uint32_t {
    Bind_NotStarted = 0,
    Bind_Binding = 1,
    Bind_Finished = 2,
    Bind_Cancelled = 3,
    Bind_Failed = 4,
    Bind_FirstFrame = 0x100,
    Bind_LastFrame = 0x200,
  };

  // Keeps references to the data definition, the bind states and the loader.
  MovieDefImpl(MovieDataDef* dataDef, BindStates* bindStates, LoaderImpl* loader, uint32_t loadFlags);

  ResourceKey GetKey() override;
  uint32_t GetResourceTypeCode() const override { return ResourceType_MovieDef; }

  MovieDataDef* GetDataDef() const { return dataDef_; }
  BindStates* GetBindStates() const { return bindStates_; }
  LoaderImpl* GetLoader() const { return loader_; }
  uint32_t GetLoadFlags() const { return loadFlags_; }

  int32_t GetVersion() const;
  uint32_t GetFrameCount() const;
  float GetFrameRate() const;
  uint32_t GetLoadingFrame() const;
  // Pixels: the header rectangle times 0.05, the size rounded up.
  RectF GetFrameRect() const;
  float GetWidth() const;
  float GetHeight() const;
  uint32_t GetSWFFlags() const;
  const char* GetFileURL() const;
  uint32_t GetFileAttributes() const;
  // Without a buffer the metadata's length; else the bytes copied.
  uint32_t GetMetadata(uint8_t* buffer, uint32_t size) const;
  const ExporterInfo* GetExporterInfo() const;
  MemoryHeap* GetDataHeap() const;

  void WaitForLoadFinish(bool cancel);
  void WaitForFrame(uint32_t frame);
  // Waits until the binding has the bits (Bind_FirstFrame, Bind_LastFrame); false when it
  // stopped without them.
  bool WaitForBindState(uint32_t bits);

 protected:
  ~MovieDefImpl() override;

 private:
  MovieDataDef* dataDef_;
  BindStates* bindStates_;
  LoaderImpl* loader_;
  uint32_t loadFlags_;
};

}  // namespace Orl
}  // namespace Calyxa
