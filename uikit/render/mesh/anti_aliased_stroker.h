#pragma once
// The edge AA stroker turns an opaque polyline into a mesh with a solid band and a fading band
// on each side. It keeps its points in pages of the fill workspace's arena.
//
// Only the object and its arena stand so far: the stroking itself is not built yet.

#include "uikit/render/context/linear_arena.h"

namespace Calyxa::Render {

class AntiAliasedStroker {
 public:
  explicit AntiAliasedStroker(LinearArena* arena) : arena_(arena) {}
  AntiAliasedStroker(const AntiAliasedStroker&) = delete;
  AntiAliasedStroker& operator=(const AntiAliasedStroker&) = delete;

  LinearArena* GetArena() const { return arena_; }

 private:
  LinearArena* arena_;
};

}  // namespace Calyxa::Render
