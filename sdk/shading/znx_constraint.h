#pragma once
// The constraint base: an on/off switch, a lock and an overall weight, plus the per-source
// weight properties that every kind with sources creates ("<source name>.Weight", 100 counts
// fully). Constraints only hold data: which object is constrained, which objects drive it and
// how much; nothing here solves them. The kinds report themselves through GetConstraintKind.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxConstraint : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxConstraint);

 public:
  enum EConstraintKind : int32_t {
    eUnknown = 0,
    ePosition = 1,
    eRotation = 2,
    eScale = 3,
    eParent = 4,
    eSingleChainIK = 5,
    eAim = 6,
    eCharacter = 7,
    eCustom = 8,
  };

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  virtual int32_t GetConstraintKind() const { return eUnknown; }
  virtual ZnxObject* GetConstrainedObject() const { return nullptr; }
  virtual int32_t GetSourceCount() const { return 0; }
  virtual ZnxObject* GetSource(int32_t index) const;

  // The source's current name followed by ".Weight".
  static ZnxString GetSourceWeightName(const ZnxObject* source);
  // 100 for a null source or when the constraint has no weight property for it.
  double GetSourceWeight(const ZnxObject* source) const;
  // Creates (or finds) the source's weight property and stores the weight.
  void SetSourceWeight(ZnxObject* source, double weight);

  ZnxProperty Weight;
  ZnxProperty Active;
  ZnxProperty Lock;

 protected:
  ZnxConstraint(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

  // A reference property: created with the duplicate check; on a new property or when forced,
  // its sources are dropped (when the owner allows the change); static in every case.
  ZnxProperty ConstructReference(const char* name, bool force);
  // Drops every source and connects the object: false when vetoed, for a null object or a
  // refused connection (the property is then left empty).
  static bool SetReference(ZnxProperty& property, ZnxObject* object);
  static ZnxObject* GetReference(const ZnxProperty& property);
};

// A constraint with no properties beyond the base's, for rigs the system does not know.
class ZnxConstraintCustom : public ZnxConstraint {
  ZNX_OBJECT_DECLARE(ZnxConstraintCustom);

 public:
  int32_t GetConstraintKind() const override { return eCustom; }

 protected:
  ZnxConstraintCustom(ZnxManager* manager, const char* name) : ZnxConstraint(manager, name) {}
};
