#pragma once
// One free-form surface block of an OBJ file ("surf" ... "end") as the parser collects it.

#include <cstdint>
#include <string_view>
#include <vector>

class ZnxSurfaceMaterial;
class ZnxTexture;

struct ZnxObjSurface {
  enum : int32_t { kBSpline = 3 };

  int32_t curveType = 0;
  ZnxSurfaceMaterial* material = nullptr;
  ZnxTexture* texture = nullptr;
  bool rational = false;
  int32_t degreeU = 0;
  int32_t degreeV = 0;
  std::vector<int32_t> controlPointRefs;  // resolved position indices, file order
  std::vector<double> knotsU;
  std::vector<double> knotsV;

  // The rest of a "surf" statement: four parameter-range numbers, then control points whose
  // positions resolve against `positionCount`. False when it has fewer than four tokens or a
  // token is not a vertex reference (what was read before stays).
  bool ParseSurface(std::string_view rest, size_t positionCount);
  // The rest of a "parm" statement: "u" or "v" and knot values.
  bool ParseParm(std::string_view rest);
};
