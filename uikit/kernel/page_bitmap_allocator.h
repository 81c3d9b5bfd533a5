#pragma once
// Pages from reserved virtual-memory segments, committed on demand and tracked in a bitmap kept
// at each segment's end. A segment goes back to the system as soon as none of its pages is in use.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

// Where the pages come from; the system's virtual memory, or a test's own.
class VirtualPageProvider {
 public:
  virtual ~VirtualPageProvider() = default;
  virtual size_t GetPageSize() = 0;
  // Inaccessible address space; null when refused.
  virtual void* Reserve(size_t size) = 0;
  virtual void Release(void* address, size_t size) = 0;
  virtual bool Commit(void* address, size_t size) = 0;
  virtual void Decommit(void* address, size_t size) = 0;
};

// The system's virtual memory through the platform layer.
class SystemPageProvider : public VirtualPageProvider {
 public:
  size_t GetPageSize() override;
  void* Reserve(size_t size) override;
  void Release(void* address, size_t size) override;
  bool Commit(void* address, size_t size) override;
  void Decommit(void* address, size_t size) override;
};

class PageBitmapAllocator {
 public:
  static constexpr int kMaxSegments = 32;

  PageBitmapAllocator(VirtualPageProvider* provider, size_t granularity, size_t segmentSize);
  ~PageBitmapAllocator();
  PageBitmapAllocator(const PageBitmapAllocator&) = delete;
  PageBitmapAllocator& operator=(const PageBitmapAllocator&) = delete;

  void SetBestFit(bool bestFit) { bestFit_ = bestFit; }
  void* Alloc(size_t size, size_t align);
  bool Free(void* ptr, size_t size, size_t align);
  bool ResizeInPlace(void* ptr, size_t oldSize, size_t newSize, size_t align);

  size_t GetPageSize() const { return pageSize_; }
  size_t GetGranularity() const { return granularity_; }
  size_t GetCommitted() const { return committed_; }
  int GetSegmentCount() const { return segmentCount_; }
  size_t GetLowestAddress() const { return segmentCount_ ? segments_[0].start : 0; }
  // Bytes of the page bitmap at the end of a segment of `size` bytes.
  size_t BitmapBytes(size_t size) const;
  size_t GetSegmentSize(int i) const { return segments_[i].size; }

 private:
  struct Segment {
    uintptr_t start;
    size_t size;
    size_t pagesInUse;
  };
  uint8_t* Bitmap(const Segment& s) const { return reinterpret_cast<uint8_t*>(s.start + s.size - BitmapBytes(s.size)); }
  static bool Bit(const uint8_t* map, size_t i) { return (map[i >> 3] >> (i & 7)) & 1; }
  void SetBits(uint8_t* map, size_t first, size_t count, bool on);
  void* AllocInSegment(int index, size_t pages, size_t align);
  bool AddSegment(size_t bytes);
  int SegmentOf(uintptr_t p) const;
  void ReleaseSegment(int index);

  VirtualPageProvider* provider_;
  size_t pageSize_;
  unsigned pageShift_;
  size_t segmentSize_;
  size_t granularity_;
  size_t committed_ = 0;
  bool bestFit_ = false;
  Segment segments_[kMaxSegments] = {};
  int segmentCount_ = 0;
  int lastUsed_ = -1;
};

}  // namespace Calyxa
