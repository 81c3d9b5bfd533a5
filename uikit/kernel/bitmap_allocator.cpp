/*
 * Carves blocks out of pages whose header ends in a boundary bitmap. Init lays a page out and
 * InitPage files its data area as one free block. Alloc takes a best fit from the shared
 * FreeBlockTree and splits it. Free finds the block's ends from the bits and merges it with free
 * neighbours, and RemovePage withdraws a page that is wholly free.
 */
#include "uikit/kernel/bitmap_allocator.h"

#include <cstring>

namespace Calyxa {

size_t HeapPage::HeaderSize(size_t pageSize, unsigned shift) {
  const size_t granule = size_t(1) << shift;
  // Granules are counted over the whole page, so the bitmap covers at least the data area; a
  // 4096-byte page at shift 4 on a 64-bit build gets 32 bitmap bytes after the 64-byte struct, a
  // 96-byte header.
  const size_t granules = (pageSize + granule - 1) >> shift;
  const size_t bytes = sizeof(HeapPage) + (granules + 31) / 32 * 4;
  const size_t round = granule > 32 ? granule : 32;
  return (bytes + round - 1) / round * round;
}

HeapPage* HeapPage::Init(void* memory, size_t pageSize, unsigned shift) {
  const size_t header = HeaderSize(pageSize, shift);
  if (pageSize <= header) return nullptr;
  const size_t data = (pageSize - header) >> shift << shift;
  if (data < FreeBlockTree::kMinBlockBytes) return nullptr;
  auto* page = static_cast<HeapPage*>(memory);
  page->Prev = page->Next = nullptr;
  page->PageSize = pageSize;
  page->Value8 = 8;
  page->Value12 = 12;
  page->UseCount = 0;
  page->Reserved = 0;
  page->DataSize = data;
  page->Data = static_cast<unsigned char*>(memory) + header;
  std::memset(page->Bitmap(), 0, header - sizeof(HeapPage));
  return page;
}

size_t BitmapAllocator::GranulesFor(size_t size) const {
  if (size < FreeBlockTree::kMinBlockBytes) size = FreeBlockTree::kMinBlockBytes;
  return (size + GetGranule() - 1) >> GetShift();
}

void* BitmapAllocator::Alloc(size_t size, HeapPage** page) {
  const size_t wanted = GranulesFor(size);
  size_t granules = 0;
  auto* block = static_cast<unsigned char*>(bins_.TakeBestFit(wanted, &granules));
  if (!block) return nullptr;
  auto* owner = static_cast<HeapPage*>(FreeBlockTree::PageOf(block));
  const unsigned shift = GetShift();
  // Granule index of the block within its page, where its first bit sits.
  const size_t first = size_t(block - owner->Data) >> shift;
  size_t taken = granules;
  // A remainder too small to stand as a free block stays with the allocation.
  if (((granules - wanted) << shift) >= FreeBlockTree::kMinBlockBytes) {
    taken = wanted;
    const size_t rest = first + wanted;
    bins_.Insert(block + (wanted << shift), granules - wanted, owner);
    // Clear bits at the remainder's ends let a later Free beside it see it as free.
    ClearBit(owner, rest);
    ClearBit(owner, first + granules - 1);
  }
  SetBit(owner, first);
  SetBit(owner, first + taken - 1);
  *page = owner;
  return block;
}

bool BitmapAllocator::Free(HeapPage* page, void* block, size_t size) {
  const unsigned shift = GetShift();
  const auto* at = static_cast<unsigned char*>(block);
  const size_t total = PageGranules(page);
  if (at < page->Data || at >= page->Data + (total << shift) || (size_t(at - page->Data) & (GetGranule() - 1))) return false;
  const size_t first = size_t(at - page->Data) >> shift;
  if (!TestBit(page, first)) return false;
  // The block's end: its last granule as asked for, or the set bit of a remainder it was given
  // (less than 32 bytes beyond).
  size_t last = first + GranulesFor(size) - 1;
  if (last >= total) last = total - 1;
  if (last != first && !TestBit(page, last)) {
    // At shift 4 the scan reaches 3 granules beyond: asked 63 granules of a 64-granule block, last
    // starts at 62, finds that bit clear, and bit 63 ends the block.
    const size_t slack = (FreeBlockTree::kMinBlockBytes >> shift) + 1;
    for (size_t g = last + 1; g < total && g <= last + slack; ++g) {
      if (TestBit(page, g)) {
        last = g;
        break;
      }
    }
  }
  ClearBit(page, first);
  ClearBit(page, last);
  // Granule first-1 is the left neighbour's last and last+1 the right neighbour's first; a clear
  // bit there means a free block whose tags give its size.
  const bool leftFree = first > 0 && !TestBit(page, first - 1);
  const bool rightFree = last + 1 < total && !TestBit(page, last + 1);
  bins_.MergeAndInsert(block, last - first + 1, leftFree, rightFree, page);
  return true;
}

void BitmapAllocator::InitPage(HeapPage* page) {
  const size_t total = PageGranules(page);
  ClearBit(page, 0);
  ClearBit(page, total - 1);
  bins_.Insert(page->Data, total, page);
}

bool BitmapAllocator::RemovePage(HeapPage* page) {
  // A set bit 0 means a live block at the start; otherwise the free block there must span every
  // granule.
  if (TestBit(page, 0) || FreeBlockTree::SizeOf(page->Data) != PageGranules(page)) return false;
  bins_.Remove(page->Data);
  return true;
}

}  // namespace Calyxa
