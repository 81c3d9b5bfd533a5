/*
 * Implements the native parts of flash.media SoundTransform, SoundLoaderContext and ID3Info, plus
 * the warning helper that unfinished media members call. Each class is a plain record whose fields
 * are read and written by templated getter and setter thunks. Each thunk first checks that this is
 * an instance of the right class and throws a TypeError otherwise. SoundTransform keeps volume and
 * pan as raw numbers; Sound and SoundChannel convert them to percentages when applying them. The
 * channel-mixing properties only log, and their getters return NaN.
 */
#include "uikit/orl/as3/classes/media/sound_transform.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

void SoundTransformInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // A failed first conversion can leave an exception pending; the second argument is then skipped
  // and Pan keeps its default.
  if (argc > 0) argv[0].ToNumber(Volume);
  if (argc > 1 && !GetVM().IsExceptionPending()) argv[1].ToNumber(Pan);
}

ID3InfoInstance::ID3InfoInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  // Every tag starts as the VM's builtin string 0.
  for (Value& field : Fields) field.AssignString(GetVM().GetBuiltin(0));
}

void ID3InfoInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  // Each tag value is traced so its string stays alive.
  for (Value& field : Fields) Value::VisitChild(collector, field, visit);
}

void LogMediaStub(VM& vm, const char* className, const char* member) {
  // Example: member "id3Get" of class "Sound" prints "The method Sound::id3Get() is not
  // implemented".
  const std::string text = std::string("The method ") + className + "::" + member + "() is not implemented\n";
  // Without a VM output the warning is dropped silently.
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.c_str());
}

namespace {

template <typename T>
T* SoundInstanceOfThis(VM& vm, const Value& v) {
  // Null, non-objects and objects of another class all fail the cast; the thunk then does nothing
  // beyond the thrown error.
  T* t = v.IsObject() && v.GetObject() ? dynamic_cast<T*>(v.GetObject()) : nullptr;
  if (!t) vm.ThrowTypeError(VM::Error(vm, 1034));
  return t;
}

double SoundNumberArg(unsigned argc, Value* argv) {
  double d = 0;
  // With no argument the result is 0.
  if (argc) argv[0].ToNumber(d);
  return d;
}

// ---- SoundTransform ----

template <double SoundTransformInstance::*Field>
void SoundFieldGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (auto* st = SoundInstanceOfThis<SoundTransformInstance>(vm, t)) result.SetNumber(st->*Field);
}
template <double SoundTransformInstance::*Field>
void SoundFieldSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  if (auto* st = SoundInstanceOfThis<SoundTransformInstance>(vm, t)) st->*Field = SoundNumberArg(argc, argv);
}

// The member name is a template argument, so each getter and setter is its own function with no
// runtime data.
template <const char* Member>
void SoundMixGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogMediaStub(vm, "SoundTransform", Member);
  result.SetNumber(std::nan(""));
}
template <const char* Member>
void SoundMixSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogMediaStub(vm, "SoundTransform", Member);
}

// Strings passed as template arguments must be named arrays rather than literals, hence these
// constants.
constexpr char kLeftToLeftGet[] = "leftToLeftGet";
constexpr char kLeftToLeftSet[] = "leftToLeftSet";
constexpr char kLeftToRightGet[] = "leftToRightGet";
constexpr char kLeftToRightSet[] = "leftToRightSet";
constexpr char kRightToLeftGet[] = "rightToLeftGet";
constexpr char kRightToLeftSet[] = "rightToLeftSet";
constexpr char kRightToRightGet[] = "rightToRightGet";
constexpr char kRightToRightSet[] = "rightToRightSet";

// Each pair gives the property type twice: once as getter result, once as setter value.
const ClassTypeRecord* const kMediaNumberMember[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kMediaBooleanMember[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kMediaStringMember[2] = {&kStringType, &kStringType};
constexpr uint32_t kMediaGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kMediaSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

const MethodThunkEntry kSoundTransformMethods[] = {
    {&SoundFieldGet<&SoundTransformInstance::Volume>, kMediaNumberMember, "volume", nullptr, kMediaGetter, nullptr},
    {&SoundFieldSet<&SoundTransformInstance::Volume>, kMediaNumberMember, "volume", nullptr, kMediaSetter, nullptr},
    {&SoundFieldGet<&SoundTransformInstance::Pan>, kMediaNumberMember, "pan", nullptr, kMediaGetter, nullptr},
    {&SoundFieldSet<&SoundTransformInstance::Pan>, kMediaNumberMember, "pan", nullptr, kMediaSetter, nullptr},
    {&SoundMixGet<kLeftToLeftGet>, kMediaNumberMember, "leftToLeft", nullptr, kMediaGetter, nullptr},
    {&SoundMixSet<kLeftToLeftSet>, kMediaNumberMember, "leftToLeft", nullptr, kMediaSetter, nullptr},
    {&SoundMixGet<kLeftToRightGet>, kMediaNumberMember, "leftToRight", nullptr, kMediaGetter, nullptr},
    {&SoundMixSet<kLeftToRightSet>, kMediaNumberMember, "leftToRight", nullptr, kMediaSetter, nullptr},
    {&SoundMixGet<kRightToLeftGet>, kMediaNumberMember, "rightToLeft", nullptr, kMediaGetter, nullptr},
    {&SoundMixSet<kRightToLeftSet>, kMediaNumberMember, "rightToLeft", nullptr, kMediaSetter, nullptr},
    {&SoundMixGet<kRightToRightGet>, kMediaNumberMember, "rightToRight", nullptr, kMediaGetter, nullptr},
    {&SoundMixSet<kRightToRightSet>, kMediaNumberMember, "rightToRight", nullptr, kMediaSetter, nullptr},
};

// ---- SoundLoaderContext ----

void SoundBufferTimeGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (auto* c = SoundInstanceOfThis<SoundLoaderContextInstance>(vm, t)) result.SetNumber(c->BufferTime);
}
void SoundBufferTimeSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  if (auto* c = SoundInstanceOfThis<SoundLoaderContextInstance>(vm, t)) c->BufferTime = SoundNumberArg(argc, argv);
}
void SoundCheckPolicyGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (auto* c = SoundInstanceOfThis<SoundLoaderContextInstance>(vm, t)) result.SetBool(c->CheckPolicyFile);
}
void SoundCheckPolicySet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  // A missing argument gives false.
  if (auto* c = SoundInstanceOfThis<SoundLoaderContextInstance>(vm, t)) c->CheckPolicyFile = argc && argv[0].ToBoolean();
}

const MethodThunkEntry kSoundLoaderContextMethods[] = {
    {&SoundBufferTimeGet, kMediaNumberMember, "bufferTime", nullptr, kMediaGetter, nullptr},
    {&SoundBufferTimeSet, kMediaNumberMember, "bufferTime", nullptr, kMediaSetter, nullptr},
    {&SoundCheckPolicyGet, kMediaBooleanMember, "checkPolicyFile", nullptr, kMediaGetter, nullptr},
    {&SoundCheckPolicySet, kMediaBooleanMember, "checkPolicyFile", nullptr, kMediaSetter, nullptr},
};

// ---- ID3Info ----

template <unsigned I>
void SoundTagGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (auto* info = SoundInstanceOfThis<ID3InfoInstance>(vm, t)) result = info->Fields[I];
}
template <unsigned I>
void SoundTagSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  if (auto* info = SoundInstanceOfThis<ID3InfoInstance>(vm, t)) {
    // The value is stored as given, without conversion; with no argument the field is unchanged.
    if (argc) info->Fields[I] = argv[0];
  }
}

// Expands to a getter entry and a setter entry; the braces are split so one macro gives two
// initializers.
#define CALYXA_ID3_TAG(i, name)                                                  \
  {&SoundTagGet<i>, kMediaStringMember, name, nullptr, kMediaGetter, nullptr}, {                \
    &SoundTagSet<i>, kMediaStringMember, name, nullptr, kMediaSetter, nullptr                   \
  }

// Seven tags give fourteen entries, the count the class record takes from std::size.
const MethodThunkEntry kID3InfoMethods[] = {
    CALYXA_ID3_TAG(0, "album"),    CALYXA_ID3_TAG(1, "artist"), CALYXA_ID3_TAG(2, "comment"), CALYXA_ID3_TAG(3, "genre"),
    CALYXA_ID3_TAG(4, "songName"), CALYXA_ID3_TAG(5, "track"),  CALYXA_ID3_TAG(6, "year"),
};

template <typename T, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& SoundMediaFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Same construction for all three classes; only instance type and class record differ.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

constexpr uint32_t kMediaPlain = ClassTypeRecord::Flag_Present;

}  // namespace

// SoundTransform is final and derives directly from Object.
const ClassTypeRecord kSoundTransformType = {kMediaPlain | ClassTypeRecord::Flag_Final, uint16_t(sizeof(SoundTransformInstance)), 0, 0,
                                             uint16_t(std::size(kSoundTransformMethods)), 0, "SoundTransform", "flash.media",
                                             &kObjectType, kNoInterfaces};
const ClassInfoRecord kSoundTransformClassInfo = {&kSoundTransformType, &SoundMediaFactory<SoundTransformInstance, kSoundTransformClassInfo>,
                                                  nullptr, nullptr, kSoundTransformMethods, nullptr};
// SoundLoaderContext is left non-final, so scripts may subclass it; TakeRequest's dynamic_cast
// still accepts subclasses.
const ClassTypeRecord kSoundLoaderContextType = {kMediaPlain, uint16_t(sizeof(SoundLoaderContextInstance)), 0, 0,
                                                 uint16_t(std::size(kSoundLoaderContextMethods)), 0, "SoundLoaderContext",
                                                 "flash.media", &kObjectType, kNoInterfaces};
const ClassInfoRecord kSoundLoaderContextClassInfo = {&kSoundLoaderContextType,
                                                      &SoundMediaFactory<SoundLoaderContextInstance, kSoundLoaderContextClassInfo>, nullptr,
                                                      nullptr, kSoundLoaderContextMethods, nullptr};
// ID3Info is dynamic, so scripts can set properties beyond the seven tags.
const ClassTypeRecord kID3InfoType = {kMediaPlain | ClassTypeRecord::Flag_Final | ClassTypeRecord::Flag_Dynamic, uint16_t(sizeof(ID3InfoInstance)), 0, 0,
                                      uint16_t(std::size(kID3InfoMethods)), 0, "ID3Info", "flash.media", &kObjectType, kNoInterfaces};
const ClassInfoRecord kID3InfoClassInfo = {&kID3InfoType, &SoundMediaFactory<ID3InfoInstance, kID3InfoClassInfo>, nullptr, nullptr,
                                           kID3InfoMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
