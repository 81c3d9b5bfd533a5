// The host's work on display objects through the values that hold their script objects: place
// and matrices in pixels, colour transform, text, new children, and timeline moves whose frame
// scripts have run when the call returns.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/object_interface.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/script_part.h"
#include "uikit/render/context/tree_node.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

namespace {

// Positions are kept in twips, twenty to a pixel. The getters multiply by this to hand pixels to
// the host, and the setters multiply by 20 to go back.
constexpr double kPixelsPerTwip = 0.05;

// The display object of a display object's script object (never a class's), or null.
DisplayObject* DisplayOf(Object* object) {
  if (!object) return nullptr;
  Traits* traits = object->GetTraits();
  const uint32_t code = traits->GetTypeCode();
  // Only instance traits whose type code lies from Type_DisplayObject to Type_Loader pass. A class
  // object of a display type is refused through IsClassTraits.
  if (traits->IsClassTraits() || code < Traits::Type_DisplayObject || code > Traits::Type_Loader) return nullptr;
  return GetClassServices().GetDisplayObject(object);
}

// Degrees into -180 .. 180.
double NormalizeAngle(double degrees) {
  // fmod keeps the sign of its input, so r first lies strictly between -360 and 360, and one step
  // of 360 brings it into range. For example, 270 becomes -90 and -190 becomes 170, while exactly
  // 180 and -180 stay as they are.
  double r = std::fmod(degrees, 360.0);
  if (r > 180) r -= 360;
  else if (r < -180) r += 360;
  return r;
}

// Refuses a matrix with any NaN or infinite entry, so the matrix setters never store one.
bool IsValid(const Render::Matrix2x4& m) {
  for (const auto& row : m.M) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

bool IsValid(const Render::Matrix3x4& m) {
  for (const auto& row : m.M) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// Only the translation column changes units; the 2x2 part has none. For example, a tx of 200 twips
// reads as 10 pixels.
void ScaleTranslation(Render::Matrix2x4* m, float factor) {
  m->M[0][3] *= factor;
  m->M[1][3] *= factor;
}

}  // namespace

// A value is active only while it holds a script object whose display object DisplayOf still
// finds.
bool ObjectInterface::IsDisplayObjectActive(const HostValue& value) { return DisplayOf(ObjectOf(value)) != nullptr; }

// out is cleared and bound even when there is no display object, no parent, or no script object.
// BindValue is then handed null and the call returns false.
bool ObjectInterface::GetParent(const HostValue& value, HostValue* out) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!out) return false;
  out->Clear();
  DisplayObject* parent = display ? display->GetParent() : nullptr;
  ScriptPart* part = parent ? parent->GetScriptPart() : nullptr;
  Object* object = part ? part->GetAS3Object() : nullptr;
  BindValue(out, object);
  return object != nullptr;
}

bool ObjectInterface::GetDisplayInfo(const HostValue& value, HostDisplayInfo* out) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !out) return false;
  *out = HostDisplayInfo();
  out->X = display->GetX();
  out->Y = display->GetY();
  out->Rotation = display->GetRotation();
  out->XScale = display->GetXScale();
  out->YScale = display->GetYScale();
  // Alpha is the colour transform's alpha multiplier as a percentage, so 0.5 reads as 50.
  out->Alpha = double(display->GetCxform().M[Render::Cxform::Mult][3]) * 100;
  out->Visible = display->GetVisible() ? 1 : 0;
  out->Z = display->GetZ() * kPixelsPerTwip;
  out->XRotation = display->GetXRotation();
  out->YRotation = display->GetYRotation();
  out->ZScale = display->GetZScale();
  out->Flags = 0x7FF;
  // Field of view is always reported and flagged. The 3D matrix and projection flags are added
  // only when the object has them.
  out->FieldOfView = display->GetFieldOfView();
  out->Flags |= HostDisplayInfo::Flag_FieldOfView;
  // The 3x4 matrix fills slots 0 to 11 row by row, and slot 15 is set to 1. Slots 12 to 14 keep
  // the values of the freshly reset struct.
  if (display->Is3D()) {
    const Render::Matrix3x4 m = display->GetMatrix3D();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) out->Matrix3D[r * 4 + c] = m.M[r][c];
    }
    out->Matrix3D[15] = 1;
    out->Flags |= HostDisplayInfo::Flag_Matrix3D;
  }
  Render::Matrix4x4 projection;
  // When no projection is reported, its slots keep their reset values and Flag_Projection stays
  // clear.
  if (display->GetProjectionMatrix3D(&projection, false)) {
    // The three rows that map to the clip plane's x, y and w; z is the renderer's own.
    const int rows[3] = {0, 1, 3};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) out->ProjectionMatrix[r * 4 + c] = projection.M[rows[r]][c];
    }
    out->Flags |= HostDisplayInfo::Flag_Projection;
  }
  return true;
}

// Each field is applied only when its flag is set, so the host can change one property without
// sending the others.
bool ObjectInterface::SetDisplayInfo(const HostValue& value, const HostDisplayInfo& info) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display) return false;
  const uint16_t flags = info.Flags;
  if (flags & HostDisplayInfo::Flag_EdgeAAMode) {
    // Only the two bits under the 0xC mask reach the render node.
    if (Render::TreeNode* node = display->GetRenderNode()) node->SetEdgeAAMode(info.EdgeAAMode & 0xC);
  }
  // A NaN alpha is ignored, and SetAlpha is skipped when the percentage already matches, such as
  // an unchanged 100.
  if ((flags & HostDisplayInfo::Flag_Alpha) && !std::isnan(info.Alpha)) {
    if (double(display->GetCxform().M[Render::Cxform::Mult][3]) * 100 != info.Alpha) display->SetAlpha(info.Alpha);
  }
  if (flags & HostDisplayInfo::Flag_Visible) display->SetVisible(info.Visible != 0);
  // Z arrives in pixels and is stored in twips. A non-finite Z resets to 0 and a non-finite ZScale
  // to 100, whereas non-finite rotations below are skipped instead.
  if (flags & HostDisplayInfo::Flag_Z) display->SetZ(std::isfinite(info.Z) ? info.Z * 20 : 0);
  if (flags & HostDisplayInfo::Flag_ZScale) display->SetZScale(std::isfinite(info.ZScale) ? info.ZScale : 100);
  if ((flags & HostDisplayInfo::Flag_XRotation) && std::isfinite(info.XRotation)) {
    display->SetXRotation(NormalizeAngle(info.XRotation));
  }
  if ((flags & HostDisplayInfo::Flag_YRotation) && std::isfinite(info.YRotation)) {
    display->SetYRotation(NormalizeAngle(info.YRotation));
  }
  // With Flag_FieldOfView set, any 3D matrix or projection in info is ignored. fmod keeps the
  // magnitude below 180, so 200 becomes 20, and the setter runs only when the value changes.
  if (flags & HostDisplayInfo::Flag_FieldOfView) {
    const double fov = std::fmod(info.FieldOfView, 180.0);
    if (fov != display->GetFieldOfView()) display->SetFieldOfView(fov);
  } else {
    if (flags & HostDisplayInfo::Flag_Matrix3D) {
      Render::Matrix3x4 m;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m.M[r][c] = info.Matrix3D[r * 4 + c];
      }
      // An invalid matrix is dropped without notice; the call still returns true.
      if (IsValid(m)) display->SetMatrix3D(m);
    }
    if (flags & HostDisplayInfo::Flag_Projection) {
      Render::Matrix4x4 p;
      // Starting from identity leaves row 2, which the host never sends, as the identity row.
      p.SetIdentity();
      const int rows[3] = {0, 1, 3};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) p.M[rows[r]][c] = info.ProjectionMatrix[r * 4 + c];
      }
      display->SetProjectionMatrix3D(p);
    }
  }
  if (!(flags & 0x1F)) return true;
  // The scales and the rotation rework the matrix around the object's origin, then the position
  // moves it: the same steps a script's setters take.
  if ((flags & HostDisplayInfo::Flag_Rotation) && std::isfinite(info.Rotation)) {
    display->SetRotation(NormalizeAngle(info.Rotation));
  }
  if (flags & HostDisplayInfo::Flag_XScale) display->SetXScale(info.XScale);
  if (flags & HostDisplayInfo::Flag_YScale) display->SetYScale(info.YScale);
  // An infinite position becomes 0, but a NaN is passed on, and the scales above are not checked.
  if (flags & HostDisplayInfo::Flag_X) display->SetX(std::isinf(info.X) ? 0 : info.X);
  if (flags & HostDisplayInfo::Flag_Y) display->SetY(std::isinf(info.Y) ? 0 : info.Y);
  return true;
}

// The world matrix comes back with its translation in pixels, so 2000 twips read as 100.
bool ObjectInterface::GetWorldMatrix(const HostValue& value, Render::Matrix2x4* out) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !out) return false;
  display->GetWorldMatrix(out);
  ScaleTranslation(out, float(kPixelsPerTwip));
  return true;
}

bool ObjectInterface::GetDisplayMatrix(const HostValue& value, Render::Matrix2x4* out) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !out) return false;
  *out = display->GetMatrix();
  ScaleTranslation(out, float(kPixelsPerTwip));
  return true;
}

// A non-finite matrix is refused with false. Otherwise the translation goes back into twips, so 10
// pixels become 200.
bool ObjectInterface::SetDisplayMatrix(const HostValue& value, const Render::Matrix2x4& m) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !IsValid(m)) return false;
  Render::Matrix2x4 twips = m;
  ScaleTranslation(&twips, 20);
  // Off the timeline first: the script geometry then reads itself anew from the new matrix.
  display->SetTimelineControlled(false);
  display->SetMatrix(twips);
  return true;
}

bool ObjectInterface::GetMatrix3D(const HostValue& value, Render::Matrix3x4* out) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !out) return false;
  *out = display->GetMatrix3D();
  // Only the fourth column, the translation, changes units.
  for (auto& row : out->M) row[3] *= float(kPixelsPerTwip);
  return true;
}

bool ObjectInterface::SetMatrix3D(const HostValue& value, const Render::Matrix3x4& m) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !IsValid(m)) return false;
  Render::Matrix3x4 twips = m;
  for (auto& row : twips.M) row[3] *= 20;
  // As in SetDisplayMatrix, the object leaves timeline control before the matrix is stored.
  display->SetTimelineControlled(false);
  display->SetMatrix3D(twips);
  return true;
}

bool ObjectInterface::GetCxform(const HostValue& value, Render::Cxform* out) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !out) return false;
  *out = display->GetCxform();
  return true;
}

bool ObjectInterface::SetCxform(const HostValue& value, const Render::Cxform& cx) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display) return false;
  display->SetCxform(cx);
  return true;
}

bool ObjectInterface::GetText(const HostValue& value, HostValue* out, bool html) {
  if (!DisplayOf(ObjectOf(value))) {
    if (out) out->Clear();
    return false;
  }
  // The text is read through the script's text or htmlText member, so the member lookup decides
  // what a display object without one returns.
  return GetMember(value, html ? "htmlText" : "text", out);
}

// Constructs a class by name in the front domain and adds the result to the display container the
// value holds. It fails, with out cleared, when there is no container, VM or class name, when a
// script error was raised, or when the result is not a display object. A given name is set before
// the child is added.
bool ObjectInterface::MakeChildOf(const HostValue& value, HostValue* out, const char* className, const char* name) {
  if (out) out->Clear();
  DisplayObject* display = DisplayOf(ObjectOf(value));
  ScriptCompanion* companion = ScriptCompanion::Of(display);
  ContainerScriptPart* container = companion ? companion->AsContainerPart() : nullptr;
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (!container || !vm || !className) return false;
  Value made;
  if (vm->ConstructByName(vm->MakeString(className), vm->GetFrontDomain(), made, 0, nullptr)) {
    // The constructor's frame waits: it runs now.
    Interpreter::Execute(*vm, 1);
  }
  if (DropException()) return false;
  DisplayObject* child = made.IsObject() ? DisplayOf(made.GetObject()) : nullptr;
  if (!child) return false;
  if (name) child->SetName(vm->MakeString(name));
  // A refused AddChild may leave a script error pending; it is dropped, and only false reaches the
  // host.
  if (!container->AddChild(child)) {
    DropException();
    return false;
  }
  // out is bound to the new child's script object, and BindValue picks the kind of value.
  if (out) BindValue(out, made.GetObject());
  return true;
}

bool ObjectInterface::CreateEmptyMovieClip(const HostValue& value, HostValue* out, const char* name) {
  // An empty movie clip is made as a plain Sprite.
  return MakeChildOf(value, out, "flash.display.Sprite", name);
}

bool ObjectInterface::AttachMovie(const HostValue& value, HostValue* out, const char* symbol, const char* name) {
  return MakeChildOf(value, out, symbol, name);
}

// Works only on sprites and only with a movie root. The clip stays referenced until the final
// Release while scripts run. Level-3 actions pending for it are cleared, the play state is set,
// and the frame is moved. Levels 0, 1 and 3 then run so queued scripts finish before returning.
// Any error they raise is dropped, and the call still returns true.
bool ObjectInterface::GotoFrame(const HostValue& value, int64_t frame, bool play) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !(display->GetFlags() & DisplayObject::Flag_Sprite) || !root_) return false;
  auto* clip = static_cast<Sprite*>(display);
  clip->AddRef();
  root_->ClearActionLevelFor(3, clip);
  clip->SetPlayState(play ? Sprite::State_Playing : Sprite::State_Stopped);
  // Comparing frames decides whether a frame script is queued; a goto to the current frame queues
  // none.
  const uint32_t before = clip->GetCurrentFrame();
  clip->GotoFrame(frame);
  ScriptCompanion* companion = ScriptCompanion::Of(clip);
  ContainerScriptPart* part = companion ? companion->AsContainerPart() : nullptr;
  if (part && clip->GetCurrentFrame() != before) {
    // The new frame's script is queued here, not by the next frame phase, so that it runs before
    // the host hears back; the other clips' frame events wait for their frame.
    part->SetSpriteFlag(ContainerScriptPart::Sprite_FrameAdvanced, false);
    root_->QueueFrameScript(clip, part, clip->GetCurrentFrame());
  }
  root_->RunActionLevel(0);
  root_->RunActionLevel(1);
  root_->RunActionLevel(3);
  clip->Release();
  DropException();
  return true;
}

bool ObjectInterface::GotoAndPlayFrame(const HostValue& value, uint32_t frame, bool play) {
  // Host frames count from 1 and the clip's from 0: frame 5 goes to index 4, and both 0 and 1 go
  // to index 0.
  return GotoFrame(value, frame == 0 ? 0 : int64_t(frame) - 1, play);
}

// A label the clip lacks fails before any move. A found label's index goes to GotoFrame as it is,
// with no 1-based shift.
bool ObjectInterface::GotoAndPlayLabel(const HostValue& value, const char* label, bool play) {
  DisplayObject* display = DisplayOf(ObjectOf(value));
  if (!display || !label || !(display->GetFlags() & DisplayObject::Flag_Sprite)) return false;
  int32_t frame = -1;
  if (!static_cast<Sprite*>(display)->GetLabeledFrame(label, &frame)) return false;
  return GotoFrame(value, frame, play);
}

}  // namespace Calyxa::Orl::AS3
