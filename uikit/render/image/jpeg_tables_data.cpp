/*
 * Builds the counted holder of JPEG tables with an uncleared buffer of the asked length, freed
 * with the holder.
 */
#include "uikit/render/image/jpeg_tables_data.h"

namespace Calyxa::Orl {

JPEGTablesData* JPEGTablesData::Create(uint32_t length, MemoryHeap* heap) {
  if (!heap) heap = GlobalHeap;
  auto* tables = new (heap) JPEGTablesData;
  if (!tables) return nullptr;
  if (length) {
    AllocInfo info;
    tables->Data = static_cast<uint8_t*>(heap->Alloc(length, &info));
    if (!tables->Data) {
      // Dropping the only count destroys the half-built holder.
      tables->Release();
      return nullptr;
    }
  }
  tables->Length = length;
  return tables;
}

JPEGTablesData::~JPEGTablesData() {
  if (Data) GlobalHeap->Free(Data);
}

}  // namespace Calyxa::Orl
