#pragma once
// The counted values of node states. Each is made once and never changed afterwards: versions
// of a node's data share them, and the drawing side reads them while the owner thread goes on.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

// The counted object a state's value word holds.
template <typename T>
const T* StateObject(uintptr_t value) {
  return static_cast<const T*>(reinterpret_cast<const RefCountBase*>(value));
}

// A scissor rectangle, or the bounds of a node before its filters widened them.
class RectState : public RefCountBase {
 public:
  explicit RectState(const RectF& rect) : Rect(rect) {}
  const RectF Rect;
};

// A node's 3D view matrix.
class Matrix3x4State : public RefCountBase {
 public:
  explicit Matrix3x4State(const Matrix3x4& m) : M(m) {}
  const Matrix3x4 M;
};

// A node's projection matrix.
class Matrix4x4State : public RefCountBase {
 public:
  explicit Matrix4x4State(const Matrix4x4& m) : M(m) {}
  const Matrix4x4 M;
};

// What the movie layer tells the drawing side about a node. A non-zero integer keeps the draw
// items of the node's children from being joined.
class NodeInfo : public RefCountBase {
 public:
  enum Flags : uint32_t { Has_String = 1, Has_Float = 2, Has_Int = 4 };

  OwnerHeapString Text;
  float Float = 0;
  int32_t Int = 0;
  uint32_t Flags = 0;
};

}  // namespace Calyxa::Render
