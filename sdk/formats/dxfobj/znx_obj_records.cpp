/*
 * Turns OBJ corner tokens into position, texture and normal numbers, maps the file's 1-based or
 * negative numbers to 0-based pool indices, and collects faces per group. A group is fed in the
 * order BeginFace, then AddVertexRef for each corner, then EndFace. EndFace either truncates the
 * corner list back to the open face's first corner, or keeps the face and merges its flags and
 * position range into the group totals. PolygonOrder reads those totals later.
 */
#include "sdk/formats/dxfobj/znx_obj_records.h"

#include <algorithm>

#include "sdk/formats/dxfobj/znx_obj_text.h"

bool ZnxObjParseVertexRef(std::string_view token, ZnxObjVertexRef& ref) {
  ref = ZnxObjVertexRef{};
  // In "p//n" the second number is the normal, so the targets below shift and no third number is
  // taken.
  const bool positionNormal = token.find("//") != std::string_view::npos;
  // Empty parts are skipped, so "1//4" has the parts "1" and "4".
  std::string_view parts[3];
  int count = 0;
  size_t start = 0;
  // Allowing start == size lets a token ending in '/' end the loop cleanly; at most three parts
  // are kept.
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
    // A part that does not scan as a number leaves its field 0.
    if (ZnxObjScanInt(text, value)) *targets[i] = value;
  }
  return ref.position != 0;
}

namespace {

// An optional '-' and one to nine digits; null when the text does not start so.
const char* ZnxObjRecordsShortInt(const char* p, const char* end, int32_t& value) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* first = p;
  int32_t parsed = 0;
  for (; p < end && unsigned(*p - '0') < 10; ++p) {
    // A tenth digit is refused, so parsed stays at most 999999999 and cannot overflow int32.
    if (p - first == 9) return nullptr;
    parsed = parsed * 10 + (*p - '0');
  }
  if (p == first) return nullptr;
  value = negative ? -parsed : parsed;
  return p;
}

}  // namespace

bool ZnxObjReadCommonVertexRef(std::string_view& text, ZnxObjVertexRef& ref) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && ZnxObjIsSpace(*p)) ++p;
  int32_t numbers[3] = {0, 0, 0};
  p = ZnxObjRecordsShortInt(p, end, numbers[0]);
  if (!p) return false;
  bool positionNormal = false;
  if (p < end && *p == '/') {
    ++p;
    positionNormal = p < end && *p == '/';
    if (positionNormal) ++p;
    p = ZnxObjRecordsShortInt(p, end, numbers[1]);
    if (!p) return false;
    // Only the "p/t/n" form has a third number; a '/' after "p//n" reaches the end check below and
    // fails.
    if (!positionNormal && p < end && *p == '/') {
      p = ZnxObjRecordsShortInt(p + 1, end, numbers[2]);
      if (!p) return false;
    }
  }
  // The word must end at a blank or the text's end: "1/2x" is left for the general parse.
  if (p < end && !ZnxObjIsSpace(*p)) return false;
  ref.position = numbers[0];
  ref.uv = positionNormal ? 0 : numbers[1];
  ref.normal = positionNormal ? numbers[1] : numbers[2];
  text.remove_prefix(size_t(p - text.data()));
  return true;
}

int32_t ZnxObjResolveIndex(int32_t index, size_t count) {
  // Widening to 64 bits keeps -n exact for counts above INT32_MAX.
  const int64_t n = int64_t(count);
  // With count 5: 2 gives 1, -1 gives 4, -5 gives 0, and 0 or 6 give -1.
  if (index >= 1 && index <= n) return index - 1;
  if (index <= -1 && index >= -n) return int32_t(n + index);
  return -1;
}

void ZnxObjGroup::BeginFace(int32_t smoothingGroup, ZnxSurfaceMaterial* material,
                            ZnxTexture* texture) {
  mOpen = ZnxObjFace{};
  mOpen.firstCorner = int64_t(mCorners.size());
  mOpen.smoothingGroup = smoothingGroup;
  // A look is added only when the material or texture differs from the previous face's, so runs of
  // faces share one number.
  if (mLooks.empty() || mLooks.back().material != material || mLooks.back().texture != texture) {
    mLooks.push_back({material, texture});
  }
  mOpen.look = int32_t(mLooks.size() - 1);
  mOpenAllNormals = true;
  mOpenTextured = texture != nullptr;
  // The open face's own range starts empty; EndFace merges it only if the face is kept.
  mOpenLowest = INT32_MAX;
  mOpenHighest = -1;
}

bool ZnxObjGroup::AddVertexRef(const ZnxObjVertexRef& resolved) {
  if (resolved.position < 0) return false;
  if (resolved.normal < 0) mOpenAllNormals = false;
  mCorners.push_back(resolved);
  mOpenLowest = std::min(mOpenLowest, resolved.position);
  mOpenHighest = std::max(mOpenHighest, resolved.position);
  ++mOpen.cornerCount;
  return true;
}

void ZnxObjGroup::EndFace(bool keep) {
  // A face of fewer than three corners would be no polygon: it is dropped with its corners.
  if (!keep || mOpen.cornerCount < 3) {
    // This drops every corner appended since BeginFace, so each face must end before the next one
    // begins.
    mCorners.truncate(size_t(mOpen.firstCorner));
    return;
  }
  if (!mOpenAllNormals) mAllNormals = false;
  if (mOpenTextured) {
    mAnyTextured = true;
  } else {
    mAllTextured = false;
  }
  if (mOpen.smoothingGroup != 0) mAnySmoothing = true;
  // Only the previous kept face is compared: smoothing groups 1, 2, 1 clear mInOrder.
  if (!mFaces.empty() && mOpen.smoothingGroup < mLastSmoothing) mInOrder = false;
  mLastSmoothing = mOpen.smoothingGroup;
  mLowest = std::min(mLowest, mOpenLowest);
  mHighest = std::max(mHighest, mOpenHighest);
  mFaces.push_back(mOpen);
}

std::vector<int32_t> ZnxObjGroup::PolygonOrder() const {
  // Most files give a group one smoothing group, or none: their faces are in order already.
  if (mInOrder) return {};
  std::vector<int32_t> order(mFaces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
  // The stable sort keeps file order among faces of one smoothing group.
  std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
    return mFaces[size_t(a)].smoothingGroup < mFaces[size_t(b)].smoothingGroup;
  });
  return order;
}
