/*
 * Shows one character definition as a display object, holding a counted reference to it from
 * construction to destruction. The definition answers bounds and point tests at the current ratio,
 * mapped through the caller's matrix. Shapes render through a shape node carrying the definition's
 * mesh provider; any other character gets an empty container node.
 */
#include "uikit/orl/display/character_object.h"

#include "uikit/orl/character_def.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_shape.h"

namespace Calyxa::Orl {

CharacterObject::CharacterObject(CharacterDef* character, MovieRootHooks* movieRoot, DisplayObject* parent,
                                 const int32_t& id)
    : DisplayObject(movieRoot, parent, id), character_(character) {
  if (character_) character_->AddRef();
}

CharacterObject::~CharacterObject() {
  if (character_) character_->Release();
}

Render::TreeNode* CharacterObject::CreateRenderNode(Render::Context& context) {
  auto* shape = dynamic_cast<ShapeCharacterDef*>(character_);
  if (!shape) return context.CreateContainerNode();
  // A shape shows through a shape node holding the definition's mesh provider.
  Render::TreeNode* node = context.CreateShapeNode();
  // When no shape node can be made, the caller gets null rather than a container.
  if (!node) return nullptr;
  ShapeMeshProvider* provider = shape->GetMeshProvider(nullptr);
  if (provider) {
    Render::TreeShape::SetShape(node, provider);
    provider->Release();
  }
  return node;
}

void CharacterObject::GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  *out = Render::RectF{0, 0, 0, 0};
  // Bounds stay all zero with no definition, or with a local rect of no area such as {0,0,0,10}.
  if (!character_) return;
  const Render::RectF local = character_->GetBoundsLocal(ratio_);
  if (local.x1 < local.x2 && local.y1 < local.y2) m.EncloseTransform(out, local);
}

void CharacterObject::GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  *out = Render::RectF{0, 0, 0, 0};
  if (!character_) return;
  const Render::RectF local = character_->GetRectBoundsLocal(ratio_);
  if (local.x1 < local.x2 && local.y1 < local.y2) m.EncloseTransform(out, local);
}

bool CharacterObject::HitTestLocalPoint(float x, float y, unsigned flags) const {
  // Invisibility rejects the point only when the caller asks for visible content.
  if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
  return character_ && character_->DefPointTestLocalAt(x, y, (flags & HitTest_Shape) != 0, ratio_);
}

}  // namespace Calyxa::Orl
