#include "sdk/geometry/znx_nurbs.h"

#include "sdk/object/znx_status.h"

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
  mU.Reset();
  mV.Reset();
  mUMultiplicity.Clear();
  mVMultiplicity.Clear();
  mSurfaceMode = 4;
  mApplyFlipUV = false;
  mApplyFlipLinks = false;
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
  const bool ok = ZnxInitNurbsGrid(*this, mU, uCount, uType, mV, vCount, vType);
  FillOnes(mUMultiplicity, mU.mCount);
  FillOnes(mVMultiplicity, mV.mCount);
  return ok;
}

void ZnxNurbs::SetOrder(int32_t uOrder, int32_t vOrder) {
  mU.mOrder = uOrder;
  mV.mOrder = vOrder;
}

void ZnxNurbs::SetStep(int32_t uStep, int32_t vStep) {
  mU.mStep = uStep;
  mV.mStep = vStep;
}

int32_t ZnxNurbs::GetUSpanCount() const {
  return mU.SpanCount(GetControlPointsCount() > 0);
}

int32_t ZnxNurbs::GetVSpanCount() const {
  return mV.SpanCount(GetControlPointsCount() > 0);
}

bool ZnxNurbs::IsValid(ZnxStatus* status) const {
  return ZnxCheckNurbsGrid(*this, mU, mV, status);
}

ZnxObject& ZnxNurbs::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxNurbs& other = static_cast<const ZnxNurbs&>(source);
  Reset();
  mApplyFlipUV = other.mApplyFlipUV;
  mApplyFlipLinks = other.mApplyFlipLinks;
  mSurfaceMode = other.mSurfaceMode;
  SetOrder(other.mU.mOrder, other.mV.mOrder);
  SetStep(other.mU.mStep, other.mV.mStep);
  InitControlPoints(other.mU.mCount, other.mU.mType, other.mV.mCount, other.mV.mType);
  mU.mKnots.CopyFrom(other.mU.mKnots);
  mV.mKnots.CopyFrom(other.mV.mKnots);
  mUMultiplicity = other.mUMultiplicity;
  mVMultiplicity = other.mVMultiplicity;
  ZnxGeometry::Copy(source);
  return *this;
}
