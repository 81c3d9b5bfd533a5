/*
 * Reads the rest of "surf" and "parm" statements into one free-form surface block. ParseSurface
 * needs four words before its control points and appends each resolved position index to
 * controlPointRefs. ParseParm appends knot values to knotsU or knotsV, chosen by the first letter
 * of the direction word. Both append to vectors kept across calls, each capped at
 * kObjSurfaceMaxValues entries.
 */
#include "sdk/formats/dxfobj/znx_obj_surface.h"

#include "sdk/formats/dxfobj/znx_obj_records.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"

namespace {

// A knot or a control point costs at least two bytes of text ("1 "): no block can hold more.
constexpr size_t kObjSurfaceMaxValues = size_t(1) << 28;

}  // namespace

bool ZnxObjSurface::ParseSurface(std::string_view rest, size_t positionCount) {
  std::string_view cursor = rest;
  std::string_view tokens[4];
  for (auto& token : tokens) {
    token = ZnxObjNextWord(cursor);
    if (token.empty()) return false;
  }
  for (std::string_view token = ZnxObjNextWord(cursor); !token.empty();
       token = ZnxObjNextWord(cursor)) {
    ZnxObjVertexRef ref;
    if (!ZnxObjParseVertexRef(token, ref)) return false;
    const int32_t position = ZnxObjResolveIndex(ref.position, positionCount);
    // A reference whose resolved index is negative is dropped without failing the statement;
    // points past the cap are also dropped.
    if (position >= 0 && controlPointRefs.size() < kObjSurfaceMaxValues) {
      controlPointRefs.push_back(position);
    }
  }
  return true;
}

bool ZnxObjSurface::ParseParm(std::string_view rest) {
  std::string_view cursor = rest;
  const std::string_view direction = ZnxObjNextWord(cursor);
  if (direction.empty()) return false;
  std::string_view probe = cursor;
  if (ZnxObjNextWord(probe).empty()) return false;
  std::vector<double>* knots = nullptr;
  if (direction[0] == 'u') knots = &knotsU;
  if (direction[0] == 'v') knots = &knotsV;
  if (!knots) return true;
  double value = 0.0;
  for (std::string_view token = ZnxObjNextWord(cursor); !token.empty();
       token = ZnxObjNextWord(cursor)) {
    // A token that is not a number repeats the value before it.
    double read = 0.0;
    std::string_view text = token;
    // Since value starts at 0.0, "parm u x 1 y" stores 0, 1, 1.
    if (ZnxObjScanDouble(text, read)) value = read;
    if (knots->size() < kObjSurfaceMaxValues) knots->push_back(value);
  }
  return true;
}
