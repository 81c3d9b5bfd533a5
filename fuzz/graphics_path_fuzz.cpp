// libFuzzer target of the script drawing API: a script-made Sprite's Graphics is driven by
// operations read from the input, then its drawing is committed, bounded, hit-tested and meshed
// layer by layer into a checking output (every index handed over must lie within its mesh).
// Each operation is one byte (its low four bits pick it) followed by its arguments:
//   drawPath with commands (Vector.<int>) and data (Vector.<Number>) of lengths from the input,
//   and a winding text; drawGraphicsData of a Vector.<Object> mixing paths, solid, gradient and
//   bitmap fills, strokes (with or without a fill), end fills and plain non-data values; a
//   GraphicsPath grown through its append methods; beginFill, beginGradientFill (colours,
//   alphas and ratios of differing lengths), beginBitmapFill, lineStyle, lineGradientStyle,
//   moveTo, lineTo, curveTo, the shape methods, endFill and clear.
// Numbers come from InputBytes: NaN, the infinities and 1e300 included.

#include "fuzz/as3_display_fuzz.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/test_shape_mesh_outputs.h"
#include "uikit/render/hal/workspaces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Calyxa;
using namespace Calyxa::Orl;
using Calyxa::Fuzz::DisplayMachine;
using Calyxa::Fuzz::InputBytes;
using Calyxa::Orl::AS3::Value;

namespace {

using CheckingOutput = Calyxa::Orl::Testing::CheckingMeshOutput;

// These text tables hold the choices an operation's text arguments pick from, with some entries
// that differ from the names the API takes (a wrong case, an empty text). Driver borrows the
// DisplayMachine and the InputBytes cursor, and each builder takes bytes in the order of its
// arguments, so one input always builds the same calls. The entry point runs up to 64 Driver steps
// against one Graphics object. It then hands the sprite's drawing context, if there is one, to
// MeshPass, which closes and meshes a clone of the committed shape.
const char* const kWindings[] = {"evenOdd", "nonZero", "odd", ""};
const char* const kCaps[] = {"none", "round", "square", "bogus"};
const char* const kJoints[] = {"bevel", "miter", "round", "x"};
const char* const kScaleModes[] = {"normal", "none", "vertical", "horizontal", "Vertical"};
const char* const kGradients[] = {"linear", "radial", "conic"};
const char* const kSpreads[] = {"pad", "reflect", "repeat", "none"};

class Driver {
 public:
  Driver(DisplayMachine& m, InputBytes& in) : m_(m), in_(in) {}

  // Number can yield NaN, the infinities or 1e300, and Color passes a whole input word as the
  // colour.
  Value Number() { return Value(in_.Number()); }
  Value Color() { return Value(in_.Word()); }
  template <size_t N>
  Value Pick(const char* const (&texts)[N]) { return m_.Text(texts[in_.Byte() % N]); }

  Value Commands() {
    Value v = m_.Construct(m_.Machine()->GetBuiltinClass(AS3::VM::Builtin_VectorInt));
    auto* vector = AS3::AsVector(v);
    // Mostly the five drawing commands; sometimes any value.
    for (unsigned n = in_.Byte() % 48; vector && n > 0; --n) {
      const uint8_t b = in_.Byte();
      // Bytes below 0xF0 map to 0..6 by b % 7 (37 gives 2); bytes 0xF0..0xFF read as int8_t give
      // -16..-1, so negative commands reach drawPath too.
      vector->PushValue(Value(int32_t(b < 0xF0 ? b % 7 : int8_t(b))));
    }
    return v;
  }
  Value Data() {
    Value v = m_.Construct(m_.Machine()->GetBuiltinClass(AS3::VM::Builtin_VectorDouble));
    auto* vector = AS3::AsVector(v);
    for (unsigned n = in_.Byte() % 96; vector && n > 0; --n) vector->PushValue(Value(in_.Number()));
    return v;
  }
  Value Numbers(unsigned count, bool colors) {
    std::vector<Value> items;
    for (unsigned i = 0; i < count; ++i) items.push_back(colors ? Color() : Number());
    return m_.New("Array", items);
  }
  Value Matrix() {
    // An odd byte passes null, so both the default and an input-built matrix reach the callee.
    if (in_.Byte() & 1) return DisplayMachine::Null();
    return m_.New("flash.geom.Matrix", {Number(), Number(), Number(), Number(), Number(), Number()});
  }
  Value Bitmap() {
    // One 5 by 3 BitmapData is made on first use and shared by every later bitmap fill of this
    // input.
    if (!bitmap_.IsObject()) {
      bitmap_ = m_.New("flash.display.BitmapData", {Value(int32_t(5)), Value(int32_t(3)), Value(true), Value(uint32_t(0x80FF4020u))});
    }
    // Null is passed only when the low three bits are all zero, one byte in eight.
    return (in_.Byte() & 7) ? bitmap_ : DisplayMachine::Null();
  }
  // The gradient arguments: colours, alphas and ratios of lengths of their own.
  std::vector<Value> GradientArgs() {
    // There are n colours (0..5) and, with spread = n + 0..2, spread - 1 alphas. For example, n =
    // 3 and a second byte of 2 give spread 5 and four alphas against three colours. When n = 0 and
    // the byte gives 0, no alphas are made.
    const unsigned n = in_.Byte() % 6;
    const unsigned spread = n + in_.Byte() % 3;
    // A braced list evaluates left to right, so the bytes are taken in the order the arguments are
    // written.
    std::vector<Value> args = {Pick(kGradients), Numbers(n, true), Numbers(spread ? spread - 1 : 0, false),
                               (in_.Byte() & 1) ? DisplayMachine::Null() : Numbers(n, false), Matrix(), Pick(kSpreads),
                               m_.Text(in_.Byte() & 1 ? "linearRGB" : "rgb"), Number()};
    // All eight arguments are built first, then 3 to 8 of them are kept. Remainder 0 keeps only
    // type, colours and alphas, so trailing optional arguments are dropped.
    args.resize(3 + in_.Byte() % 6);
    return args;
  }
  Value Path() {
    return m_.New("flash.display.GraphicsPath", {Commands(), Data(), Pick(kWindings)});
  }
  Value DataElement() {
    // Cases 6 and 7 put a plain number and null in the list, values that are not graphics data.
    switch (in_.Byte() % 8) {
      case 0: return Path();
      case 1: return m_.New("flash.display.GraphicsSolidFill", {Color(), Number()});
      case 2: return m_.New("flash.display.GraphicsGradientFill", GradientArgs());
      case 3: return m_.New("flash.display.GraphicsBitmapFill", {Bitmap(), Matrix(), Value(bool(in_.Byte() & 1))});
      case 4: {
        Value stroke = m_.New("flash.display.GraphicsStroke", {Number(), Value(false), Pick(kScaleModes), Pick(kCaps), Pick(kJoints), Number()});
        // A stroke's fill comes from DataElement again, so it can be a path, another stroke or a
        // non-fill value.
        if (in_.Byte() & 1) m_.Set(stroke, "fill", DataElement());
        return stroke;
      }
      case 5: return m_.New("flash.display.GraphicsEndFill");
      case 6: return Number();
      default: return DisplayMachine::Null();
    }
  }
  Value DataVector() {
    AS3::VM& vm = *m_.Machine();
    // Vector.<Object> is made by applying the vector type to the Object class.
    Value v = m_.Construct(AS3::ApplyVectorType(vm, vm.GetObjectClass()));
    auto* vector = AS3::AsVector(v);
    for (unsigned n = in_.Byte() % 10; vector && n > 0; --n) vector->PushValue(DataElement());
    return v;
  }

  void Step(const Value& g) {
    const uint8_t op = in_.Byte();
    // The low four bits pick the operation, and bits 4 and 5 are flags for some cases. For
    // example, op 0x1B is case 11 with bit 4 set, which gives drawCircle.
    switch (op & 15) {
      case 0: m_.Call(g, "drawPath", {Commands(), Data(), Pick(kWindings)}); break;
      case 1: m_.Call(g, "drawGraphicsData", {DataVector()}); break;
      case 2: {
        Value path = m_.New("flash.display.GraphicsPath");
        static const char* const kAppends[] = {"moveTo", "lineTo", "wideMoveTo", "wideLineTo"};
        // The path gets 0 to 11 appends: an odd byte gives curveTo, otherwise a second byte picks
        // one of the four two-argument appends.
        for (unsigned n = in_.Byte() % 12; n > 0; --n) {
          if (in_.Byte() & 1) {
            m_.Call(path, "curveTo", {Number(), Number(), Number(), Number()});
          } else {
            m_.Call(path, kAppends[in_.Byte() % 4], {Number(), Number()});
          }
        }
        Value list = m_.Construct(AS3::ApplyVectorType(*m_.Machine(), m_.Machine()->GetObjectClass()));
        if (auto* vector = AS3::AsVector(list)) vector->PushValue(path);
        m_.Call(g, "drawGraphicsData", {list});
        break;
      }
      case 3: m_.Call(g, "beginFill", {Color(), Number()}); break;
      case 4: m_.Call(g, "beginGradientFill", GradientArgs()); break;
      case 5: m_.Call(g, "beginBitmapFill", {Bitmap(), Matrix(), Value(bool(op & 0x10)), Value(bool(op & 0x20))}); break;
      case 6:
        m_.Call(g, "lineStyle", {Number(), Color(), Number(), Value(bool(op & 0x10)), Pick(kScaleModes), Pick(kCaps), Pick(kJoints), Number()});
        break;
      case 7: m_.Call(g, "lineGradientStyle", GradientArgs()); break;
      case 8: m_.Call(g, "moveTo", {Number(), Number()}); break;
      case 9: m_.Call(g, "lineTo", {Number(), Number()}); break;
      case 10: m_.Call(g, "curveTo", {Number(), Number(), Number(), Number()}); break;
      case 11:
        if (op & 0x10) {
          m_.Call(g, "drawCircle", {Number(), Number(), Number()});
        } else {
          m_.Call(g, "drawRect", {Number(), Number(), Number(), Number()});
        }
        break;
      case 12:
        if (op & 0x10) {
          m_.Call(g, "drawEllipse", {Number(), Number(), Number(), Number()});
        } else {
          m_.Call(g, "drawRoundRect", {Number(), Number(), Number(), Number(), Number()});
        }
        break;
      case 13: m_.Call(g, "drawRoundRectComplex", {Number(), Number(), Number(), Number(), Number(), Number(), Number(), Number()}); break;
      case 14: m_.Call(g, "endFill", {}); break;
      // Case 15 clears when bit 4 is set and otherwise ends the fill again.
      default: m_.Call(g, (op & 0x10) ? "clear" : "endFill", {}); break;
    }
  }

 private:
  DisplayMachine& m_;
  InputBytes& in_;
  Value bitmap_;
};

// The drawing's shape as the renderer takes it: closed, bounded, hit-tested and meshed.
void MeshPass(DrawingContext* drawing) {
  RectF bounds;
  // The hit test uses the centre of the bounds before the commit, and that centre may be NaN or
  // infinite.
  if (drawing->GetBounds(&bounds)) (void)drawing->HitTest((bounds.x1 + bounds.x2) / 2, (bounds.y1 + bounds.y2) / 2, true);
  drawing->Commit();
  DrawingShape* source = drawing->GetShape();
  if (!source) return;
  // WriteEndOfShape is applied to a clone, not to the sprite's own shape; the clone and the
  // provider are released at the end.
  auto* shape = static_cast<DrawingShape*>(source->Clone());
  shape->WriteEndOfShape();
  auto* provider = new ShapeMeshProvider(shape);
  Render::MeshWorkspace workspace(GlobalHeap);
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  // Both axes are scaled by 0.05 with no translation.
  key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;
  // At most four layers are meshed, each twice, without and with edge antialiasing. Each call gets
  // its own CheckingOutput, which checks the indices of that call.
  for (uint32_t layer = 0; layer < provider->LayerCount() && layer < 4; ++layer) {
    key.Layer = layer;
    for (uint32_t flags : {0u, uint32_t(MeshFlag_EdgeAA)}) {
      CheckingOutput out;
      CreateShapeMeshData(*provider, &workspace, ShapeMeshSettings(), key, &out, flags);
    }
  }
  provider->Release();
  shape->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)Fuzz::DisplayLoader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 4096 bytes are skipped.
  if (size > 4096) return 0;
  DisplayMachine m;
  // A machine, sprite or graphics object that cannot be made aborts, so a harness that no longer
  // reaches the drawing code crashes instead of passing empty runs.
  if (!m.Machine()) std::abort();
  Value sprite = m.New("flash.display.Sprite");
  AS3::DisplayObjectInstance* instance = AS3::AsDisplayObjectInstance(sprite);
  if (!instance) std::abort();
  Value g;
  sprite.GetObject()->GetProperty(AS3::Multiname(m.Machine()->GetPublicNamespace(), m.Text("graphics")), g);
  if (!g.IsObject()) std::abort();
  InputBytes in(data, size);
  Driver driver(m, in);
  // The loop ends after 64 steps or when the input runs out, whichever comes first.
  for (unsigned steps = 0; !in.Empty() && steps < 64; ++steps) driver.Step(g);
  // MeshPass runs only when the sprite has a drawing context to peek at.
  if (DrawingContext* drawing = static_cast<Sprite*>(instance->GetDisplayObject())->PeekDrawingContext()) MeshPass(drawing);
  return 0;
}
