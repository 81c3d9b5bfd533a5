/*
 * Lifecycle of the older NURBS surface: Construct and Destruct both pass through Reset, which
 * clears the shared grid and both multiplicity vectors; InitControlPoints sizes the grid, then
 * gives each direction a multiplicity vector of ones; Copy rebuilds from a same-class source.
 */
#include "sdk/geometry/znx_nurbs.h"

#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxNurbs)

namespace {

void FillOnes(ZnxArray<int32_t>& multiplicity, int32_t count) {
  multiplicity.Clear();
  multiplicity.Resize(count);
  for (int32_t& entry : multiplicity) entry = 1;
}

}  // namespace

ZnxNurbs::~ZnxNurbs() = default;

void ZnxNurbs::Reset() {
  ResetGrid();
  mUMultiplicity.Clear();
  mVMultiplicity.Clear();
}

void ZnxNurbs::Construct(const ZnxObject* source) {
  ZnxGeometry::Construct(source);
  Reset();
}

void ZnxNurbs::Destruct(bool recursive) {
  Reset();
  ZnxGeometry::Destruct(recursive);
}

bool ZnxNurbs::InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
  const bool ok = InitGrid(*this, uCount, uType, vCount, vType);
  // The vectors are filled from the stored counts, which InitGrid sets to 0 on a refusal, so a
  // refused sizing also empties the multiplicities.
  FillOnes(mUMultiplicity, mU.mCount);
  FillOnes(mVMultiplicity, mV.mCount);
  return ok;
}

ZnxObject& ZnxNurbs::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxNurbs& other = static_cast<const ZnxNurbs&>(source);
  Reset();
  CopyGrid(*this, other);
  mUMultiplicity = other.mUMultiplicity;
  mVMultiplicity = other.mVMultiplicity;
  ZnxGeometry::Copy(source);
  return *this;
}

ZnxNurbs* ZnxNode::GetNurbs() const {
  return static_cast<ZnxNurbs*>(
      SearchAttributeOfType(ZnxNodeAttribute::eNurbs, ZnxNurbs::ClassId, ZnxGeometry::ClassId));
}
