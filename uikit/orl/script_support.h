#pragma once
// What the loader asks of the script runtime: the ActionScript 3 support (state 40) serves
// movies whose file attributes carry the ActionScript 3 bit (0x08), the ActionScript 2 support
// (state 39) every other movie. Each makes a movie's heap and its movie instance; the
// ActionScript 2 support also reads the tags that only ActionScript 2 movies carry. The viewer
// installs the ActionScript 3 support only.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class ExecuteTag;
class MovieImpl;
class MovieLoadTask;
struct TagInfo;

// The host's memory settings of a movie instance: its heap's description (whose limit is the
// user limit, 0 = none), the heap's growth factor and its initial limit (-1 = 128 KiB), and the
// settings of the scripts' cycle collector (-1 = the collector's default).
struct MemoryParams {
  MemoryHeap::HeapDesc Desc;
  float HeapLimitMultiplier = 0.25f;
  int32_t GcMaxTicks = -1;
  int32_t GcThreshold = -1;
  int32_t InitialDynamicLimit = -1;
  int32_t GcPromotionPeriod = -1;
  int32_t GcGeneration1Period = -1;
  int32_t GcGeneration2Period = -1;
};

class ScriptSupport : public State {
 public:
  // A counted heap for a movie instance, or null.
  virtual MemoryHeap* CreateMovieHeap(const char* name, const MemoryParams& params, bool debugHeap) = 0;
  // A counted movie instance on the heap, or null.
  virtual MovieImpl* CreateMovie(MemoryHeap* heap) = 0;
  // A counted movie instance on a heap of its own made from the parameters, or null. A support
  // whose movies need more than the heap from the parameters makes both at once.
  virtual MovieImpl* CreateMovieInstance(const char* name, const MemoryParams& params, bool debugHeap) {
    MemoryHeap* heap = CreateMovieHeap(name, params, debugHeap);
    if (!heap) return nullptr;
    MovieImpl* movie = CreateMovie(heap);
    heap->Release();
    return movie;
  }

 protected:
  explicit ScriptSupport(StateType type) : State(type) {}
};

class AS2Support : public ScriptSupport {
 public:
  AS2Support() : ScriptSupport(State_AS2Support) {}

  // DoAction (12) and DoInitAction (59).
  virtual void ReadDoAction(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void ReadDoInitAction(MovieLoadTask* task, const TagInfo& info) = 0;
  // The execute tag of a PlaceObject2 or PlaceObject3 with clip actions, of a RemoveObject or a
  // RemoveObject2 (`tagType` tells which), filled from the task's stream; null when it cannot.
  virtual ExecuteTag* CreatePlaceTag(MovieLoadTask* task, const TagInfo& info, uint32_t tagType) = 0;
  virtual ExecuteTag* CreateRemoveTag(MovieLoadTask* task, const TagInfo& info, uint32_t tagType) = 0;
};

}  // namespace Calyxa::Orl
