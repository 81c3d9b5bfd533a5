// The graphics-data classes, their interfaces, the drawing API's constant classes,
// Graphics.drawGraphicsData, which replays graphics data, and the list of the drawing classes.

#include "uikit/orl/as3/classes/display/graphics_data.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/graphics.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/shape/drawing_context.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// Drops this slot's reference to its string node, if it holds one.
StringSlot::~StringSlot() {
  if (node_) node_->Release();
}

// Adds the reference to the new node before releasing the old one, so setting a slot to the node
// it already holds cannot free that node in between.
void StringSlot::Set(const ASString& text) {
  ASStringNode* node = text.GetNode();
  node->AddRef();
  if (node_) node_->Release();
  node_ = node;
}

// Builds a constant string in the VM, then stores it through the ASString overload above.
void StringSlot::Set(const char* text, VM& vm) { Set(vm.MakeConstString(text)); }

// An empty slot reads as "", so callers never receive a null pointer.
const char* StringSlot::Text() const { return node_ ? node_->text : ""; }

// An exact, case-sensitive match. An empty slot matches nothing.
bool StringSlot::Is(const char* text) const { return node_ && std::strcmp(node_->text, text) == 0; }

// An empty slot loads as null rather than as a string.
void StringSlot::Load(Value& out) const {
  if (node_) {
    out.AssignString(node_);
  } else {
    out.SetNull();
  }
}

namespace GraphicsDataParts {

constexpr char kDataPackage[] = "flash.display";

// An object argument as the graphics data keep it: objects (null included) are stored, other
// values stored as null, never read as objects.
void StoreObject(GcPtr<Object>& field, const Value& v) { field = GcPtr<Object>(v.IsObject() ? v.GetObject() : nullptr); }

// Accepts null or anything AsArray recognises. Any other value, including a number or string,
// fails.
bool IsArrayOrNull(const Value& v) { return v.IsNullObject() || AsArray(v) != nullptr; }

// Converts and stores the text, then tests it against the accepted ones: ArgumentError 2008
// leaves the rejected text stored. False with an exception pending.
bool StoreChoice(VM& vm, StringSlot& slot, const Value& v, std::initializer_list<const char*> accepted) {
  // Starts from builtin 0 and is overwritten only when ToString succeeds. A failed conversion
  // returns with the slot unchanged.
  ASString text = vm.GetBuiltin(0);
  if (!v.ToString(text)) return false;
  slot.Set(text);
  // An exact, case-sensitive comparison: "Linear" is rejected where "linear" is accepted.
  for (const char* choice : accepted) {
    if (std::strcmp(text.ToCStr(), choice) == 0) return true;
  }
  vm.ThrowArgumentError(VM::Error(vm, 2008));
  return false;
}

template <typename E>
bool IsVectorOf(const Value& v) {
  // The element type must match exactly: a Vector.<Number> fails IsVectorOf<IntElement>, and a
  // null object fails too. That is why callers test IsNullObject separately.
  return v.IsObject() && v.GetObject() && dynamic_cast<TypedVector<E>*>(v.GetObject()) != nullptr;
}

}  // namespace GraphicsDataParts
using namespace GraphicsDataParts;

void GraphicsBitmapFillInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // With more than four arguments, nothing is stored and no error is raised.
  if (argc > 4) return;
  if (argc > 0) StoreObject(fields.bitmapData, argv[0]);
  if (argc > 1) StoreObject(fields.matrix, argv[1]);
  if (argc > 2) fields.repeat = argv[2].ToBoolean();
  if (argc > 3) fields.smooth = argv[3].ToBoolean();
}

// Gives each string slot a node from builtin 0, so the slots hold a node even before
// AS3Constructor sets the defaults.
GraphicsGradientFillInstance::GraphicsGradientFillInstance(InstanceTraits* traits) : GraphicsDataInstance(traits) {
  VM& vm = traits->GetVM();
  fields.type.Set(vm.GetBuiltin(0));
  fields.spreadMethod.Set(vm.GetBuiltin(0));
  fields.interpolationMethod.Set(vm.GetBuiltin(0));
}

// The defaults are written first, so an early return on a bad argument leaves the later fields at
// these defaults. For example, new GraphicsGradientFill("conic") stores "conic" in type, throws
// 2008, and leaves spreadMethod "pad".
void GraphicsGradientFillInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  fields.type.Set("linear", vm);
  fields.spreadMethod.Set("pad", vm);
  fields.interpolationMethod.Set("rgb", vm);
  fields.focalPointRatio = 0;
  if (argc > 0 && !StoreChoice(vm, fields.type, argv[0], {"linear", "radial"})) return;
  // argv[1..3] map to colors, alphas and ratios through arrays[i - 1]. With argc 3, only colors
  // and alphas are checked and stored.
  GcPtr<Object>* arrays[3] = {&fields.colors, &fields.alphas, &fields.ratios};
  for (unsigned i = 1; i < 4 && i < argc; ++i) {
    // Throws on the first argument that is neither an array nor null. Arrays stored for earlier
    // arguments stay stored.
    if (!IsArrayOrNull(argv[i])) {
      vm.ThrowArgumentError(VM::Error(vm, 1034));
      return;
    }
    StoreObject(*arrays[i - 1], argv[i]);
  }
  if (argc > 4) StoreObject(fields.matrix, argv[4]);
  if (argc > 5 && !StoreChoice(vm, fields.spreadMethod, argv[5], {"pad", "reflect", "repeat"})) return;
  if (argc > 6 && !StoreChoice(vm, fields.interpolationMethod, argv[6], {"rgb", "linearRGB"})) return;
  if (argc > 7) argv[7].ToNumber(fields.focalPointRatio);
}

GraphicsPathInstance::GraphicsPathInstance(InstanceTraits* traits) : GraphicsDataInstance(traits) {
  // The default winding, present even before the constructor runs.
  winding.Set("evenOdd", traits->GetVM());
}

void GraphicsPathInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  // Four or more arguments throw 1063 before any field is stored.
  if (argc >= 4) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  if (argc > 0) {
    // The commands must be null or a vector of int elements. The data below must be null or a
    // vector of Number elements.
    if (!argv[0].IsNullObject() && !IsVectorOf<IntElement>(argv[0])) {
      vm.ThrowArgumentError(VM::Error(vm, 1034));
      return;
    }
    StoreObject(fields.commands, argv[0]);
  }
  if (argc > 1) {
    if (!argv[1].IsNullObject() && !IsVectorOf<NumberElement>(argv[1])) {
      vm.ThrowArgumentError(VM::Error(vm, 1034));
      return;
    }
    StoreObject(fields.data, argv[1]);
  }
  // The result is ignored: a rejected winding text stays stored, with the ArgumentError pending
  // from StoreChoice.
  if (argc > 2) StoreChoice(vm, winding, argv[2], {"evenOdd", "nonZero"});
}

namespace GraphicsDataParts {

// The path's vector in the field, made empty first when the field holds none.
VectorBase* PathVector(VM& vm, GcPtr<Object>& field, const ClassTypeRecord& type) {
  // A field holding an object that is not a vector counts as holding none, and it is replaced by a
  // new empty vector.
  if (auto* held = field ? dynamic_cast<VectorBase*>(field.Get()) : nullptr) return held;
  ClassTraits* traits = vm.GetClassTraitsForType(type);
  Class* vectorClass = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
  if (!vectorClass) return nullptr;
  Value made;
  // Builds the vector by calling its class with no arguments. The field is set only if the result
  // really is a vector; otherwise null is returned and the field is left as it was.
  vectorClass->Construct(made, 0, nullptr);
  auto* vector = made.IsObject() && made.GetObject() ? dynamic_cast<VectorBase*>(made.GetObject()) : nullptr;
  if (vector) field = GcPtr<Object>(vector);
  return vector;
}

}  // namespace GraphicsDataParts
using namespace GraphicsDataParts;

bool GraphicsPathInstance::Append(int32_t command, const double* numbers, unsigned count) {
  VM& vm = GetVM();
  // The data vector is fetched only when the commands vector exists. A missing vector of either
  // kind takes the error branch below.
  VectorBase* commands = PathVector(vm, fields.commands, kVectorIntType);
  VectorBase* data = commands ? PathVector(vm, fields.data, kVectorDoubleType) : nullptr;
  if (!data) {
    // Raises a memory error only when the failed lookup or construction left no exception of its
    // own. This way a false return comes with a pending exception.
    if (!vm.IsExceptionPending()) vm.RaiseMemoryError();
    return false;
  }
  // Both vectors are checked before anything is pushed, so a fixed vector leaves the path
  // unchanged.
  if (!commands->CheckFixed() || !data->CheckFixed()) return false;
  Value v;
  v.SetSInt32(command);
  bool ok = commands->PushValue(v);
  // Stops at the first failed push. The command and any numbers already pushed stay in the
  // vectors.
  for (unsigned i = 0; ok && i < count; ++i) {
    v.SetNumber(numbers[i]);
    ok = data->PushValue(v);
  }
  if (!ok) vm.RaiseMemoryError();
  return ok;
}

void GraphicsSolidFillInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The defaults are set first, so if the color fails to convert, alpha is still 1.
  fields.color = 0;
  fields.alpha = 1;
  if (argc > 0 && !argv[0].ToUInt32(fields.color)) return;
  if (argc > 1) argv[1].ToNumber(fields.alpha);
}

GraphicsStrokeInstance::GraphicsStrokeInstance(InstanceTraits* traits) : GraphicsDataInstance(traits) {
  VM& vm = traits->GetVM();
  // Gives each string slot a node from builtin 0 before the AS3 constructor assigns its defaults.
  fields.caps.Set(vm.GetBuiltin(0));
  fields.joints.Set(vm.GetBuiltin(0));
  fields.scaleMode.Set(vm.GetBuiltin(0));
}

void GraphicsStrokeInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  fields.scaleMode.Set("normal", vm);
  fields.caps.Set("none", vm);
  fields.joints.Set("round", vm);
  fields.miterLimit = 3;
  // Thickness defaults to NaN until a first argument converts.
  fields.thickness = std::numeric_limits<double>::quiet_NaN();
  fields.pixelHinting = false;
  // Conversions run in argument order. A failed or rejected argument returns at once, leaving
  // every later field at the default set above.
  if (argc > 0 && !argv[0].ToNumber(fields.thickness)) return;
  if (argc > 1) fields.pixelHinting = argv[1].ToBoolean();
  if (argc > 2 && !StoreChoice(vm, fields.scaleMode, argv[2], {"normal", "none", "vertical", "horizontal"})) return;
  if (argc > 3 && !StoreChoice(vm, fields.caps, argv[3], {"none", "round", "square"})) return;
  if (argc > 4 && !StoreChoice(vm, fields.joints, argv[4], {"bevel", "miter", "round"})) return;
  if (argc > 5 && !argv[5].ToNumber(fields.miterLimit)) return;
  // The fill is kept as any object or null; its kind is checked only when drawGraphicsData replays
  // the stroke.
  if (argc > 6) StoreObject(fields.fill, argv[6]);
}

// ---- drawGraphicsData ----

namespace GraphicsDataParts {

template <typename T>
T* As(const Value& v) {
  // Yields null for non-objects, null objects and objects of another class.
  return v.IsObject() && v.GetObject() ? dynamic_cast<T*>(v.GetObject()) : nullptr;
}

// Turns an empty field into a null value, the same way StoreObject turns non-objects into empty
// fields.
Value ObjectValue(const GcPtr<Object>& field) {
  Value v;
  if (field) {
    v = Value(field.Get());
  } else {
    v.SetNull();
  }
  return v;
}

// The eight gradient arguments from a GraphicsGradientFill's fields.
void GradientArguments(const GradientFillFields& f, Value (&args)[8]) {
  // The argument order is type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
  // focalPointRatio. Empty string slots load as null.
  f.type.Load(args[0]);
  args[1] = ObjectValue(f.colors);
  args[2] = ObjectValue(f.alphas);
  args[3] = ObjectValue(f.ratios);
  args[4] = ObjectValue(f.matrix);
  f.spreadMethod.Load(args[5]);
  f.interpolationMethod.Load(args[6]);
  args[7].SetNumber(f.focalPointRatio);
}

// One element; false when it raised an error (what was drawn before stays).
bool ReplayElement(VM& vm, DrawingContext* d, const Value& element, bool& fillOpen) {
  using namespace GraphicsSteps;
  // Each element is tested against the data classes in this order. An element of no listed class,
  // null included, draws nothing. fillOpen is set to true after a fill begins or a path is drawn,
  // and to false after an end fill; a stroke leaves it unchanged.
  if (auto* bitmap = As<GraphicsBitmapFillInstance>(element)) {
    const BitmapFillFields& f = bitmap->fields;
    BeginBitmapFill(vm, d, ObjectValue(f.bitmapData), ObjectValue(f.matrix), f.repeat, f.smooth);
    fillOpen = true;
  } else if (As<GraphicsEndFillInstance>(element)) {
    EndFill(d);
    fillOpen = false;
  } else if (auto* gradient = As<GraphicsGradientFillInstance>(element)) {
    Value args[8];
    GradientArguments(gradient->fields, args);
    BeginGradientFill(vm, d, 8, args);
    fillOpen = true;
  } else if (auto* path = As<GraphicsPathInstance>(element)) {
    // A failed path stops the replay at once and leaves fillOpen unchanged.
    if (!DrawPath(vm, d, ObjectValue(path->fields.commands), ObjectValue(path->fields.data))) return false;
    fillOpen = true;
  } else if (auto* solid = As<GraphicsSolidFillInstance>(element)) {
    BeginSolidFill(d, solid->fields.color, solid->fields.alpha);
    fillOpen = true;
  } else if (auto* stroke = As<GraphicsStrokeInstance>(element)) {
    const StrokeFields& f = stroke->fields;
    const Value fill = ObjectValue(f.fill);
    // A stroke's fill picks the line call: a solid fill gives lineStyle with eight arguments, and
    // a gradient fill gives lineGradientStyle. Any other fill, null included, sets no line style.
    if (auto* solidLine = As<GraphicsSolidFillInstance>(fill)) {
      Value args[8];
      args[0].SetNumber(f.thickness);
      args[1].SetUInt32(solidLine->fields.color);
      args[2].SetNumber(solidLine->fields.alpha);
      args[3].SetBool(f.pixelHinting);
      f.scaleMode.Load(args[4]);
      f.caps.Load(args[5]);
      f.joints.Load(args[6]);
      args[7].SetNumber(f.miterLimit);
      LineStyle(vm, d, 8, args);
    } else if (auto* gradientLine = As<GraphicsGradientFillInstance>(fill)) {
      Value args[8];
      GradientArguments(gradientLine->fields, args);
      LineGradientStyle(vm, d, 8, args);
    } else if (As<GraphicsBitmapFillInstance>(fill)) {
      // A bitmap-filled stroke only writes a warning, when an output exists, and leaves the line
      // style as it was.
      if (VMOutput* output = vm.GetOutput()) {
        output->Output(VMOutput::Kind_Warning, "The method GraphicsStroke w/GraphicsBitmapFill is not implemented\n");
      }
    }
  }
  // The fill and line steps report failure only as a pending exception, so it is checked once here
  // for every branch.
  return !vm.IsExceptionPending();
}

}  // namespace GraphicsDataParts
using namespace GraphicsDataParts;

void DrawGraphicsDataThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  // Without a Graphics receiver or a drawing context, the call returns without drawing or
  // throwing.
  auto* self = NativeThis<GraphicsInstance>(vm, thisValue);
  DrawingContext* d = self ? self->GetDrawing() : nullptr;
  if (!d) return;
  // A null vector draws nothing; anything else but a vector is refused.
  if (argv[0].IsNullObject() || argv[0].IsUndefined()) return;
  // Any vector type is accepted, whatever its element type. A non-vector, such as an Array, throws
  // TypeError 1034.
  auto* vector = As<VectorBase>(argv[0]);
  if (!vector) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  bool fillOpen = false;
  // The length is read again on every pass, and each element is fetched as a Value.
  for (uint64_t i = 0; i < vector->GetLength(); ++i) {
    Value element;
    vector->GetValue(i, element);
    // On the first failing element the replay stops. The closing EndFill below is then skipped,
    // and earlier drawing stays.
    if (!ReplayElement(vm, d, element, fillOpen)) return;
  }
  // Closes a fill that the last fill or path step left open. For example, [solid fill, path]
  // begins a fill, draws the path, then ends the fill here, while [solid fill, end fill] ends it
  // only once.
  if (fillOpen) GraphicsSteps::EndFill(d);
}

// ---- GraphicsPath's members ----

namespace GraphicsPathNatives {

void WindingGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // A receiver that is not a GraphicsPath leaves the result as it was.
  if (auto* self = NativeThis<GraphicsPathInstance>(vm, thisValue)) self->winding.Load(result);
}

void WindingSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = NativeThis<GraphicsPathInstance>(vm, thisValue);
  ASString text = vm.GetBuiltin(0);
  // Returns quietly for a bad receiver. A failed string conversion returns with its own exception.
  if (!self || !argv[0].ToString(text)) return;
  // Unlike the constructor, a rejected text is not stored and throws 2015.
  if (std::strcmp(text.ToCStr(), "evenOdd") != 0 && std::strcmp(text.ToCStr(), "nonZero") != 0) {
    vm.ThrowArgumentError(VM::Error(vm, 2015));
    return;
  }
  self->winding.Set(text);
}

template <int32_t Command, unsigned Count>
void Append(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = NativeThis<GraphicsPathInstance>(vm, thisValue);
  double numbers[Count];
  // The arguments are converted left to right. The first failure, or a bad receiver, returns
  // before anything is appended.
  for (unsigned i = 0; i < Count; ++i) {
    if (!self || !argv[i].ToNumber(numbers[i])) return;
  }
  self->Append(Command, numbers, Count);
}

// Entry 0 holds the result type (null for none), and later entries hold the argument types. All
// append methods share the six Number entries: lineTo reads two of them and cubicCurveTo all six.
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kStringArg[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kNumberArgs[7] = {nullptr, &kNumberType, &kNumberType, &kNumberType, &kNumberType, &kNumberType, &kNumberType};

// Packs a plain method, with count given for both packed counts.
constexpr uint32_t Method(unsigned count) { return PackMethod(MethodThunkEntry::Code_Method, count, count); }

// Each append entry's command code equals the GraphicsPathCommand constant of the same name below:
// for example, lineTo uses 2, and LINE_TO reads kValues[2], which is 2.
const MethodThunkEntry kMethods[] = {
    {&WindingGet, kStringResult, "winding", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&WindingSet, kStringArg, "winding", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},
    {&Append<3, 4>, kNumberArgs, "curveTo", nullptr, Method(4), nullptr},
    {&Append<6, 6>, kNumberArgs, "cubicCurveTo", nullptr, Method(6), nullptr},
    {&Append<2, 2>, kNumberArgs, "lineTo", nullptr, Method(2), nullptr},
    {&Append<1, 2>, kNumberArgs, "moveTo", nullptr, Method(2), nullptr},
    {&Append<5, 2>, kNumberArgs, "wideLineTo", nullptr, Method(2), nullptr},
    {&Append<4, 2>, kNumberArgs, "wideMoveTo", nullptr, Method(2), nullptr},
};

}  // namespace GraphicsPathNatives

// ---- slots ----

namespace GraphicsDataParts {

// A slot's offset is sizeof(ObjectInstance) plus the field's offsetof, so these tables hold only
// while each fields struct sits right after the ObjectInstance part of its instance.
constexpr unsigned kFields = sizeof(ObjectInstance);
constexpr uint32_t Slot(size_t offset, unsigned storage) { return PackMember(unsigned(kFields + offset), storage); }

// The member names in each table are listed in alphabetical order.
const MemberSlotEntry kBitmapFillMembers[] = {
    {"bitmapData", nullptr, Slot(offsetof(BitmapFillFields, bitmapData), Storage_Object)},
    {"matrix", nullptr, Slot(offsetof(BitmapFillFields, matrix), Storage_Object)},
    {"repeat", nullptr, Slot(offsetof(BitmapFillFields, repeat), Storage_Boolean)},
    {"smooth", nullptr, Slot(offsetof(BitmapFillFields, smooth), Storage_Boolean)},
};
const MemberSlotEntry kGradientFillMembers[] = {
    {"alphas", nullptr, Slot(offsetof(GradientFillFields, alphas), Storage_Object)},
    {"colors", nullptr, Slot(offsetof(GradientFillFields, colors), Storage_Object)},
    {"focalPointRatio", nullptr, Slot(offsetof(GradientFillFields, focalPointRatio), Storage_Number)},
    {"interpolationMethod", nullptr, Slot(offsetof(GradientFillFields, interpolationMethod), Storage_String)},
    {"matrix", nullptr, Slot(offsetof(GradientFillFields, matrix), Storage_Object)},
    {"ratios", nullptr, Slot(offsetof(GradientFillFields, ratios), Storage_Object)},
    {"spreadMethod", nullptr, Slot(offsetof(GradientFillFields, spreadMethod), Storage_String)},
    {"type", nullptr, Slot(offsetof(GradientFillFields, type), Storage_String)},
};
const MemberSlotEntry kPathMembers[] = {
    {"commands", nullptr, Slot(offsetof(PathFields, commands), Storage_Object)},
    {"data", nullptr, Slot(offsetof(PathFields, data), Storage_Object)},
};
const MemberSlotEntry kSolidFillMembers[] = {
    {"alpha", nullptr, Slot(offsetof(SolidFillFields, alpha), Storage_Number)},
    {"color", nullptr, Slot(offsetof(SolidFillFields, color), Storage_UInt)},
};
const MemberSlotEntry kStrokeMembers[] = {
    {"caps", nullptr, Slot(offsetof(StrokeFields, caps), Storage_String)},
    {"fill", nullptr, Slot(offsetof(StrokeFields, fill), Storage_Object)},
    {"joints", nullptr, Slot(offsetof(StrokeFields, joints), Storage_String)},
    {"miterLimit", nullptr, Slot(offsetof(StrokeFields, miterLimit), Storage_Number)},
    {"pixelHinting", nullptr, Slot(offsetof(StrokeFields, pixelHinting), Storage_Boolean)},
    {"scaleMode", nullptr, Slot(offsetof(StrokeFields, scaleMode), Storage_String)},
    {"thickness", nullptr, Slot(offsetof(StrokeFields, thickness), Storage_Number)},
};

// ---- constant classes: texts (or ints) right after the class object's fields ----

constexpr unsigned kConstants = sizeof(Class);

template <const char* const* Texts, size_t Count>
class TextConstantsClass : public Class {
 public:
  explicit TextConstantsClass(ClassTraits* traits) : Class(traits) {
    // Writes the Count text pointers into the bytes right after the Class object. The order of
    // Texts must match the Text(i) indexes of the matching member table.
    auto* texts = reinterpret_cast<const char**>(reinterpret_cast<char*>(this) + kConstants);
    for (size_t i = 0; i < Count; ++i) texts[i] = Texts[i];
  }
};

class PathCommandClass : public Class {
 public:
  explicit PathCommandClass(ClassTraits* traits) : Class(traits) {
    // Slot i holds the value of the i-th entry in kCommandMembers, 4 bytes apart: CUBIC_CURVE_TO
    // at +0 is 6, CURVE_TO at +4 is 3, and NO_OP at +16 is 0.
    static const int32_t kValues[] = {6, 3, 2, 1, 0, 5, 4};
    auto* values = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(this) + kConstants);
    for (size_t i = 0; i < std::size(kValues); ++i) values[i] = kValues[i];
  }
};

// Constant i sits at kConstants + i * 8. For example, ROUND in kCapsMembers reads the slot at
// kConstants + 8, which TextConstantsClass fills with kCapsTexts[1].
constexpr uint32_t Text(unsigned i) { return PackMember(kConstants + i * 8, Storage_Const, true); }

constexpr const char* kCapsTexts[] = {"none", "round", "square"};
constexpr const char* kJointTexts[] = {"bevel", "miter", "round"};
constexpr const char* kGradientTexts[] = {"linear", "radial"};
constexpr const char* kSpreadTexts[] = {"pad", "reflect", "repeat"};
// The order follows the member tables, not the constructors' accepted lists: index 0 is
// "linearRGB", for LINEAR_RGB.
constexpr const char* kInterpolationTexts[] = {"linearRGB", "rgb"};
constexpr const char* kScaleTexts[] = {"horizontal", "none", "normal", "vertical"};
constexpr const char* kWindingTexts[] = {"evenOdd", "nonZero"};

const MemberSlotEntry kCapsMembers[] = {{"NONE", nullptr, Text(0)}, {"ROUND", nullptr, Text(1)}, {"SQUARE", nullptr, Text(2)}};
const MemberSlotEntry kJointMembers[] = {{"BEVEL", nullptr, Text(0)}, {"MITER", nullptr, Text(1)}, {"ROUND", nullptr, Text(2)}};
const MemberSlotEntry kGradientMembers[] = {{"LINEAR", nullptr, Text(0)}, {"RADIAL", nullptr, Text(1)}};
const MemberSlotEntry kSpreadMembers[] = {{"PAD", nullptr, Text(0)}, {"REFLECT", nullptr, Text(1)}, {"REPEAT", nullptr, Text(2)}};
const MemberSlotEntry kInterpolationMembers[] = {{"LINEAR_RGB", nullptr, Text(0)}, {"RGB", nullptr, Text(1)}};
const MemberSlotEntry kScaleMembers[] = {
    {"HORIZONTAL", nullptr, Text(0)}, {"NONE", nullptr, Text(1)}, {"NORMAL", nullptr, Text(2)}, {"VERTICAL", nullptr, Text(3)}};
const MemberSlotEntry kWindingMembers[] = {{"EVEN_ODD", nullptr, Text(0)}, {"NON_ZERO", nullptr, Text(1)}};
const MemberSlotEntry kCommandMembers[] = {
    {"CUBIC_CURVE_TO", nullptr, PackMember(kConstants, Storage_Int, true)},
    {"CURVE_TO", nullptr, PackMember(kConstants + 4, Storage_Int, true)},
    {"LINE_TO", nullptr, PackMember(kConstants + 8, Storage_Int, true)},
    {"MOVE_TO", nullptr, PackMember(kConstants + 12, Storage_Int, true)},
    {"NO_OP", nullptr, PackMember(kConstants + 16, Storage_Int, true)},
    {"WIDE_LINE_TO", nullptr, PackMember(kConstants + 20, Storage_Int, true)},
    {"WIDE_MOVE_TO", nullptr, PackMember(kConstants + 24, Storage_Int, true)},
};

// Flags for the sealed data and constant classes, and for the three interfaces.
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;
constexpr uint32_t kInterface = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface;

}  // namespace GraphicsDataParts
using namespace GraphicsDataParts;

const ClassTypeRecord kIGraphicsDataType = {kInterface, 64, 0, 0, 0, 0, "IGraphicsData", kDataPackage, &kObjectType, kNoInterfaces};
const ClassTypeRecord kIGraphicsFillType = {kInterface, 64, 0, 0, 0, 0, "IGraphicsFill", kDataPackage, &kObjectType, kNoInterfaces};
const ClassTypeRecord kIGraphicsPathType = {kInterface, 64, 0, 0, 0, 0, "IGraphicsPath", kDataPackage, &kObjectType, kNoInterfaces};

namespace GraphicsDataParts {

// Null-terminated lists of the interfaces a data class declares.
const ClassTypeRecord* const kPathInterfaces[] = {&kIGraphicsPathType, &kIGraphicsDataType, nullptr};
const ClassTypeRecord* const kFillInterfaces[] = {&kIGraphicsFillType, &kIGraphicsDataType, nullptr};

// Takes a member table's length from its array type, so the type records cannot drift from their
// tables.
template <size_t N>
constexpr uint16_t Count(const MemberSlotEntry (&)[N]) {
  return uint16_t(N);
}

const ClassTypeRecord kBitmapFillType = {kFinal, sizeof(GraphicsBitmapFillInstance), 0, 0, 0, Count(kBitmapFillMembers),
                                         "GraphicsBitmapFill", kDataPackage, &kObjectType, kPathInterfaces};
const ClassTypeRecord kEndFillType = {kFinal, sizeof(GraphicsEndFillInstance), 0, 0, 0, 0, "GraphicsEndFill", kDataPackage,
                                      &kObjectType, kFillInterfaces};
const ClassTypeRecord kGradientFillType = {kFinal, sizeof(GraphicsGradientFillInstance), 0, 0, 0, Count(kGradientFillMembers),
                                           "GraphicsGradientFill", kDataPackage, &kObjectType, kFillInterfaces};
const ClassTypeRecord kSolidFillType = {kFinal, sizeof(GraphicsSolidFillInstance), 0, 0, 0, Count(kSolidFillMembers),
                                        "GraphicsSolidFill", kDataPackage, &kObjectType, kFillInterfaces};
const ClassTypeRecord kStrokeType = {kFinal, sizeof(GraphicsStrokeInstance), 0, 0, 0, Count(kStrokeMembers), "GraphicsStroke",
                                     kDataPackage, &kObjectType, kPathInterfaces};

// Constant tables fill the fourth count, here and in the fourth entry of CONSTANTS_INFO, while
// instance slot tables fill the sixth.
#define TEXT_CONSTANTS_TYPE(var, name, members) \
  const ClassTypeRecord var = {kFinal, 64, 0, Count(members), 0, 0, name, kDataPackage, &kObjectType, kNoInterfaces}
TEXT_CONSTANTS_TYPE(kCapsType, "CapsStyle", kCapsMembers);
TEXT_CONSTANTS_TYPE(kJointType, "JointStyle", kJointMembers);
TEXT_CONSTANTS_TYPE(kGradientType, "GradientType", kGradientMembers);
TEXT_CONSTANTS_TYPE(kSpreadType, "SpreadMethod", kSpreadMembers);
TEXT_CONSTANTS_TYPE(kInterpolationType, "InterpolationMethod", kInterpolationMembers);
TEXT_CONSTANTS_TYPE(kScaleType, "LineScaleMode", kScaleMembers);
TEXT_CONSTANTS_TYPE(kWindingType, "GraphicsPathWinding", kWindingMembers);
TEXT_CONSTANTS_TYPE(kCommandType, "GraphicsPathCommand", kCommandMembers);
#undef TEXT_CONSTANTS_TYPE

}  // namespace GraphicsDataParts
using namespace GraphicsDataParts;

// The method count is taken from the size of kMethods, so adding an entry there updates the
// record.
const ClassTypeRecord kGraphicsPathType = {kFinal,
                                           sizeof(GraphicsPathInstance),
                                           0,
                                           0,
                                           uint16_t(std::size(GraphicsPathNatives::kMethods)),
                                           Count(kPathMembers),
                                           "GraphicsPath",
                                           kDataPackage,
                                           &kObjectType,
                                           kPathInterfaces};

namespace GraphicsDataParts {

// Builds a data class whose instances are native T objects, with slots laid out by the member
// table.
template <typename T, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& DataFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

// Builds a class whose class object is a C, so its constants are written when the class object is
// constructed. Its instances are plain objects.
template <typename C, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ConstantsFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, C>(out, vm, Info, 0);
}

// Declared first because each record names itself as its factory's template argument.
extern const ClassInfoRecord kIGraphicsDataInfo, kIGraphicsFillInfo, kIGraphicsPathInfo;
extern const ClassInfoRecord kBitmapFillInfo, kEndFillInfo, kGradientFillInfo, kPathInfo, kSolidFillInfo, kStrokeInfo;
extern const ClassInfoRecord kCapsInfo, kJointInfo, kGradientInfo, kSpreadInfo, kInterpolationInfo, kScaleInfo, kWindingInfo,
    kCommandInfo;

const ClassInfoRecord kIGraphicsDataInfo = {&kIGraphicsDataType, &CanonicalFactory<kIGraphicsDataInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kIGraphicsFillInfo = {&kIGraphicsFillType, &CanonicalFactory<kIGraphicsFillInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kIGraphicsPathInfo = {&kIGraphicsPathType, &CanonicalFactory<kIGraphicsPathInfo>, nullptr, nullptr, nullptr, nullptr};

const ClassInfoRecord kBitmapFillInfo = {&kBitmapFillType, &DataFactory<GraphicsBitmapFillInstance, kBitmapFillInfo>, nullptr,
                                         nullptr, nullptr, kBitmapFillMembers};
const ClassInfoRecord kEndFillInfo = {&kEndFillType, &DataFactory<GraphicsEndFillInstance, kEndFillInfo>, nullptr, nullptr,
                                      nullptr, nullptr};
const ClassInfoRecord kGradientFillInfo = {&kGradientFillType, &DataFactory<GraphicsGradientFillInstance, kGradientFillInfo>,
                                           nullptr, nullptr, nullptr, kGradientFillMembers};
const ClassInfoRecord kPathInfo = {&kGraphicsPathType, &DataFactory<GraphicsPathInstance, kPathInfo>, nullptr, nullptr,
                                   GraphicsPathNatives::kMethods, kPathMembers};
const ClassInfoRecord kSolidFillInfo = {&kSolidFillType, &DataFactory<GraphicsSolidFillInstance, kSolidFillInfo>, nullptr,
                                        nullptr, nullptr, kSolidFillMembers};
const ClassInfoRecord kStrokeInfo = {&kStrokeType, &DataFactory<GraphicsStrokeInstance, kStrokeInfo>, nullptr, nullptr, nullptr,
                                     kStrokeMembers};

// Each constants class gets its own TextConstantsClass, sized by std::size of its text array.
#define CONSTANTS_INFO(var, type, texts, members)                                                                  \
  const ClassInfoRecord var = {&type, &ConstantsFactory<TextConstantsClass<texts, std::size(texts)>, var>, nullptr, \
                               members, nullptr, nullptr}
CONSTANTS_INFO(kCapsInfo, kCapsType, kCapsTexts, kCapsMembers);
CONSTANTS_INFO(kJointInfo, kJointType, kJointTexts, kJointMembers);
CONSTANTS_INFO(kGradientInfo, kGradientType, kGradientTexts, kGradientMembers);
CONSTANTS_INFO(kSpreadInfo, kSpreadType, kSpreadTexts, kSpreadMembers);
CONSTANTS_INFO(kInterpolationInfo, kInterpolationType, kInterpolationTexts, kInterpolationMembers);
CONSTANTS_INFO(kScaleInfo, kScaleType, kScaleTexts, kScaleMembers);
CONSTANTS_INFO(kWindingInfo, kWindingType, kWindingTexts, kWindingMembers);
#undef CONSTANTS_INFO
// Uses PathCommandClass, which stores ints rather than texts.
const ClassInfoRecord kCommandInfo = {&kCommandType, &ConstantsFactory<PathCommandClass, kCommandInfo>, nullptr, kCommandMembers,
                                      nullptr, nullptr};

}  // namespace GraphicsDataParts
using namespace GraphicsDataParts;

// Eighteen classes: Graphics first, then the interfaces, the data classes and the constant
// classes. kGraphicsClassCount is derived from this list.
const ClassInfoRecord* const kGraphicsClassList[] = {
    &kGraphicsClassInfo, &kIGraphicsDataInfo, &kIGraphicsFillInfo, &kIGraphicsPathInfo, &kBitmapFillInfo,     &kEndFillInfo,
    &kGradientFillInfo,  &kPathInfo,          &kSolidFillInfo,     &kStrokeInfo,        &kCapsInfo,           &kJointInfo,
    &kGradientInfo,      &kSpreadInfo,        &kInterpolationInfo, &kScaleInfo,         &kWindingInfo,        &kCommandInfo};
const size_t kGraphicsClassCount = std::size(kGraphicsClassList);

}  // namespace Calyxa::Orl::AS3
