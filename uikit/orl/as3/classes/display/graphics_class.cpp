// flash.display.Graphics: the drawing API over a sprite's DrawingContext. Coordinates go in as
// pixels x 20 (twips) in single precision; colours as 0xAARRGGBB words with the alpha byte from
// alpha x 255 truncated. The movie layer works out bounds from the drawing when asked, so no call
// needs to mark cached bounds stale.

#include "uikit/orl/as3/classes/display/graphics.h"

#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/orl/shape/shape_style_reader.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/paint_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace Calyxa::Orl::AS3 {

// Implements flash.display.Graphics by turning each script call into operations on the owner's
// DrawingContext. A GraphicsInstance keeps only a counted name handle of its owner and looks up
// the drawing again on every call. As a result, once the sprite or shape is gone, GetDrawing gives
// null and every thunk does nothing. GetHeldGraphics makes one instance per sprite or shape holder
// and caches it there. The GraphicsSteps functions, which drawGraphicsData also uses, convert
// arguments (pixels to twips, alpha to the top colour byte, gradient stops, path commands). A new
// fill first calls FinishPath(true), and a move calls FinishPath(false). The destructor drops the
// handle through SetOwner(nullptr).
GraphicsInstance::~GraphicsInstance() { SetOwner(nullptr); }

// The new handle is AddRef'd before the old one is released, so passing the current owner again
// never lets the shared handle's count reach zero in between.
void GraphicsInstance::SetOwner(DisplayObject* owner) {
  DisplayNameHandle* handle = owner ? owner->GetNameHandle() : nullptr;
  if (handle) handle->AddRef();
  if (owner_) owner_->Release();
  owner_ = handle;
}

// A non-sprite owner that is an AS3Shape is cleared through ClearDrawing; a sprite is cleared
// through its drawing, and an owner that is neither gets no drawing, so nothing happens.
void GraphicsInstance::Clear() {
  DisplayObject* owner = owner_ ? owner_->Object : nullptr;
  // A timeline shape loses its definition's content with the drawing.
  if (auto* shape = owner && !(owner->GetFlags() & DisplayObject::Flag_Sprite) ? dynamic_cast<AS3Shape*>(owner) : nullptr) {
    shape->ClearDrawing();
  } else if (DrawingContext* d = GetDrawing()) {
    d->Clear();
  }
}

// Sprites are recognised by Flag_Sprite and cast statically; anything else must be an AS3Shape to
// have a drawing, and an owner the handle has forgotten gives null.
DrawingContext* GraphicsInstance::GetDrawing() const {
  DisplayObject* owner = owner_ ? owner_->Object : nullptr;
  if (!owner) return nullptr;
  if (owner->GetFlags() & DisplayObject::Flag_Sprite) return static_cast<Sprite*>(owner)->GetDrawingContext();
  auto* shape = dynamic_cast<AS3Shape*>(owner);
  return shape ? shape->GetDrawingContext() : nullptr;
}

namespace {

// The Graphics a sprite or shape instance keeps, made on first read.
template <class Holder>
bool GetHeldGraphics(VM& vm, Holder* sprite, Value& out) {
  // A Graphics already held by the sprite or shape is returned as it is, so repeated reads of
  // graphics give the same object.
  if (Object* held = sprite->GetGraphicsObject()) {
    out = Value(held);
    return true;
  }
  // The class traits come from the MovieVM's cache when there is one; otherwise they are looked up
  // by type, and that lookup may leave an exception pending.
  ClassTraits* traits = nullptr;
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) traits = movieVM->GetCachedClass(MovieVM::Cache_Graphics);
  if (!traits) traits = vm.GetClassTraitsForType(kGraphicsType);
  if (vm.IsExceptionPending()) return false;
  Value made;
  if (traits) traits->GetInstanceTraits()->MakeInstance(made);
  auto* graphics = made.IsObject() ? dynamic_cast<GraphicsInstance*>(made.GetObject()) : nullptr;
  // Failing to get traits or an instance of the right class is reported as a memory error.
  if (!graphics) {
    vm.RaiseMemoryError();
    return false;
  }
  // The owner is set before the holder stores the instance; Swap moves the new reference into out
  // without a further copy.
  graphics->SetOwner(sprite->GetDisplayObject());
  sprite->SetGraphicsObject(graphics);
  out.Swap(made);
  return true;
}

}  // namespace

bool GetSpriteGraphics(VM& vm, SpriteInstance* sprite, Value& out) { return GetHeldGraphics(vm, sprite, out); }
bool GetShapeGraphics(VM& vm, ShapeInstance* shape, Value& out) { return GetHeldGraphics(vm, shape, out); }

namespace GraphicsSteps {

namespace {

// For example, 1.5 pixels becomes 30.0f twips; the result is single precision.
float Twips(double pixels) { return float(pixels * 20); }

// alpha x 255 truncated toward zero, its low eight bits in the top byte (NaN and values an int
// cannot hold give 0).
uint32_t AlphaWord(double alpha) {
  // Worked: alpha 0.5 gives 127.5, truncated to 127, giving 0x7F000000. alpha 2 gives 510, and
  // only its low byte 0xFE survives the shift. alpha -0.5 gives -127, whose low byte 0x81 becomes
  // the top byte.
  int32_t byte = 0;
  Value(alpha * 255).ToInt32(byte);
  return uint32_t(byte) << 24;
}

// Non-strings never match, with no conversion tried, and the match is case-sensitive.
bool TextIs(const Value& v, const char* text) {
  if (!v.IsString()) return false;
  const ASString s = v.AsString();
  return std::strcmp(s.ToCStr(), text) == 0;
}

// An Array argument, or null for a null object; false (the step ends) for anything else.
bool ArrayOrNull(const Value& v, ArrayInstance** out) {
  *out = AsArray(v);
  return *out || v.IsNullObject();
}

}  // namespace

// Fewer than four arguments or no fill record leave the fill untouched and count as success. The
// type must be exactly "linear" or "radial", else error 2008, and null colours give error 2007.
// Colours that are not an Array, or alphas and ratios that are neither Array nor null, are passed
// over silently.
bool FillGradient(VM& vm, unsigned argc, const Value* argv, Render::PaintFill* fill) {
  if (argc < 4 || !fill) return true;
  ASString type = vm.GetBuiltin(0);
  if (!argv[0].ToString(type)) return false;
  const bool linear = std::strcmp(type.ToCStr(), "linear") == 0;
  if (!linear && std::strcmp(type.ToCStr(), "radial") != 0) {
    vm.ThrowArgumentError(VM::Error(vm, 2008));
    return false;
  }
  if (argv[1].IsNullObject() || argv[1].IsNullString()) {
    vm.ThrowArgumentError(VM::Error(vm, 2007));
    return false;
  }
  ArrayInstance* colors = AsArray(argv[1]);
  ArrayInstance *alphas = nullptr, *ratios = nullptr;
  if (!colors || !ArrayOrNull(argv[2], &alphas) || !ArrayOrNull(argv[3], &ratios)) return true;

  Render::Matrix2x4 g;
  g.SetIdentity();
  // Without a matrix, the gradient box is scaled by 0.125. A given matrix replaces a, b, c and d
  // outright and has its tx and ty turned into twips. argv[5] is not read.
  g.M[0][0] = g.M[1][1] = 0.125f;
  if (const MatrixInstance* m = argc > 4 ? AsMatrix(argv[4]) : nullptr) {
    g.M[0][0] = float(m->a), g.M[0][1] = float(m->c), g.M[0][3] = float(m->tx * 20);
    g.M[1][0] = float(m->b), g.M[1][1] = float(m->d), g.M[1][3] = float(m->ty * 20);
  }
  bool linearRgb = false;
  if (argc > 6) {
    ASString method = vm.GetBuiltin(0);
    if (!argv[6].ToString(method)) return false;
    linearRgb = std::strcmp(method.ToCStr(), "linearRGB") == 0;
  }
  double focal = 0;
  if (argc > 7 && !argv[7].ToNumber(focal)) return false;
  // A NaN focal ratio becomes 0 and others are clamped to -1..1. Only a radial gradient with a
  // nonzero ratio becomes Kind_Focal.
  if (std::isnan(focal)) focal = 0;
  focal = std::clamp(focal, -1.0, 1.0);
  const uint8_t kind = linear ? Render::GradientData::Kind_Linear
                       : focal != 0 ? Render::GradientData::Kind_Focal
                                    : Render::GradientData::Kind_Radial;

  // The record count is 16 bits: longer colour lists keep their first 65535 stops.
  const uint32_t n = std::min<uint32_t>(colors->GetLength(), 0xFFFF);
  auto* gradient = new Render::GradientData(kind, uint16_t(n), linearRgb);
  if (!gradient) {
    vm.RaiseMemoryError();
    return false;
  }
  // A gradient that did not get all n records is released and reported as a memory error.
  if (gradient->GetRecordCount() != n) {
    gradient->Release();
    vm.RaiseMemoryError();
    return false;
  }
  gradient->SetFocalRatio(float(focal));
  Render::GradientRecord* records = gradient->GetRecords();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t color = 0;
    double alpha = 1, ratio = 0;
    bool ok = colors->At(i).ToUInt32(color);
    if (ok && alphas) ok = alphas->At(i).ToNumber(alpha);
    if (ok && ratios) {
      ok = ratios->At(i).ToNumber(ratio);
    } else if (ok) {
      // One stop alone sits at 0 (255 x 0 / 0 would be NaN).
      ratio = n > 1 ? 255.0 * i / (n - 1) : 0;
    }
    // A failed conversion releases the half-filled gradient; the fill record keeps no gradient,
    // and the conversion's exception stays pending.
    if (!ok) {
      gradient->Release();
      return false;
    }
    // Truncated and taken unsigned: above 255, negative alphas included, is opaque.
    int32_t a = 0;
    Value(alpha * 255).ToInt32(a);
    // For example, alpha 0.5 gives byte 127, alpha 2 gives 510 capped to 255, and alpha -0.5 gives
    // -127, which as an unsigned value is far above 255 and also caps to 255.
    const uint32_t alphaByte = std::min<uint32_t>(uint32_t(a), 255);
    const double clamped = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 255.0);
    records[i].Ratio = uint8_t(clamped);
    records[i].Color = (alphaByte << 24) | (color & 0xFFFFFF);
  }
  // The local reference is dropped after the gradient is handed to the fill.
  fill->SetGradient(gradient);
  gradient->Release();
  fill->FillMatrix = GradientFillMatrix(g, linear ? 0x10 : 0x12);
  return true;
}

void BeginSolidFill(DrawingContext* drawing, uint32_t color, double alpha) {
  // Finishing the open path first keeps it under the fill it was drawn with. The colour's top
  // byte, if any, is ORed with the alpha byte.
  drawing->FinishPath(true);
  drawing->BeginSolidFill(color | AlphaWord(alpha));
}

void BeginBitmapFill(VM&, DrawingContext* drawing, const Value& bitmap, const Value& matrix, bool repeat, bool smooth) {
  BitmapDataInstance* data = AsBitmapData(bitmap);
  Render::Image* image = data ? data->GetDrawableImage() : nullptr;
  // Without a drawable image and its resource, nothing changes, not even the open path.
  if (!image || !data->GetImageResource()) return;
  Render::Matrix2x4 m;
  m.SetIdentity();
  if (const MatrixInstance* given = AsMatrix(matrix)) given->ToMatrix2x4(&m);
  // The kind is picked by the two flags as indices; repeat defaults to true in the thunk.
  static const uint32_t kKinds[2][2] = {{0x43, 0x41}, {0x42, 0x40}};  // [repeat][smooth]
  drawing->FinishPath(true);
  drawing->BeginBitmapFill(kKinds[repeat][smooth], image, m);
}

void BeginGradientFill(VM& vm, DrawingContext* drawing, unsigned argc, const Value* argv) {
  // The fill record is begun before its gradient is read. When FillGradient refuses with an
  // exception, the fill is not committed. When the arguments were passed over, the fill is
  // committed with no gradient and the open path is not finished.
  Render::PaintFill* fill = drawing->BeginGradientFill();
  if (!FillGradient(vm, argc, argv, fill)) return;
  if (fill && fill->GetGradient()) drawing->FinishPath(true);
  drawing->CommitFill();
}

void LineGradientStyle(VM& vm, DrawingContext* drawing, unsigned argc, const Value* argv) {
  Render::PaintFill* fill = drawing->SetLineFill();
  // The open path is finished only when a gradient was actually taken for the line.
  if (FillGradient(vm, argc, argv, fill) && fill && fill->GetGradient()) drawing->FinishPath(true);
}

void LineStyle(VM&, DrawingContext* drawing, unsigned argc, const Value* argv) {
  // No arguments leave the current line style as it is, and so does any failed conversion below.
  if (argc == 0) return;
  double thickness = 0, alpha = 1, miter = 3;
  uint32_t color = 0;
  bool hinting = false;
  if (!argv[0].ToNumber(thickness)) return;
  if (argc > 1 && !argv[1].ToUInt32(color)) return;
  if (argc > 2 && !argv[2].ToNumber(alpha)) return;
  if (argc > 3) hinting = argv[3].ToBoolean();
  uint32_t scale = 0, caps = 0, joints = 0;
  if (argc > 4) {
    // Unknown or non-string names leave 0, the default for each of scale mode, caps and joints.
    scale = TextIs(argv[4], "horizontal") ? uint32_t(DrawingContext::Line_ScaleHorizontal)
            : TextIs(argv[4], "vertical") ? uint32_t(DrawingContext::Line_ScaleVertical)
            : TextIs(argv[4], "none")     ? uint32_t(DrawingContext::Line_ScaleNone)
                                          : 0;
  }
  if (argc > 5) {
    caps = TextIs(argv[5], "none")     ? uint32_t(DrawingContext::Line_CapsNone)
           : TextIs(argv[5], "square") ? uint32_t(DrawingContext::Line_CapsSquare)
                                       : 0;
  }
  if (argc > 6) {
    joints = TextIs(argv[6], "bevel")   ? uint32_t(DrawingContext::Line_JointBevel)
             : TextIs(argv[6], "miter") ? uint32_t(DrawingContext::Line_JointMiter)
                                        : 0;
  }
  if (argc > 7 && !argv[7].ToNumber(miter)) return;
  // A thickness of 0 or less (or none at all) is the thinnest line, one twip.
  float width = Twips(thickness);
  // For example, thickness 2 gives a 40-twip line; 0, a negative value or NaN gives 1 twip, since
  // !(NaN > 0) holds.
  if (!(width > 0)) width = 1;
  drawing->SetLineStyle(width, AlphaWord(alpha) | (color & 0xFFFFFF), hinting, scale, caps, joints, float(miter));
}

void EndFill(DrawingContext* drawing) {
  // The open path is finished under the current fill before the fill ends.
  drawing->FinishPath(true);
  drawing->EndFill();
}

namespace {

void MoveTo(DrawingContext* drawing, double x, double y) {
  // The open path is finished without a fill change, and then the pen moves.
  drawing->FinishPath(false);
  drawing->MoveTo(Twips(x), Twips(y));
}

// A vector argument of drawPath: null reads as empty; another class is refused.
bool PathVector(VM& vm, const Value& v, VectorBase** out) {
  *out = v.IsObject() && v.GetObject() ? dynamic_cast<VectorBase*>(v.GetObject()) : nullptr;
  // Null and undefined give a null vector that counts as empty; any other non-vector gives
  // TypeError 1034.
  if (*out || v.IsNullObject() || v.IsUndefined()) return true;
  vm.ThrowTypeError(VM::Error(vm, 1034));
  return false;
}

}  // namespace

bool DrawPath(VM& vm, DrawingContext* drawing, const Value& commandsValue, const Value& dataValue) {
  VectorBase *commands = nullptr, *data = nullptr;
  if (!PathVector(vm, commandsValue, &commands) || !PathVector(vm, dataValue, &data)) return false;
  // A null vector gives length 0, so the number lambda only runs when data has at least the
  // numbers needed.
  const uint64_t count = commands ? commands->GetLength() : 0;
  const uint64_t length = data ? data->GetLength() : 0;
  uint64_t i = 0;
  auto number = [&](uint64_t at) {
    Value v;
    data->GetValue(at, v);
    double d = 0;
    v.ToNumber(d);
    return d;
  };
  for (uint64_t c = 0; c < count; ++c) {
    Value command;
    commands->GetValue(c, command);
    int32_t code = -1;
    command.ToInt32(code);
    // Codes 3, 4 and 5 need four numbers, codes 1 and 2 need two, and code 0 needs none. Code 4
    // skips two numbers and moves, and code 5 skips two and draws a line. Worked: with six numbers
    // and commands [1, 4], the first uses numbers 0-1; the second needs 2 + 4 = 6, which fits,
    // skips to 4 and moves to numbers 4-5.
    const uint64_t need = code == 3 || code == 4 || code == 5 ? 4 : code == 1 || code == 2 ? 2 : 0;
    // An unknown code or data that runs short stops with ArgumentError 2015; segments from earlier
    // commands stay in the drawing.
    if (code < 0 || code > 5 || i + need > length) {
      vm.ThrowArgumentError(VM::Error(vm, 2015));
      return false;
    }
    if (code == 4 || code == 5) i += 2;
    switch (code) {
      case 1:
      case 4:
        MoveTo(drawing, number(i), number(i + 1));
        i += 2;
        break;
      case 2:
      case 5:
        drawing->LineTo(Twips(number(i)), Twips(number(i + 1)));
        i += 2;
        break;
      case 3:
        drawing->CurveTo(Twips(number(i)), Twips(number(i + 1)), Twips(number(i + 2)), Twips(number(i + 3)));
        i += 4;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace GraphicsSteps

namespace GraphicsNatives {

using namespace GraphicsSteps;

// The drawing of the receiver; null (the call changes nothing) for a Graphics made by `new`.
DrawingContext* DrawingOf(VM& vm, const Value& thisValue) {
  // A Graphics made by new has no owner, so it gives null here and the call changes nothing.
  auto* self = NativeThis<GraphicsInstance>(vm, thisValue);
  return self ? self->GetDrawing() : nullptr;
}

// Numbers from the arguments; false when a conversion failed (its exception pending).
template <size_t N>
bool Numbers(unsigned argc, const Value* argv, double (&out)[N]) {
  // Slots past argc are NaN. For example, drawRoundRect with five arguments leaves p[5] as NaN,
  // which its caller takes as "use ew".
  for (size_t i = 0; i < N; ++i) {
    out[i] = std::numeric_limits<double>::quiet_NaN();
    if (i < argc && !argv[i].ToNumber(out[i])) return false;
  }
  return true;
}

void Clear(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  auto* self = NativeThis<GraphicsInstance>(vm, thisValue);
  if (self) self->Clear();
}

void BeginFill(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  uint32_t color = 0;
  double alpha = 1;
  // argv[0] is read without checking argc, relying on beginFill's minimum of one argument in the
  // method table.
  if (!d || !argv[0].ToUInt32(color) || (argc > 1 && !argv[1].ToNumber(alpha))) return;
  BeginSolidFill(d, color, alpha);
}

void BeginBitmapFillThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  if (!d) return;
  const Value none;
  // repeat defaults to true and smooth to false, and a missing matrix passes an undefined Value,
  // which leaves the identity.
  const bool repeat = argc > 2 ? argv[2].ToBoolean() : true;
  const bool smooth = argc > 3 ? argv[3].ToBoolean() : false;
  BeginBitmapFill(vm, d, argv[0], argc > 1 ? argv[1] : none, repeat, smooth);
}

void BeginGradientFillThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  if (DrawingContext* d = DrawingOf(vm, thisValue)) BeginGradientFill(vm, d, argc, argv);
}

void LineGradientStyleThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  if (DrawingContext* d = DrawingOf(vm, thisValue)) LineGradientStyle(vm, d, argc, argv);
}

void LineStyleThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  if (DrawingContext* d = DrawingOf(vm, thisValue)) LineStyle(vm, d, argc, argv);
}

void MoveToThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[2];
  if (d && Numbers(argc, argv, p)) MoveTo(d, p[0], p[1]);
}

void LineToThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[2];
  if (d && Numbers(argc, argv, p)) d->LineTo(Twips(p[0]), Twips(p[1]));
}

void CurveToThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[4];
  if (d && Numbers(argc, argv, p)) d->CurveTo(Twips(p[0]), Twips(p[1]), Twips(p[2]), Twips(p[3]));
}

void EndFillThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (DrawingContext* d = DrawingOf(vm, thisValue)) EndFill(d);
}

void DrawRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[4];
  // Only width and height are checked for NaN (error 1508). The rectangle uses the context's
  // MoveTo directly, without the FinishPath(false) of the moveTo step, and closes by returning to
  // its start.
  if (!d || !Numbers(argc, argv, p)) return;
  const double x = p[0], y = p[1], w = p[2], h = p[3];
  if (std::isnan(w) || std::isnan(h)) {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  d->MoveTo(Twips(x), Twips(y));
  d->LineTo(Twips(x + w), Twips(y));
  d->LineTo(Twips(x + w), Twips(y + h));
  d->LineTo(Twips(x), Twips(y + h));
  d->LineTo(Twips(x), Twips(y));
}

// The eighths of an ellipse, clockwise on a y-down screen from the rightmost point: each a
// quadratic curve whose control lies where the tangents at its ends meet.
constexpr float kTan = 0.41421357f;  // tan 22.5 degrees
constexpr float kDiag = 0.70710677f;  // cos 45 degrees
// Entry k of each table belongs to eighth k. Each curve starts at the previous anchor, with anchor
// 7 (1, 0) before eighth 0, so any run of eighths must begin where the pen already is.
constexpr float kControls[8][2] = {{1, kTan}, {kTan, 1}, {-kTan, 1}, {-1, kTan}, {-1, -kTan}, {-kTan, -1}, {kTan, -1}, {1, -kTan}};
constexpr float kAnchors[8][2] = {{kDiag, kDiag}, {0, 1},          {-kDiag, kDiag}, {-1, 0},
                                  {-kDiag, -kDiag}, {0, -1},       {kDiag, -kDiag}, {1, 0}};

// Draws eighths first to first + count - 1, scaled by rx and ry about the centre; eighths 0 and 1
// run from the rightmost point to the bottom on a y-down screen.
void Eighths(DrawingContext* d, double cx, double cy, double rx, double ry, int first, int count) {
  for (int k = first; k < first + count; ++k) {
    d->CurveTo(Twips(cx + kControls[k][0] * rx), Twips(cy + kControls[k][1] * ry), Twips(cx + kAnchors[k][0] * rx),
               Twips(cy + kAnchors[k][1] * ry));
  }
}

void Ellipse(DrawingContext* d, double cx, double cy, double rx, double ry) {
  // Starts at the rightmost point, which is anchor 7, so eight curves close the ellipse.
  d->MoveTo(Twips(cx + rx), Twips(cy));
  Eighths(d, cx, cy, rx, ry, 0, 8);
}

void DrawCircle(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[3];
  if (d && Numbers(argc, argv, p)) Ellipse(d, p[0], p[1], p[2], p[2]);
}

void DrawEllipse(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[4];
  if (!d || !Numbers(argc, argv, p)) return;
  // Takes a bounding box. For example, x 0, y 0, w 100, h 50 gives centre (50, 25) and radii 50
  // and 25.
  const double rx = p[2] / 2, ry = p[3] / 2;
  Ellipse(d, p[0] + rx, p[1] + ry, rx, ry);
}

void DrawRoundRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  double p[6];
  if (!d || !Numbers(argc, argv, p)) return;
  const double x = p[0], y = p[1], w = p[2], h = p[3], ew = p[4];
  // A missing or NaN ellipse height takes the ellipse width.
  const double eh = std::isnan(p[5]) ? ew : p[5];
  if (std::isnan(w) || std::isnan(h) || std::isnan(ew)) {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  // ew and eh are corner diameters, capped at the sides. For example, w 100 with ew 30 gives rx
  // 15, and ew 300 gives rx 50.
  const double rx = std::min(w / 2, ew / 2), ry = std::min(h / 2, eh / 2);
  // The path goes from the right edge's lower end through the bottom-right quarter (eighths 0-1),
  // the bottom edge, bottom-left (2-3), left edge, top-left (4-5), top edge and top-right (6-7),
  // and back up the right edge.
  d->MoveTo(Twips(x + w), Twips(y + h - ry));
  Eighths(d, x + w - rx, y + h - ry, rx, ry, 0, 2);
  d->LineTo(Twips(x + rx), Twips(y + h));
  Eighths(d, x + rx, y + h - ry, rx, ry, 2, 2);
  d->LineTo(Twips(x), Twips(y + ry));
  Eighths(d, x + rx, y + ry, rx, ry, 4, 2);
  d->LineTo(Twips(x + w - rx), Twips(y));
  Eighths(d, x + w - rx, y + ry, rx, ry, 6, 2);
  d->LineTo(Twips(x + w), Twips(y + h - ry));
}

// One corner of drawRoundRectComplex from the edge along u to the edge along v (unit steps from
// the corner), as two curves.
void Corner(DrawingContext* d, double cx, double cy, double r, double ux, double uy, double vx, double vy) {
  // cx, cy is the rectangle's corner, not the arc centre, which is corner + r(u + v). Worked for r
  // = 10 at (100, 50) with u = (0, -1) and v = (-1, 0): from (100, 40) the curve reaches (97.07,
  // 47.07), then (90, 50), with controls (100, 44.14) and (94.14, 50).
  constexpr double kControl = 0.585786437626905;  // 2 - sqrt 2
  constexpr double kMiddle = 0.2928932188134524;  // 1 - 1 / sqrt 2
  d->CurveTo(Twips(cx + kControl * r * ux), Twips(cy + kControl * r * uy), Twips(cx + kMiddle * r * (ux + vx)),
             Twips(cy + kMiddle * r * (uy + vy)));
  d->CurveTo(Twips(cx + kControl * r * vx), Twips(cy + kControl * r * vy), Twips(cx + r * vx), Twips(cy + r * vy));
}

void DrawRoundRectComplex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DrawingContext* d = DrawingOf(vm, thisValue);
  // Stops only when there is no drawing and the receiver lookup raised; a Graphics made by new
  // goes on to the checks below.
  if (!d && vm.IsExceptionPending()) return;
  // drawRoundRectComplex takes any number of arguments in the table, so eight are required here
  // (error 1063), even when there is no drawing.
  if (argc <= 7) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  double p[8];
  if (!Numbers(argc, argv, p)) return;
  // Width, height and the four radii must not be NaN (error 1508); x and y are not checked.
  for (int i = 2; i < 8; ++i) {
    if (std::isnan(p[i])) {
      vm.ThrowArgumentError(VM::Error(vm, 1508));
      return;
    }
  }
  if (!d) return;
  const double x = p[0], y = p[1], w = p[2], h = p[3];
  // Each radius is capped at twice the shorter side; for example, w 100 and h 40 give a limit of
  // 80.
  const double limit = 2 * std::min(w, h);
  const double tl = std::min(p[4], limit), tr = std::min(p[5], limit), bl = std::min(p[6], limit), br = std::min(p[7], limit);
  // Corners are drawn in the order bottom-right, bottom-left, top-left, top-right, each joined by
  // a straight edge, ending back at the start.
  d->MoveTo(Twips(x + w), Twips(y + h - br));
  Corner(d, x + w, y + h, br, 0, -1, -1, 0);
  d->LineTo(Twips(x + bl), Twips(y + h));
  Corner(d, x, y + h, bl, 1, 0, 0, -1);
  d->LineTo(Twips(x), Twips(y + tl));
  Corner(d, x, y, tl, 0, 1, 1, 0);
  d->LineTo(Twips(x + w - tr), Twips(y));
  Corner(d, x + w, y, tr, -1, 0, 0, 1);
  d->LineTo(Twips(x + w), Twips(y + h - br));
}

void DrawPathThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  // argv[1] is read on the strength of drawPath's minimum of two arguments in the table.
  if (DrawingContext* d = DrawingOf(vm, thisValue)) DrawPath(vm, d, argv[0], argv[1]);
}

}  // namespace GraphicsNatives

// drawGraphicsData lives with the graphics-data classes.
void DrawGraphicsDataThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv);

namespace GraphicsNatives {

// Packs a method's minimum and maximum argument counts. Thunks that read argv[0] or argv[1]
// without checking argc rely on these minimums.
constexpr uint32_t Fixed(unsigned minArgs, unsigned maxArgs) { return PackMethod(MethodThunkEntry::Code_Method, minArgs, maxArgs, true); }
constexpr uint32_t kRest = PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true);

// The four entries with kRest take any number of arguments and check argc themselves.
const MethodThunkEntry kMethods[] = {
    {&BeginBitmapFillThunk, kUntypedArgs, "beginBitmapFill", nullptr, Fixed(1, 4), nullptr},
    {&BeginFill, kUntypedArgs, "beginFill", nullptr, Fixed(1, 2), nullptr},
    {&BeginGradientFillThunk, kUntypedArgs, "beginGradientFill", nullptr, kRest, nullptr},
    {&Clear, kUntypedArgs, "clear", nullptr, Fixed(0, 0), nullptr},
    {&CurveToThunk, kUntypedArgs, "curveTo", nullptr, Fixed(4, 4), nullptr},
    {&DrawCircle, kUntypedArgs, "drawCircle", nullptr, Fixed(3, 3), nullptr},
    {&DrawEllipse, kUntypedArgs, "drawEllipse", nullptr, Fixed(4, 4), nullptr},
    {&DrawGraphicsDataThunk, kUntypedArgs, "drawGraphicsData", nullptr, Fixed(1, 1), nullptr},
    {&DrawPathThunk, kUntypedArgs, "drawPath", nullptr, Fixed(2, 3), nullptr},
    {&DrawRect, kUntypedArgs, "drawRect", nullptr, Fixed(4, 4), nullptr},
    {&DrawRoundRect, kUntypedArgs, "drawRoundRect", nullptr, Fixed(5, 6), nullptr},
    {&DrawRoundRectComplex, kUntypedArgs, "drawRoundRectComplex", nullptr, kRest, nullptr},
    {&EndFillThunk, kUntypedArgs, "endFill", nullptr, Fixed(0, 0), nullptr},
    {&LineGradientStyleThunk, kUntypedArgs, "lineGradientStyle", nullptr, kRest, nullptr},
    {&LineStyleThunk, kUntypedArgs, "lineStyle", nullptr, kRest, nullptr},
    {&LineToThunk, kUntypedArgs, "lineTo", nullptr, Fixed(2, 2), nullptr},
    {&MoveToThunk, kUntypedArgs, "moveTo", nullptr, Fixed(2, 2), nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  // Builds the class with Object class traits and instance traits that make GraphicsInstance
  // objects, from kGraphicsClassInfo.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<GraphicsInstance>>(out, vm, kGraphicsClassInfo, 0);
}

}  // namespace GraphicsNatives

// Marked final, sized for GraphicsInstance, with Object as its base. The method count is taken
// from the table itself, so adding an entry keeps the two in step.
const ClassTypeRecord kGraphicsType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                       sizeof(GraphicsInstance),
                                       0,
                                       0,
                                       uint16_t(std::size(GraphicsNatives::kMethods)),
                                       0,
                                       "Graphics",
                                       "flash.display",
                                       &kObjectType,
                                       kNoInterfaces};
// Ties the type record, the factory and the method table together.
const ClassInfoRecord kGraphicsClassInfo = {&kGraphicsType, &GraphicsNatives::Factory, nullptr, nullptr, GraphicsNatives::kMethods,
                                            nullptr};

}  // namespace Calyxa::Orl::AS3
