#pragma once
// Where property pages live. Every object holds one handle per declared property (a node holds
// over seventy), so a handle names its page by a 32-bit reference instead of a pointer: the
// low bits pick a slot of this process-wide table, the high bits carry the slot's generation.
// Slots sit in chunks that never move, so finding a page is two loads and no lock; only taking
// and giving back a slot locks, since objects are made on several threads at once.
//
// A page that was destroyed gives its slot back with the next generation: a handle that still
// names it finds no page, even after the slot holds a new one, until the generation wraps
// (every 64th reuse of the same slot).

#include <atomic>
#include <cstddef>
#include <cstdint>

class ZnxPropertyPage;

class ZnxPropertyPageTable {
 public:
  static constexpr uint32_t kSlotBits = 26;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static constexpr uint32_t kGenerationMask = (1u << (32 - kSlotBits)) - 1;
  static constexpr uint32_t kChunkBits = 12;
  static constexpr uint32_t kChunkSlots = 1u << kChunkBits;
  static constexpr uint32_t kChunkCount = 1u << (kSlotBits - kChunkBits);
  // Room for one page; the page's own file checks that it fits.
  static constexpr size_t kPageBytes = 96;

  struct Slot {
    // Atomic because a stale handle may look while another thread reuses the slot.
    std::atomic<uint32_t> mGeneration{0};
    // While the slot holds a page its own index, else the next free slot (0: none).
    uint32_t mLink = 0;
    alignas(8) unsigned char mStorage[kPageBytes];
  };

  // Storage for a new page (its reference is RefOf the page made there). Ends the process, as
  // an allocation that cannot be served does, when every slot is taken.
  static void* Allocate();
  // Gives back the storage of a page already destroyed.
  static void Free(void* storage);

  // The page a reference names; null for 0 and for a page that was destroyed.
  static ZnxPropertyPage* Find(uint32_t ref) {
    if (ref == 0) return nullptr;
    const uint32_t index = ref & kSlotMask;
    Slot* chunk = sChunks[index >> kChunkBits].load(std::memory_order_acquire);
    if (!chunk) return nullptr;
    Slot& slot = chunk[index & (kChunkSlots - 1)];
    if (slot.mGeneration.load(std::memory_order_relaxed) != ref >> kSlotBits) return nullptr;
    return reinterpret_cast<ZnxPropertyPage*>(slot.mStorage);
  }

  // The reference of a page this table holds; 0 for null.
  static uint32_t RefOf(const ZnxPropertyPage* page) {
    if (!page) return 0;
    const Slot* slot = SlotOf(page);
    return (slot->mGeneration.load(std::memory_order_relaxed) << kSlotBits) | slot->mLink;
  }

 private:
  static const Slot* SlotOf(const void* storage) {
    return reinterpret_cast<const Slot*>(static_cast<const unsigned char*>(storage) -
                                         offsetof(Slot, mStorage));
  }

  static inline std::atomic<Slot*> sChunks[kChunkCount] = {};
};
