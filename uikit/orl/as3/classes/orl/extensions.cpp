/*
 * Native handlers behind the class-side members of calyxa.orl.Extensions and calyxa.orl.SystemEx,
 * and the records that bind them. Each handler takes the thunk arguments (entry, vm, this, result,
 * argc, argv), reaches the movie through MovieImplOf or through SwitchedMovie, and writes its
 * answer into result. The kMethods and kSystemExMethods tables map each script name to its
 * handler, its type list and its getter, setter or call kind. The member tables place the uint
 * constants in the class's constant storage. The four records at the end tie the type, factory,
 * methods and members together for the class library.
 */
#include "uikit/orl/as3/classes/orl/extensions.h"

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/drawable/drawable_image_context.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace ExtensionsNatives {

using namespace OrlThunks;

// The edge constants and the render node's two-bit modes they stand for.
constexpr uint32_t kEdgeInherit = 0, kEdgeOn = 1, kEdgeOff = 2, kEdgeDisable = 3;
// The constants class below is built over this array, so its order and length fix the EDGEAA
// values that scripts read.
constexpr uint32_t kEdgeConstants[] = {kEdgeInherit, kEdgeOn, kEdgeOff, kEdgeDisable};
// Each node mode is the script value times four: inherit 0 stays 0, on 1 becomes 4, off 2 becomes
// 8 and disable 3 becomes 12.
constexpr unsigned kNodeOn = 4, kNodeOff = 8, kNodeDisable = 12;

// This getter is not switched, so the switch itself can be read in either state.
void EnabledGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(ExtensionsEnabled(vm));
}

// The write is dropped without a movie VM or without an argument. Any value is coerced with
// ToBoolean, so 0 and null turn the switch off.
void EnabledSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  if (MovieVM* movieVM = MovieVMOf(vm); movieVM && argc) movieVM->SetExtensionsEnabled(argv[0].ToBoolean());
}

// The movie when the switch is on, else null (the switched members answer their defaults).
MovieImpl* SwitchedMovie(VM& vm) { return ExtensionsEnabled(vm) ? MovieImplOf(vm) : nullptr; }

// Reads only the NoInvisibleAdvance bit of the movie flags; it answers false with the switch off
// or without a movie.
void NoInvisibleAdvanceGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = SwitchedMovie(vm);
  result.SetBool(movie && (movie->GetFlags() & MovieImpl::Flag_NoInvisibleAdvance) != 0);
}

void NoInvisibleAdvanceSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  // A value written while the switch is off is dropped, not kept for later.
  if (MovieImpl* movie = SwitchedMovie(vm); movie && argc) movie->SetNoInvisibleAdvance(argv[0].ToBoolean());
}

// Answers 0 with the switch off, whatever the movie counts.
void NumControllersGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = SwitchedMovie(vm);
  result.SetUInt32(movie ? movie->GetControllerCount() : 0);
}

// Answers true whatever the switch or the movie.
void IsCalyxaGet(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetBool(true); }

// Maps a found display object to its script object; a null find, or an object without a script
// object, yields null.
void ReturnScriptObject(DisplayObject* found, Value& result) {
  if (Object* object = ScriptObjectOf(found)) {
    result.AssignObject(object);
  } else {
    result.SetNull();
  }
}

// (x, y in the root's pixels, testAll = true): the point goes through the root's world matrix.
void GetTopMostEntity(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  // The result is set to null first, so every early return below leaves null.
  result.SetNull();
  MovieImpl* movie = MovieImplOf(vm);
  // Level 0's root supplies the matrix; without a movie or a root the answer stays null.
  DisplayObject* root = movie ? movie->GetLevelRoot(0) : nullptr;
  if (!root) return;
  double x = 0, y = 0;
  // argv[0] and argv[1] are read without checking argc, so this relies on getTopMostEntity's
  // two-argument minimum in kMethods.
  if (!argv[0].ToNumber(x) || !argv[1].ToNumber(y)) return;
  // testAll defaults to true when only x and y are given.
  const bool testAll = argc > 2 ? argv[2].ToBoolean() : true;
  Render::Matrix2x4 m;
  root->GetWorldMatrix(&m);
  // The pixels are scaled by 20 and then mapped through the root's 2x4 affine terms, with column 3
  // as the translation. For x = 10 and y = 5 under an identity matrix with no translation, sx =
  // 200 and sy = 100.
  const float tx = float(x * 20.0), ty = float(y * 20.0);
  const float sx = m.M[0][0] * tx + m.M[0][1] * ty + m.M[0][3];
  const float sy = m.M[1][0] * tx + m.M[1][1] * ty + m.M[1][3];
  // The search runs with mouse index 0.
  ReturnScriptObject(movie->FindTopMostEntity(sx, sy, 0, testAll, nullptr), result);
}

// (testAll = true, mouse = 0): the object under the mouse's stored position, null for a mouse the
// movie does not track.
void GetMouseTopMostEntity(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetNull();
  MovieImpl* movie = MovieImplOf(vm);
  if (!movie) return;
  const bool testAll = argc > 0 ? argv[0].ToBoolean() : true;
  uint32_t mouse = 0;
  // A mouse argument that does not convert leaves null. The index must be below both the live
  // mouse count and kMaxMice, so mouse 3 with two mice tracked yields null.
  if (argc > 1 && !argv[1].ToUInt32(mouse)) return;
  if (mouse >= movie->GetMouseCount() || mouse >= MovieImpl::kMaxMice) return;
  float x = 0, y = 0;
  // The stored position goes to the search as it is, with no matrix applied.
  movie->GetMousePosition(mouse, &x, &y);
  ReturnScriptObject(movie->FindTopMostEntity(x, y, mouse, testAll, nullptr), result);
}

// The cursor codes of the four names; any other name is -1, which reads back as "auto".
int32_t CursorCode(const char* name) {
  // The index is the code: "arrow" 0, "hand" 1, "ibeam" 2 and "button" 3. The match is exact and
  // case-sensitive, so "Hand" gives -1.
  static const char* const kNames[] = {"arrow", "hand", "ibeam", "button"};
  for (int32_t i = 0; i < int32_t(std::size(kNames)); ++i) {
    if (std::strcmp(name, kNames[i]) == 0) return i;
  }
  return -1;
}

// (name, mouse = 0): a mouse past the six the movie holds is ignored.
void SetMouseCursorType(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieImplOf(vm);
  MovieRoot* root = MovieRootOf(vm);
  // Seeded with builtin 0, so name holds a string before any conversion.
  ASString name = vm.GetBuiltin(0);
  uint32_t mouse = 0;
  // Every failure returns silently: no movie or root, a name that does not convert, or a mouse
  // index that does not convert.
  if (!movie || !root || !argv[0].ToString(name) || (argc > 1 && !argv[1].ToUInt32(mouse))) return;
  // GetMouse answers null for a mouse it does not hold, which ends the call before anything
  // changes.
  MouseState* state = movie->GetMouse(mouse);
  if (!state) return;
  const int32_t code = CursorCode(name.ToCStr());
  // The root is told first. Then the mouse's current cursor and forced cursor both take the same
  // code, so an unknown name stores -1 in both.
  root->SetMouseCursor(mouse, code);
  state->Cursor = code;
  state->ForcedCursor = code;
}

void GetMouseCursorType(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieImplOf(vm);
  uint32_t mouse = 0;
  // A mouse argument that does not convert leaves result as the VM passed it in.
  if (argc > 0 && !argv[0].ToUInt32(mouse)) return;
  MouseState* state = movie ? movie->GetMouse(mouse) : nullptr;
  // Without a movie, or for a mouse that is not held, the code is -1, which the cast turns into
  // 0xFFFFFFFF before it reaches GetCursorName.
  const int32_t code = state ? state->Cursor : -1;
  result.AssignString(vm.MakeConstString(MovieRoot::GetCursorName(uint32_t(code))));
}

// A null object does nothing and reads as inherit.
void GetEdgeAAMode(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  // Inherit is written first, so a null anywhere along the object, node and data chain returns it.
  result.SetUInt32(kEdgeInherit);
  DisplayObject* object = DisplayObjectOf(argv[0]);
  Render::TreeNode* node = object ? object->GetRenderNode() : nullptr;
  const auto* data = node ? static_cast<const Render::TreeNodeData*>(node->GetData()) : nullptr;
  if (!data) return;
  // Any node mode other than 4, 8 or 12, including 0, falls to default and stays inherit.
  switch (data->GetEdgeAAMode()) {
    case kNodeDisable:
      result.SetUInt32(kEdgeDisable);
      break;
    case kNodeOn:
      result.SetUInt32(kEdgeOn);
      break;
    case kNodeOff:
      result.SetUInt32(kEdgeOff);
      break;
    default:
      break;
  }
}

void SetEdgeAAMode(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value* argv) {
  DisplayObject* object = DisplayObjectOf(argv[0]);
  uint32_t mode = 0;
  // A second argument that does not convert drops the call. argv[1] is read unchecked, which rests
  // on setEdgeAAMode's two-argument minimum.
  if (!object || !argv[1].ToUInt32(mode)) return;
  // Script values outside 0 to 3 become node mode 0. For example, 5 gives 0, which getEdgeAAMode
  // reads back as inherit.
  const unsigned bits = mode == kEdgeDisable ? kNodeDisable : mode == kEdgeOn ? kNodeOn : mode == kEdgeOff ? kNodeOff : 0;
  // An object with no render node keeps its mode unchanged.
  if (Render::TreeNode* node = object->GetRenderNode()) node->SetEdgeAAMode(bits);
}

// The visible area in pixels as a new Rectangle on every read.
void VisibleRectGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  Render::RectF area{0, 0, 0, 0};
  // Without a movie the rectangle is all zeros.
  if (MovieImpl* movie = MovieImplOf(vm)) area = movie->GetVisibleFrameRect();
  // Width and height are differences taken in double: a frame rect of (10, 20)-(110, 70) gives
  // Rectangle(10, 20, 100, 50).
  MakeRectangle(vm, result, area.x1, area.y1, double(area.x2) - area.x1, double(area.y2) - area.y1);
}

// Returns the drawing context only while the switch is on; both non-blocking accessors go through
// it.
Render::DrawableImageContext* DrawingContextOf(VM& vm) {
  MovieImpl* movie = SwitchedMovie(vm);
  return movie ? movie->GetDrawableImageContext() : nullptr;
}

void NonBlockingGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  Render::DrawableImageContext* context = DrawingContextOf(vm);
  // Answers false with the switch off, without a movie or without a context.
  result.SetBool(context && context->IsNonBlocking());
}

void NonBlockingSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  if (Render::DrawableImageContext* context = DrawingContextOf(vm); context && argc) {
    context->SetNonBlocking(argv[0].ToBoolean());
  }
}

// Each type list starts with the result type, then the argument types in order. An entry is null
// where nothing is returned or an argument is untyped. The list's length is one more than the
// upper count in the entry's Call.
const ClassTypeRecord* const kTopMostArgs[4] = {&kDisplayObjectType, &kNumberType, &kNumberType, &kBooleanType};
const ClassTypeRecord* const kMouseTopMostArgs[3] = {&kDisplayObjectType, &kBooleanType, &kUIntType};
const ClassTypeRecord* const kSetCursorArgs[3] = {nullptr, &kStringType, &kUIntType};
const ClassTypeRecord* const kGetCursorArgs[2] = {&kStringType, &kUIntType};
const ClassTypeRecord* const kGetEdgeArgs[2] = {&kUIntType, &kDisplayObjectType};
const ClassTypeRecord* const kSetEdgeArgs[3] = {nullptr, &kDisplayObjectType, &kUIntType};
const ClassTypeRecord* const kRectangleResult[1] = {&kRectangleType};

// A property's getter and setter share one name, tagged kGet and kSet. The lower count in Call is
// what lets handlers read argv without testing argc.
const MethodThunkEntry kMethods[] = {
    {&NonBlockingGet, kBoolean, "disableBlockingBitmapDataAPI", nullptr, kGet, nullptr},
    {&NonBlockingSet, kBoolean, "disableBlockingBitmapDataAPI", nullptr, kSet, nullptr},
    {&EnabledGet, kBoolean, "enabled", nullptr, kGet, nullptr},
    {&EnabledSet, kBoolean, "enabled", nullptr, kSet, nullptr},
    {&GetEdgeAAMode, kGetEdgeArgs, "getEdgeAAMode", nullptr, Call(1, 1), nullptr},
    {&GetMouseCursorType, kGetCursorArgs, "getMouseCursorType", nullptr, Call(0, 1), nullptr},
    {&GetMouseTopMostEntity, kMouseTopMostArgs, "getMouseTopMostEntity", nullptr, Call(0, 2), nullptr},
    {&GetTopMostEntity, kTopMostArgs, "getTopMostEntity", nullptr, Call(2, 3), nullptr},
    {&IsCalyxaGet, kBoolean, "isCalyxa", nullptr, kGet, nullptr},
    {&NoInvisibleAdvanceGet, kBoolean, "noInvisibleAdvance", nullptr, kGet, nullptr},
    {&NoInvisibleAdvanceSet, kBoolean, "noInvisibleAdvance", nullptr, kSet, nullptr},
    {&NumControllersGet, kUInt, "numControllers", nullptr, kGet, nullptr},
    {&SetEdgeAAMode, kSetEdgeArgs, "setEdgeAAMode", nullptr, Call(2, 2), nullptr},
    {&SetMouseCursorType, kSetCursorArgs, "setMouseCursorType", nullptr, Call(1, 2), nullptr},
    {&VisibleRectGet, kRectangleResult, "visibleRect", nullptr, kGet, nullptr},
};

// The offsets step by four bytes, one uint32 per constant, in the order of kEdgeConstants, so
// EDGEAA_OFF reads 2.
const MemberSlotEntry kMembers[] = {
    {"EDGEAA_INHERIT", nullptr, PackMember(kConstantsOffset, Storage_UInt, true)},
    {"EDGEAA_ON", nullptr, PackMember(kConstantsOffset + 4, Storage_UInt, true)},
    {"EDGEAA_OFF", nullptr, PackMember(kConstantsOffset + 8, Storage_UInt, true)},
    {"EDGEAA_DISABLE", nullptr, PackMember(kConstantsOffset + 12, Storage_UInt, true)},
};

using ExtensionsClass = UIntConstantsClass<kEdgeConstants, std::size(kEdgeConstants)>;
// Builds the class from the object traits and the uint constants class; kExtensionsClassInfo
// supplies the methods and members above.
GcPtr<ClassTraits>& ExtensionsFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ExtensionsClass>(out, vm, kExtensionsClassInfo, 0);
}

// ---- SystemEx ----

constexpr uint32_t kReportConstants[] = {1, 2, 4, 8};

// Not switched: the tracing flag is read whatever the extensions switch says.
void ActionVerboseGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieImplOf(vm);
  result.SetBool(movie && (movie->GetFlags() & MovieImpl::Flag_ActionTracing) != 0);
}

// One argument sets two things: the movie's action tracing and the VM output's flag. The output
// flag changes even when there is no movie.
void ActionVerboseSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  if (!argc) return;
  const bool on = argv[0].ToBoolean();
  if (MovieImpl* movie = MovieImplOf(vm)) movie->SetActionTracing(on);
  if (VMOutput* output = vm.GetOutput()) output->Flag = on ? 1 : 0;
}

// argv[0] is read unchecked under setBackgroundAlpha's one-argument minimum. The number is
// narrowed to float, and a value that does not convert is dropped.
void SetBackgroundAlpha(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  double alpha = 0;
  MovieImpl* movie = MovieImplOf(vm);
  if (movie && argv[0].ToNumber(alpha)) movie->SetBackgroundAlpha(float(alpha));
}

void GetStackTrace(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // Answers the four-character string "null", not a null value, whatever the call stack.
  result.AssignString(vm.MakeConstString("null"));
}

void GetCodeFileName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // Names the code file the VM reports as current; a null name becomes an empty string.
  const char* name = vm.GetCurrentAbcFileName();
  result.AssignString(vm.MakeString(name ? name : ""));
}

// Builds a fresh array on each call, with the name of each loaded code file in the order
// GetLoadedAbcFiles lists them.
void GetCodeFileNames(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  GcPtr<Object> array;
  vm.MakeArray(array);
  ArrayInstance* names = array ? dynamic_cast<ArrayInstance*>(array.Get()) : nullptr;
  // If the VM gives no array, or something that is not an ArrayInstance, the result is left
  // untouched.
  if (!names) return;
  ArrayBuf<GcPtr<VMAbcFile>> files;
  vm.GetLoadedAbcFiles(files);
  for (size_t i = 0; i < files.GetSize(); ++i) {
    const String& name = files[i]->GetAbcFile().GetName();
    // Each name is copied with its stored length. A failed append stops the loop, and the shorter
    // array is still returned.
    if (!names->Append(Value(vm.MakeString(name.ToCStr(), name.GetSize())))) break;
  }
  result.AssignObject(names);
}

void DescribeTypeStub(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // Ignores its argument and answers builtin 0.
  result.AssignString(vm.GetBuiltin(0));
}

// (runCollector = true, flags = 11, fileName = null): the report goes to the movie's log; the
// file name a script gives is not used.
void PrintObjectsReport(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieImplOf(vm);
  if (!movie) return;
  // The collector runs when no argument is given or when the first argument is true.
  if (argc == 0 || argv[0].ToBoolean()) movie->ForceCollectGarbage(2);
  // The default 11 is 1 | 2 | 8 from kReportConstants: short file names, no circular references
  // and only anonymous object addresses.
  uint32_t flags = 11;
  if (argc > 1) argv[1].ToUInt32(flags);
  size_t files = 0;
  {
    // The file list lives only inside this block, so only the count survives and its references
    // are dropped before the log is written.
    ArrayBuf<GcPtr<VMAbcFile>> loaded;
    files = vm.GetLoadedAbcFiles(loaded);
  }
  char text[96];
  // The buffer holds the longest output: 44 fixed characters plus up to 10 digits of flags and 20
  // of count, 75 bytes with the terminator.
  std::snprintf(text, sizeof(text), "Objects report (flags %u): %zu code files loaded\n", unsigned(flags), files);
  // Only the flags and the count reach the output; without a VM output nothing is written.
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Info, text);
}

const ClassTypeRecord* const kAlphaArgs[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kDescribeArgs[2] = {&kStringType, nullptr};
const ClassTypeRecord* const kArrayResult[1] = {&kArrayType};
const ClassTypeRecord* const kReportArgs[4] = {nullptr, &kBooleanType, &kUIntType, &kStringType};

// Same layout as kMethods.
const MethodThunkEntry kSystemExMethods[] = {
    {&ActionVerboseGet, kBoolean, "actionVerbose", nullptr, kGet, nullptr},
    {&ActionVerboseSet, kBoolean, "actionVerbose", nullptr, kSet, nullptr},
    {&DescribeTypeStub, kDescribeArgs, "describeType", nullptr, Call(1, 1), nullptr},
    {&GetCodeFileName, kString, "getCodeFileName", nullptr, Call(0, 0), nullptr},
    {&GetCodeFileNames, kArrayResult, "getCodeFileNames", nullptr, Call(0, 0), nullptr},
    {&GetStackTrace, kString, "getStackTrace", nullptr, Call(0, 0), nullptr},
    {&PrintObjectsReport, kReportArgs, "printObjectsReport", nullptr, Call(0, 3), nullptr},
    {&SetBackgroundAlpha, kAlphaArgs, "setBackgroundAlpha", nullptr, Call(1, 1), nullptr},
};

// Same layout as the Extensions members, in the order of kReportConstants, so
// REPORT_SHORT_FILENAMES reads 1 and REPORT_ONLY_ANON_OBJ_ADDRESSES reads 8.
const MemberSlotEntry kSystemExMembers[] = {
    {"REPORT_SHORT_FILENAMES", nullptr, PackMember(kConstantsOffset, Storage_UInt, true)},
    {"REPORT_NO_CIRCULAR_REFERENCES", nullptr, PackMember(kConstantsOffset + 4, Storage_UInt, true)},
    {"REPORT_SUPPRESS_OVERALL_STATS", nullptr, PackMember(kConstantsOffset + 8, Storage_UInt, true)},
    {"REPORT_ONLY_ANON_OBJ_ADDRESSES", nullptr, PackMember(kConstantsOffset + 12, Storage_UInt, true)},
};

using SystemExClass = UIntConstantsClass<kReportConstants, std::size(kReportConstants)>;
// Built like Extensions, over the report constants.
GcPtr<ClassTraits>& SystemExFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, SystemExClass>(out, vm, kSystemExClassInfo, 0);
}

// Both classes are marked present and final.
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

}  // namespace ExtensionsNatives

// The method and member counts come from the tables through std::size, so adding an entry updates
// the record. Both classes live in calyxa.orl and derive from Object with no interfaces.
const ClassTypeRecord kExtensionsType = {ExtensionsNatives::kFinal, 64, uint16_t(std::size(ExtensionsNatives::kMethods)),
                                         uint16_t(std::size(ExtensionsNatives::kMembers)), 0, 0, "Extensions", "calyxa.orl",
                                         &kObjectType, kNoInterfaces};
// Pairs the type record with its factory and its two tables; the remaining two entries are null.
const ClassInfoRecord kExtensionsClassInfo = {&kExtensionsType, &ExtensionsNatives::ExtensionsFactory, ExtensionsNatives::kMethods,
                                              ExtensionsNatives::kMembers, nullptr, nullptr};
const ClassTypeRecord kSystemExType = {ExtensionsNatives::kFinal, 64, uint16_t(std::size(ExtensionsNatives::kSystemExMethods)),
                                       uint16_t(std::size(ExtensionsNatives::kSystemExMembers)), 0, 0, "SystemEx", "calyxa.orl",
                                       &kObjectType, kNoInterfaces};
const ClassInfoRecord kSystemExClassInfo = {&kSystemExType, &ExtensionsNatives::SystemExFactory, ExtensionsNatives::kSystemExMethods,
                                            ExtensionsNatives::kSystemExMembers, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
