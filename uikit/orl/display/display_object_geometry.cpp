// The script view of a display object's transform: x, y, z, scales, rotations, width and height,
// the 3D transform built from them, and points between local and movie space.

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::Matrix3x4;
using Render::RectF;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Movie option: objects a script took from the timeline may be given back to it.
constexpr uint32_t kMovieOptionReturnToTimeline = 0x2000;
// Parent chains longer than this are not walked (scripts can build any tree).
constexpr int kGeometryMaxWalk = 4096;

// For Matrix2x4 and Matrix3x4.
template <typename Matrix>
bool IsFiniteMatrix(const Matrix& m) {
  for (const auto& row : m.M) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// floor(v) as int32, clamped to the type's range (a huge finite value never wraps).
int32_t FloorToInt32(double v) {
  const double f = std::floor(v);
  if (!(f > double(INT32_MIN))) return INT32_MIN;
  if (f >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(f);
}

double NormalizeDegrees(double v) {
  double r = std::fmod(v, 360.0);
  if (r > 180) r -= 360;
  if (r < -180) r += 360;
  return r;
}

double ColumnLength(const Matrix2x4& m, int c) { return std::sqrt(double(m.M[0][c]) * m.M[0][c] + double(m.M[1][c]) * m.M[1][c]); }

// Both columns rotated by t, the first multiplied by a, the second by b; the translation stays.
void ScaleRotate(Matrix2x4* m, double a, double b, double t) {
  const double c = std::cos(t), s = std::sin(t);
  const double m00 = m->M[0][0], m10 = m->M[1][0], m01 = m->M[0][1], m11 = m->M[1][1];
  m->M[0][0] = float((m00 * c - m10 * s) * a);
  m->M[1][0] = float((m00 * s + m10 * c) * a);
  m->M[0][1] = float((m01 * c - m11 * s) * b);
  m->M[1][1] = float((m01 * s + m11 * c) * b);
}

// Whether the object's angles read back reduced into -180...180. Scripts of either version see
// them so (an ActionScript 3 root is of the second version); an object no script root holds keeps
// what it was given.
bool NormalizesAngles(const DisplayObject* object) {
  const MovieRootHooks* root = object->GetRootHooks();
  return root && (root->GetScriptVersion() == 1 || root->GetScriptVersion() == 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record

void DisplayObject::GetGeomData(GeomData* out) const {
  const Matrix2x4 m = GetMatrix();
  if (geom_ && geom_->Applied == m) {
    *out = *geom_;
    return;
  }
  if (geom_) {
    // Moved by something else than the setters: position, scales and rotation come from the
    // matrix again, the 3D values stay.
    out->Z = geom_->Z;
    out->ZScale = geom_->ZScale;
    out->XRotation = geom_->XRotation;
    out->YRotation = geom_->YRotation;
  }
  out->X = FloorToInt32(std::trunc(double(m.M[0][3])));
  out->Y = FloorToInt32(std::trunc(double(m.M[1][3])));
  out->XScale = 100 * ColumnLength(m, 0);
  out->YScale = 100 * ColumnLength(m, 1);
  out->Rotation = std::atan2(double(m.M[1][0]), double(m.M[0][0])) * 180 / kPi;
  out->Matrix = m;
  out->Applied = m;
}

void DisplayObject::SetGeomData(const GeomData& data) {
  if (!geom_) {
    void* mem = GlobalHeap->Alloc(sizeof(GeomData));
    if (!mem) return;
    geom_ = new (mem) GeomData();
  }
  *geom_ = data;
}

void DisplayObject::EnsureGeomData() {
  GeomData data;
  GetGeomData(&data);
  SetGeomData(data);
}

void DisplayObject::FreeGeomData() {
  if (!geom_) return;
  geom_->~GeomData();
  GlobalHeap->Free(geom_);
  geom_ = nullptr;
}

void DisplayObject::SetTimelineControlled(bool on) {
  MovieImpl* movie = GetMovieImpl();
  const bool mayReturn = movie && (movie->GetFlags() & kMovieOptionReturnToTimeline);
  SetFlags2(Flag2_TimelineControlled, on);
  SetFlags2(Flag2_CanReturnToTimeline, mayReturn);
  // The timeline owns the matrix again: a record kept would go stale, so it is taken anew from
  // the matrix when a script next asks.
  if (on) {
    FreeGeomData();
  } else {
    EnsureGeomData();
  }
}

// Applies m when it is finite and remembers it as the record's own.
void DisplayObject::ApplyGeomMatrix(const Matrix2x4& m) {
  if (!IsFiniteMatrix(m)) return;
  SetMatrix(m);
  if (geom_) geom_->Applied = GetMatrix();
}

// ---------------------------------------------------------------------------------------------
// Getters

namespace {

GeomData ReadGeom(const DisplayObject* object) {
  GeomData g;
  object->GetGeomData(&g);
  return g;
}

}  // namespace

double DisplayObject::GetX() const { return ReadGeom(this).X * 0.05; }
double DisplayObject::GetY() const { return ReadGeom(this).Y * 0.05; }
double DisplayObject::GetZ() const { return ReadGeom(this).Z; }
double DisplayObject::GetXScale() const { return ReadGeom(this).XScale; }
double DisplayObject::GetYScale() const { return ReadGeom(this).YScale; }
double DisplayObject::GetZScale() const { return ReadGeom(this).ZScale; }
double DisplayObject::GetRotation() const { return ReadGeom(this).Rotation; }
double DisplayObject::GetXRotation() const { return ReadGeom(this).XRotation; }
double DisplayObject::GetYRotation() const { return ReadGeom(this).YRotation; }

double DisplayObject::GetWidth() const {
  RectF r;
  if (Is3D()) {
    GetProjectedBounds(&r);
  } else {
    GetBounds(&r, GetMatrix());
  }
  return std::floor(double(r.x2) - r.x1 + 0.5) * 0.05;
}

double DisplayObject::GetHeight() const {
  RectF r;
  if (Is3D()) {
    GetProjectedBounds(&r);
  } else {
    GetBounds(&r, GetMatrix());
  }
  return std::floor(double(r.y2) - r.y1 + 0.5) * 0.05;
}

// ---------------------------------------------------------------------------------------------
// Setters

void DisplayObject::SetPosition(double pixels, int axis) {
  if (std::isnan(pixels)) return;
  if (std::isinf(pixels)) pixels = 0;
  SetTimelineControlled(false);
  if (!geom_) return;
  Matrix2x4 m = GetMatrix();
  const int32_t twips = FloorToInt32(pixels * 20);
  (axis == 0 ? geom_->X : geom_->Y) = twips;
  m.M[axis][3] = float(twips);
  ApplyGeomMatrix(m);
}

void DisplayObject::SetX(double pixels) { SetPosition(pixels, 0); }
void DisplayObject::SetY(double pixels) { SetPosition(pixels, 1); }

// The record's base matrix with the object's current translation.
Matrix2x4 DisplayObject::GeomBaseMatrix() const {
  Matrix2x4 m = geom_->Matrix;
  const Matrix2x4 current = GetMatrix();
  m.M[0][3] = current.M[0][3];
  m.M[1][3] = current.M[1][3];
  return m;
}

// The base reworked to the record's scales and rotation (r degrees).
void DisplayObject::ApplyScaleRotation(double xScale, double yScale, double r) {
  Matrix2x4 m = GeomBaseMatrix();
  double c0 = ColumnLength(m, 0), c1 = ColumnLength(m, 1);
  if (c0 == 0 || xScale > 1e16) xScale = 0, c0 = c0 == 0 ? 1 : c0;
  if (c1 == 0 || yScale > 1e16) yScale = 0, c1 = c1 == 0 ? 1 : c1;
  const double t = r * kPi / 180 - std::atan2(double(m.M[1][0]), double(m.M[0][0]));
  ScaleRotate(&m, xScale / (c0 * 100), yScale / (c1 * 100), t);
  ApplyGeomMatrix(m);
}

void DisplayObject::SetScale(double percent, int axis) {
  if (!std::isfinite(percent)) return;
  SetTimelineControlled(false);
  if (!geom_) return;
  (axis == 0 ? geom_->XScale : geom_->YScale) = percent;
  if (Is3D()) {
    UpdateTransform3D();
    return;
  }
  ApplyScaleRotation(geom_->XScale, geom_->YScale, NormalizeDegrees(geom_->Rotation));
}

void DisplayObject::SetXScale(double percent) { SetScale(percent, 0); }
void DisplayObject::SetYScale(double percent) { SetScale(percent, 1); }

void DisplayObject::SetRotation(double degrees) {
  if (std::isnan(degrees)) return;
  SetTimelineControlled(false);
  if (!geom_) return;
  const double r = NormalizeDegrees(degrees);
  geom_->Rotation = NormalizesAngles(this) ? r : degrees;
  if (Is3D()) {
    UpdateTransform3D();
    return;
  }
  ApplyScaleRotation(geom_->XScale, geom_->YScale, r);
}

void DisplayObject::SetExtent(double pixels, int axis) {
  if (std::isnan(pixels) || pixels == -std::numeric_limits<double>::infinity()) return;
  if (std::isinf(pixels)) pixels = 0;
  SetTimelineControlled(false);
  if (!geom_) return;
  Matrix2x4 m = GeomBaseMatrix();
  const double t = NormalizeDegrees(geom_->Rotation) * kPi / 180 - std::atan2(double(m.M[1][0]), double(m.M[0][0]));
  Matrix2x4 rotated = m;
  ScaleRotate(&rotated, 1, 1, t);
  RectF r;
  GetBounds(&r, rotated);
  const double extent = axis == 0 ? double(r.x2) - r.x1 : double(r.y2) - r.y1;
  double c = ColumnLength(m, axis);
  double scale = (std::fabs(extent) > 1e-6 ? pixels * 20 / extent : 0) * c * 100;
  if (c == 0) scale = 0, c = 1;
  (axis == 0 ? geom_->XScale : geom_->YScale) = scale;
  const double c0 = ColumnLength(m, 0), c1 = ColumnLength(m, 1);
  const double a = c0 == 0 ? 0 : std::fabs(geom_->XScale / (c0 * 100));
  const double b = c1 == 0 ? 0 : std::fabs(geom_->YScale / (c1 * 100));
  geom_->XScale = std::fabs(geom_->XScale);
  geom_->YScale = std::fabs(geom_->YScale);
  ScaleRotate(&m, a, b, t);
  ApplyGeomMatrix(m);
}

void DisplayObject::SetWidth(double pixels) { SetExtent(pixels, 0); }
void DisplayObject::SetHeight(double pixels) { SetExtent(pixels, 1); }

void DisplayObject::Set3DValue(double value, double GeomData::*field, bool infinityIsZero, bool angle) {
  if (std::isnan(value)) return;
  if (std::isinf(value)) {
    if (!infinityIsZero) return;
    value = 0;
  }
  SetTimelineControlled(false);
  if (!geom_) return;
  if (angle && NormalizesAngles(this)) value = NormalizeDegrees(value);
  geom_->*field = value;
  UpdateTransform3D();
}

void DisplayObject::SetZ(double twips) { Set3DValue(twips, &GeomData::Z, true, false); }
void DisplayObject::SetZScale(double percent) { Set3DValue(percent, &GeomData::ZScale, false, false); }
void DisplayObject::SetXRotation(double degrees) { Set3DValue(degrees, &GeomData::XRotation, true, true); }
void DisplayObject::SetYRotation(double degrees) { Set3DValue(degrees, &GeomData::YRotation, true, true); }

void DisplayObject::UpdateTransform3D() {
  if (!geom_) return;
  const GeomData& g = *geom_;
  auto rotation = [](int axis, double degrees) {
    Matrix3x4 r;
    r.SetIdentity();
    if (degrees == 0) return r;
    const float a = float(degrees * kPi / 180);
    const float c = std::cos(a), s = std::sin(a);
    // The two axes the rotation turns: z turns x into y, y turns z into x, x turns y into z.
    const int i = axis == 2 ? 0 : axis == 1 ? 2 : 1;
    const int j = axis == 2 ? 1 : axis == 1 ? 0 : 2;
    r.M[i][i] = c;
    r.M[i][j] = -s;
    r.M[j][i] = s;
    r.M[j][j] = c;
    return r;
  };
  Matrix3x4 m;
  m.SetIdentity();
  m.M[0][3] = float(g.X);
  m.M[1][3] = float(g.Y);
  m.M[2][3] = float(g.Z);
  Matrix3x4 scale;
  scale.SetIdentity();
  scale.M[0][0] = float(g.XScale / 100);
  scale.M[1][1] = float(g.YScale / 100);
  scale.M[2][2] = float(g.ZScale / 100);
  const Matrix3x4 steps[4] = {rotation(2, g.Rotation), rotation(1, g.YRotation), rotation(0, g.XRotation), scale};
  for (const Matrix3x4& step : steps) {
    Matrix3x4 product;
    product.SetProduct(m, step);
    m = product;
  }
  if (!IsFiniteMatrix(m)) return;
  SetMatrix3D(m);
  // The record stays the truth for the values it gave.
  geom_->Applied = GetMatrix();
}

// ---------------------------------------------------------------------------------------------
// Points

void DisplayObject::LocalToGlobal(float x, float y, float* ox, float* oy) const {
  if (Is3DInHierarchy(true) && LocalToGlobal3D(x, y, ox, oy)) return;
  Matrix2x4 world;
  GetWorldMatrix(&world);
  MapPoint(world, x, y, ox, oy);
}

bool DisplayObject::GlobalToLocal(float x, float y, float* ox, float* oy, bool oneLevel, const Matrix2x4* m) const {
  return MapGlobalToLocal(x, y, ox, oy, oneLevel ? Is3D() : Is3DInHierarchy(true), oneLevel, m);
}

bool DisplayObject::Is3DInSearch(const TopMostResult& result) const {
  // A child shown in 3D makes its container answer 3D, so every child of a container shares the
  // container's answer: the search hands it down instead of walking the whole tree per object.
  if (parent_ && result.Within == parent_) return result.Within3D;
  return Is3DInHierarchy(true);
}

bool DisplayObject::GlobalToLocalInSearch(float x, float y, float* ox, float* oy, bool in3D) const {
  return MapGlobalToLocal(x, y, ox, oy, in3D, false, nullptr);
}

bool DisplayObject::MapGlobalToLocal(float x, float y, float* ox, float* oy, bool in3D, bool oneLevel,
                                     const Matrix2x4* m) const {
  if (in3D) return GlobalToLocal3D(x, y, ox, oy);
  Matrix2x4 from;
  if (oneLevel) {
    from = m ? *m : GetMatrix();
  } else {
    GetWorldMatrix(&from);
  }
  // A flattened object has no point of its own for a point of the movie.
  if (double(from.M[0][0]) * from.M[1][1] - double(from.M[0][1]) * from.M[1][0] == 0) return false;
  MapPointByInverse(from, x, y, ox, oy);
  return std::isfinite(*ox) && std::isfinite(*oy);
}

bool DisplayObject::GlobalToLocalWithScroll(float x, float y, float* ox, float* oy, bool oneLevel,
                                            const Matrix2x4* m) const {
  if (!GlobalToLocal(x, y, ox, oy, oneLevel, m)) return false;
  const ScrollRectData* scroll = scrollRect_;
  if (!scroll) return true;
  const double w = scroll->Rect[2] - scroll->Rect[0], h = scroll->Rect[3] - scroll->Rect[1];
  const bool inside = *ox >= 0 && *ox <= w && *oy >= 0 && *oy <= h;
  *ox = float(*ox + scroll->Rect[0]);
  *oy = float(*oy + scroll->Rect[1]);
  return inside;
}

double DisplayObject::GetMouseX(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  float x = 0, y = 0, lx = 0, ly = 0;
  if (movie) movie->GetMousePosition(controller, &x, &y);
  if (!GlobalToLocal(x, y, &lx, &ly)) return 0;
  return std::floor(double(lx) + 0.5) * 0.05;
}

double DisplayObject::GetMouseY(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  float x = 0, y = 0, lx = 0, ly = 0;
  if (movie) movie->GetMousePosition(controller, &x, &y);
  if (!GlobalToLocal(x, y, &lx, &ly)) return 0;
  return std::floor(double(ly) + 0.5) * 0.05;
}

DisplayObject* DisplayObject::FindMouseHandlingAncestor(const DisplayObject* hitShape, float x, float y, unsigned flags,
                                                        const DisplayObject* exclude) const {
  if (!GetVisible() || GetClipDepth() != 0 || !hitShape) return nullptr;
  float lx = 0, ly = 0;
  if (!GlobalToLocal(x, y, &lx, &ly, true) || !hitShape->HitTestLocalPoint(lx, ly, flags)) return nullptr;
  MovieRootHooks* root = GetRootHooks();
  int steps = 0;
  for (DisplayObject* p = GetParent(); p && (p->GetFlags() & Flag_Sprite) && steps < kGeometryMaxWalk;
       p = p->GetParent(), ++steps) {
    // A hit area's shape is its holder's: the holder handles the mouse when it takes it.
    DisplayObject* holder = static_cast<DisplayObjContainer*>(p)->GetHitAreaHolder();
    if (holder && holder != exclude && root && root->TakesMouseInput(holder)) return holder;
    if (p != exclude && root && root->TakesMouseInput(p)) return p;
  }
  return nullptr;
}

bool DisplayObject::IsAncestor(const DisplayObject* candidate, const DisplayObject* object) {
  int steps = 0;
  for (const DisplayObject* p = object ? object->GetParent() : nullptr; p && steps < kGeometryMaxWalk;
       p = p->GetParent(), ++steps) {
    if (p == candidate) return true;
  }
  return false;
}

}  // namespace Calyxa::Orl
