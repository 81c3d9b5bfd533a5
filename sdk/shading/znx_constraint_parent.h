#pragma once
// A parent constraint: the constrained child follows its parents as if it hung below them,
// with per-parent translation and rotation offsets ("<parent name>.Offset T" and ".Offset R")
// besides the per-parent weight.

#include "sdk/foundation/znx_vector4.h"
#include "sdk/shading/znx_constraint.h"

class ZnxConstraintParent : public ZnxConstraint {
  ZNX_OBJECT_DECLARE(ZnxConstraintParent);

 public:
  void ConstructProperties(bool force) override;
  int32_t GetConstraintKind() const override { return eParent; }
  ZnxObject* GetConstrainedObject() const override {
    return GetReference(ConstrainedObjectChild);
  }
  int32_t GetSourceCount() const override;
  ZnxObject* GetSource(int32_t index) const override;
  virtual void SetRotationOffset(const ZnxObject* source, const ZnxVector4& offset);

  // Connects the parent, stores its weight and creates its two offsets at (0, 0, 0).
  void AddSource(ZnxObject* source, double weight = 100.0);
  bool SetConstrainedObject(ZnxObject* object) {
    return SetReference(ConstrainedObjectChild, object);
  }
  // Both offsets are named after the source's current name; a source without offsets, or a
  // null one, reads (0, 0, 0, 1).
  void SetTranslationOffset(const ZnxObject* source, const ZnxVector4& offset);
  ZnxVector4 GetTranslationOffset(const ZnxObject* source) const;
  ZnxVector4 GetRotationOffset(const ZnxObject* source) const;

  ZnxProperty AffectTranslationX;
  ZnxProperty AffectTranslationY;
  ZnxProperty AffectTranslationZ;
  ZnxProperty AffectRotationX;
  ZnxProperty AffectRotationY;
  ZnxProperty AffectRotationZ;
  ZnxProperty AffectScalingX;
  ZnxProperty AffectScalingY;
  ZnxProperty AffectScalingZ;
  ZnxProperty SourceParent;
  ZnxProperty ConstrainedObjectChild;

 protected:
  ZnxConstraintParent(ZnxManager* manager, const char* name) : ZnxConstraint(manager, name) {}

 private:
  void SetOffset(const ZnxObject* source, const char* suffix, const ZnxVector4& offset);
  ZnxVector4 GetOffset(const ZnxObject* source, const char* suffix) const;
};
