#pragma once
// A single-chain IK constraint: a joint chain from its first to its end joint, an effector,
// and pole-vector objects with weights. Solver, pole-vector and evaluation types are stored,
// not interpreted. Its joints and pole vectors are not reported as constrained object and
// sources.

#include "sdk/shading/znx_constraint.h"

class ZnxConstraintSingleChainIK : public ZnxConstraint {
  ZNX_OBJECT_DECLARE(ZnxConstraintSingleChainIK);

 public:
  void ConstructProperties(bool force) override;
  int32_t GetConstraintKind() const override { return eSingleChainIK; }

  // Nothing for a null object.
  void AddPoleVectorObject(ZnxObject* object, double weight = 100.0);
  int32_t GetPoleVectorObjectCount() const;
  ZnxObject* GetPoleVectorObject(int32_t index) const;
  double GetPoleVectorObjectWeight(const ZnxObject* object) const {
    return GetSourceWeight(object);
  }

  bool SetFirstJoint(ZnxObject* object) { return SetReference(FirstJoint, object); }
  ZnxObject* GetFirstJoint() const { return GetReference(FirstJoint); }
  bool SetEndJoint(ZnxObject* object) { return SetReference(EndJoint, object); }
  ZnxObject* GetEndJoint() const { return GetReference(EndJoint); }
  bool SetEffector(ZnxObject* object) { return SetReference(Effector, object); }
  ZnxObject* GetEffector() const { return GetReference(Effector); }

  ZnxProperty PoleVectorType;
  ZnxProperty SolverType;
  ZnxProperty EvaluateTSAnim;
  ZnxProperty PoleVectorObject;
  ZnxProperty PoleVector;
  ZnxProperty Twist;
  ZnxProperty FirstJoint;
  ZnxProperty EndJoint;
  ZnxProperty Effector;

 protected:
  ZnxConstraintSingleChainIK(ZnxManager* manager, const char* name)
      : ZnxConstraint(manager, name) {}
};
