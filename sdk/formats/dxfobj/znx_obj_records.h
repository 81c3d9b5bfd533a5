#pragma once
// What the OBJ statement parser keeps of a file until the scene is built: corners, faces and
// the groups they were read under.

#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/formats/dxfobj/znx_obj_pool.h"

class ZnxSurfaceMaterial;
class ZnxTexture;

// One corner of a face or one control point of a surface. As parsed: the file's 1-based or
// negative numbers, 0 where the token gives none. Resolved: 0-based pool indices, -1 for none.
struct ZnxObjVertexRef {
  int32_t position = 0;
  int32_t uv = 0;
  int32_t normal = 0;
};

// Reads "p", "p/t", "p/t/n" or "p//n"; false when the position part is 0 or not a number.
bool ZnxObjParseVertexRef(std::string_view token, ZnxObjVertexRef& ref);
// The corner forms that fill large files ("p", "p/t", "p/t/n" and "p//n", each number an
// optional '-' and one to nine digits, the word ended by a blank or the text's end), read in
// one step after the blanks at the start of `text`, to the numbers ZnxObjParseVertexRef gives
// (a position of 0 included). Advances past the word; false, `text` unchanged, for any other
// word, which the general parse then reads.
bool ZnxObjReadCommonVertexRef(std::string_view& text, ZnxObjVertexRef& ref);
// 1..count → 0-based, -count..-1 → from the end, anything else → -1: a reference reaches only
// items that stand above it in the file.
int32_t ZnxObjResolveIndex(int32_t index, size_t count);

// The material and texture that faces were read under.
struct ZnxObjLook {
  ZnxSurfaceMaterial* material = nullptr;
  ZnxTexture* texture = nullptr;
};

// One "f" statement. Its corners sit in the group's corner list, from `firstCorner` on; its
// material and texture are the group's look number `look`.
struct ZnxObjFace {
  int64_t firstCorner = 0;
  int32_t cornerCount = 0;
  int32_t smoothingGroup = 0;
  int32_t look = 0;
};

// All faces read under one group name, in file order; the scene builder orders them by
// smoothing group.
class ZnxObjGroup {
 public:
  explicit ZnxObjGroup(const char* name) : mName(name) {}

  // Opens a face; AddVertexRef appends its corners, EndFace keeps it when it has any.
  void BeginFace(int32_t smoothingGroup, ZnxSurfaceMaterial* material, ZnxTexture* texture);
  // False (corner left out) when the position did not resolve.
  bool AddVertexRef(const ZnxObjVertexRef& resolved);
  void EndFace(bool keep);

  const ZnxString& GetName() const { return mName; }
  const ZnxObjPool<ZnxObjFace>& GetFaces() const { return mFaces; }
  const ZnxObjPool<ZnxObjVertexRef>& GetCorners() const { return mCorners; }
  const ZnxObjLook& GetLook(int32_t look) const { return mLooks[size_t(look)]; }
  int32_t GetLookCount() const { return int32_t(mLooks.size()); }
  bool AllNormals() const { return mAllNormals; }
  bool AllTextured() const { return mAllTextured; }
  bool AnyTextured() const { return mAnyTextured; }
  bool AnySmoothing() const { return mAnySmoothing; }
  // The lowest and highest position index of the kept faces' corners.
  int32_t LowestPosition() const { return mLowest; }
  int32_t HighestPosition() const { return mHighest; }
  // Face indices by ascending smoothing group, file order within one group; empty when that is
  // the file order.
  std::vector<int32_t> PolygonOrder() const;

 private:
  ZnxString mName;
  ZnxObjPool<ZnxObjFace> mFaces;
  ZnxObjPool<ZnxObjVertexRef> mCorners;
  std::vector<ZnxObjLook> mLooks;
  ZnxObjFace mOpen;
  bool mOpenAllNormals = true;
  bool mOpenTextured = false;
  int32_t mOpenLowest = INT32_MAX;
  int32_t mOpenHighest = -1;
  int32_t mLowest = INT32_MAX;
  int32_t mHighest = -1;
  // The kept faces' smoothing groups never go down.
  bool mInOrder = true;
  int32_t mLastSmoothing = 0;
  bool mAllNormals = true;
  bool mAllTextured = true;
  bool mAnyTextured = false;
  bool mAnySmoothing = false;
};
