#include "sdk/formats/dxfobj/znx_obj_records.h"

#include <algorithm>

#include "sdk/formats/dxfobj/znx_obj_text.h"

bool ZnxObjParseVertexRef(std::string_view token, ZnxObjVertexRef& ref) {
  ref = ZnxObjVertexRef{};
  const bool positionNormal = token.find("//") != std::string_view::npos;
  // Empty parts are skipped, so "1//4" has the parts "1" and "4".
  std::string_view parts[3];
  int count = 0;
  size_t start = 0;
  while (start <= token.size() && count < 3) {
    size_t slash = token.find('/', start);
    if (slash == std::string_view::npos) slash = token.size();
    if (slash > start) parts[count++] = token.substr(start, slash - start);
    start = slash + 1;
  }
  int32_t* targets[3] = {&ref.position, positionNormal ? &ref.normal : &ref.uv,
                         positionNormal ? nullptr : &ref.normal};
  for (int i = 0; i < count; ++i) {
    if (!targets[i]) break;
    int32_t value = 0;
    std::string_view text = parts[i];
    if (ZnxObjScanInt(text, value)) *targets[i] = value;
  }
  return ref.position != 0;
}

int32_t ZnxObjResolveIndex(int32_t index, size_t count) {
  const int64_t n = int64_t(count);
  if (index >= 1 && index <= n) return index - 1;
  if (index <= -1 && index >= -n) return int32_t(n + index);
  return -1;
}

void ZnxObjGroup::Reserve(size_t faces, size_t corners) {
  mFaces.reserve(mFaces.size() + faces);
  mCorners.reserve(mCorners.size() + corners);
}

void ZnxObjGroup::BeginFace(int32_t smoothingGroup, ZnxSurfaceMaterial* material,
                            ZnxTexture* texture) {
  mOpen = ZnxObjFace{};
  mOpen.firstCorner = int64_t(mCorners.size());
  mOpen.smoothingGroup = smoothingGroup;
  mOpen.material = material;
  mOpen.texture = texture;
  mOpen.textured = texture != nullptr;
}

bool ZnxObjGroup::AddVertexRef(const ZnxObjVertexRef& resolved) {
  if (resolved.position < 0) return false;
  if (resolved.normal < 0) mOpen.allNormals = false;
  mCorners.push_back(resolved);
  ++mOpen.cornerCount;
  return true;
}

void ZnxObjGroup::EndFace(bool keep) {
  // A face of fewer than three corners would be no polygon: it is dropped with its corners.
  if (!keep || mOpen.cornerCount < 3) {
    mCorners.resize(size_t(mOpen.firstCorner));
    return;
  }
  if (!mOpen.allNormals) mAllNormals = false;
  if (mOpen.textured) {
    mAnyTextured = true;
  } else {
    mAllTextured = false;
  }
  if (mOpen.smoothingGroup != 0) mAnySmoothing = true;
  mFaces.push_back(mOpen);
}

std::vector<int32_t> ZnxObjGroup::PolygonOrder() const {
  std::vector<int32_t> order(mFaces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
  auto before = [this](int32_t a, int32_t b) {
    return mFaces[size_t(a)].smoothingGroup < mFaces[size_t(b)].smoothingGroup;
  };
  // Most files give a group one smoothing group, or none: their faces are in order already.
  if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
  return order;
}
