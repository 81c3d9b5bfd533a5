#pragma once
// The three constraints that carry one transform channel over from their sources to the
// constrained object: position, rotation and scale. They differ only in the name of their
// offset vector ("Translation", "Rotation" or "Scaling"); only the position kind can drop a
// source again.

#include "sdk/shading/znx_constraint.h"

// The shared layout; not a registered class of its own.
class ZnxConstraintTransfer : public ZnxConstraint {
 public:
  ZnxObject* GetConstrainedObject() const override { return GetReference(ConstrainedObject); }
  int32_t GetSourceCount() const override;
  ZnxObject* GetSource(int32_t index) const override;

  // Nothing for a null source.
  void AddSource(ZnxObject* source, double weight = 100.0);
  bool SetConstrainedObject(ZnxObject* object) { return SetReference(ConstrainedObject, object); }

  ZnxProperty AffectX;
  ZnxProperty AffectY;
  ZnxProperty AffectZ;
  ZnxProperty Offset;  // "Translation", "Rotation" or "Scaling"
  ZnxProperty Source;
  ZnxProperty ConstrainedObject;

 protected:
  ZnxConstraintTransfer(ZnxManager* manager, const char* name) : ZnxConstraint(manager, name) {}
  void ConstructTransferProperties(bool force, const char* offsetName);
};

class ZnxConstraintPosition : public ZnxConstraintTransfer {
  ZNX_OBJECT_DECLARE(ZnxConstraintPosition);

 public:
  void ConstructProperties(bool force) override;
  int32_t GetConstraintKind() const override { return ePosition; }
  // False for a null source; otherwise true whatever the disconnection did. The source's
  // weight property stays.
  bool RemoveSource(ZnxObject* source);

 protected:
  ZnxConstraintPosition(ZnxManager* manager, const char* name)
      : ZnxConstraintTransfer(manager, name) {}
};

class ZnxConstraintRotation : public ZnxConstraintTransfer {
  ZNX_OBJECT_DECLARE(ZnxConstraintRotation);

 public:
  void ConstructProperties(bool force) override;
  int32_t GetConstraintKind() const override { return eRotation; }

 protected:
  ZnxConstraintRotation(ZnxManager* manager, const char* name)
      : ZnxConstraintTransfer(manager, name) {}
};

class ZnxConstraintScale : public ZnxConstraintTransfer {
  ZNX_OBJECT_DECLARE(ZnxConstraintScale);

 public:
  void ConstructProperties(bool force) override;
  int32_t GetConstraintKind() const override { return eScale; }

 protected:
  ZnxConstraintScale(ZnxManager* manager, const char* name)
      : ZnxConstraintTransfer(manager, name) {}
};
