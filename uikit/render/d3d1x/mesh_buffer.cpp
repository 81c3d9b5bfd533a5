/*
 * Manages the slots of a mesh buffer set and the dynamic GPU buffers in them, each an index or
 * vertex buffer by its owning set. CreateBuffer fills the lowest empty slot and adds the buffer's
 * whole range to the allocator at slot << kIndexShift. RemoveBuffer withdraws that range but
 * leaves deleting the buffer to its owner.
 */
#include "uikit/render/d3d1x/mesh_buffer.h"

#include "platform/gpu/gpu_device.h"

namespace Calyxa::Render::D3D1x {

MeshBuffer::~MeshBuffer() { GpuRelease(Buffer); }

bool MeshBuffer::IsIndexBuffer() const { return Set && Set->IsIndexSet(); }

bool MeshBuffer::Create(GpuDevice* device) {
  // The GPU takes a 32-bit byte size, so zero and larger sizes fail before the device is asked.
  if (!device || Size == 0 || Size > 0xFFFFFFFFu) return false;
  return device->CreateBuffer(IsIndexBuffer() ? GpuBufferKind::kIndex : GpuBufferKind::kVertex, GpuUsage::kDynamic, uint32_t(Size),
                              nullptr, &Buffer);
}

bool MeshBuffer::Map(GpuContext* context) {
  if (Mapped) return true;
  Mapped = static_cast<uint8_t*>(context->Map(Buffer, false));
  return Mapped != nullptr;
}

void MeshBuffer::Unmap(GpuContext* context) {
  if (Mapped) context->Unmap(Buffer);
  Mapped = nullptr;
}

MeshBufferSet::~MeshBufferSet() {
  for (size_t i = 0; i < slots_.GetSize(); ++i) delete slots_[i];
}

uint32_t MeshBufferSet::GetBufferCount() const {
  uint32_t n = 0;
  for (size_t i = 0; i < slots_.GetSize(); ++i) n += slots_[i] ? 1 : 0;
  return n;
}

MeshBuffer* MeshBufferSet::CreateBuffer(uint64_t size, int32_t kind, GpuDevice* device) {
  // Example: 100 becomes 112, seven 16-byte units; a buffer may reach exactly 2^24 units, the most
  // one slot's offset field holds.
  size = (size + 15) & ~uint64_t{15};
  if (size == 0 || size / 16 > (uint64_t{1} << kIndexShift)) return nullptr;
  // Reuses the lowest emptied slot; only when every slot is taken does the array grow, and never
  // past kMaxBuffers.
  uint32_t slot = 0;
  while (slot < slots_.GetSize() && slots_[slot]) ++slot;
  if (slot >= kMaxBuffers) return nullptr;
  auto* buffer = new (heap_) MeshBuffer(this, kind, size);
  if (!buffer) return nullptr;
  if (!buffer->Create(device)) {
    delete buffer;
    return nullptr;
  }
  if (slot == slots_.GetSize()) {
    if (!slots_.PushBack(buffer)) {
      delete buffer;
      return nullptr;
    }
  } else {
    slots_[slot] = buffer;
  }
  buffer->Index = slot;
  allocator_.AddFreeRange(uint64_t(slot) << kIndexShift, size / 16);
  AllocatedBytes += size;
  return buffer;
}

void MeshBufferSet::RemoveBuffer(MeshBuffer* buffer) {
  // Ignores a buffer already removed or whose slot now holds another buffer, so a second call
  // changes nothing.
  if (buffer->Index >= slots_.GetSize() || slots_[buffer->Index] != buffer) return;
  allocator_.RemoveRange(buffer->Index << kIndexShift, buffer->Size / 16);
  AllocatedBytes -= buffer->Size;
  slots_[buffer->Index] = nullptr;
  buffer->Removed = true;
}

MeshBuffer* MeshBufferSet::BufferAt(uint64_t address) const {
  const uint64_t slot = address >> kIndexShift;
  return slot < slots_.GetSize() ? slots_[slot] : nullptr;
}

}  // namespace Calyxa::Render::D3D1x
