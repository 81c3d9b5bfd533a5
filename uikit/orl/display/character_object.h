#pragma once
// A plain display object that shows one character definition (a shape, a static text, an
// image): it answers bounds and point tests from the definition. A shape's render node is a
// shape node holding the definition's mesh provider; other characters get an empty container
// until texts and images bring nodes of their own.

#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl {

class CharacterObject : public DisplayObject {
 public:
  // Keeps a reference to `character`.
  CharacterObject(CharacterDef* character, MovieRootHooks* movieRoot, DisplayObject* parent, const int32_t& id);

  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  CharacterDef* GetCharacterDef() const override { return character_; }
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override;
  float GetRatio() const override { return ratio_; }
  void SetRatio(float ratio) override { ratio_ = ratio; }

 protected:
  ~CharacterObject() override;

 private:
  CharacterDef* character_;
  float ratio_ = 0;
};

}  // namespace Calyxa::Orl
