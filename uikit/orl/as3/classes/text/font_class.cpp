// flash.text.Font: a movie font seen from script. A script class bound to an exported font (haxe's
// @:font, Flash's embedded font classes) takes that font when it is made; registerFont makes such
// a font known to every text of the movie; enumerateFonts lists the movie's fonts and those.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/render/text/font.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Answers null when the machine is no MovieVM or has no movie root, so every caller checks before
// using the movie.
MovieImpl* MovieOf(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  return root ? root->GetMovieImpl() : nullptr;
}

// The font resource exported under the class's qualified name, with a reference; null when the
// class is no script class or its resource is no font.
FontResource* FindClassFont(VM& vm, const Traits* traits) {
  Resource* resource = FindClassResource(vm, traits);
  // A font resource is handed on with the reference FindClassResource returned; any other resource
  // has its reference dropped here.
  if (resource && resource->GetResourceTypeCode() == ResourceType_Font) return static_cast<FontResource*>(resource);
  if (resource) resource->Release();
  return nullptr;
}

}  // namespace

class FontInstance : public ObjectInstance {
 public:
  using ObjectInstance::ObjectInstance;
  // Attaching null releases the held font, if there is one.
  ~FontInstance() override { Attach(nullptr); }
  // A script subclass takes the font exported under its class name.
  void AS3Constructor(unsigned, const Value*) override {
    // A font already attached is kept; the lookup runs only for an instance without a font.
    if (font_) return;
    FontResource* resource = FindClassFont(GetVM(), GetTraits());
    if (resource) {
      // The Font takes its own reference through Attach, so the resource's reference can be
      // dropped at once.
      Attach(resource->GetFont());
      resource->Release();
      return;
    }
    // Only script classes log a warning. A native Font made without an exported font simply stays
    // without one, and its getters answer null.
    if (!GetTraits()->IsAbcTraits()) return;
    MovieImpl* movie = MovieOf(GetVM());
    if (Log* log = movie ? movie->GetLog() : nullptr) {
      Log::LogMessageById(log, LogMessageId{LogMessageId::ScriptWarning}, "Attaching a font with class '%s' failed",
                          GetTraits()->GetQualifiedName().ToCStr());
    }
  }
  Font* GetFont() const { return font_; }
  // The new font gets its reference before the old one loses its own, so attaching the font
  // already held cannot free it in between.
  void Attach(Font* font) {
    if (font) font->AddRef();
    if (font_) font_->Release();
    font_ = font;
  }

 private:
  Font* font_ = nullptr;
};

namespace {

// Answers null when this is no Font instance; every thunk below then returns without touching
// result.
FontInstance* FontOfThis(VM& vm, const Value& thisValue) { return NativeThis<FontInstance>(vm, thisValue); }

void FontName(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  FontInstance* self = FontOfThis(vm, thisValue);
  if (!self) return;
  // The name is null both for an instance without a font and for a font without a name.
  const char* name = self->GetFont() ? self->GetFont()->GetName() : nullptr;
  if (name) {
    result.AssignString(vm.MakeString(name));
  } else {
    result.SetNull();
  }
}

void FontStyle(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  FontInstance* self = FontOfThis(vm, thisValue);
  if (!self) return;
  if (!self->GetFont()) {
    result.SetNull();
    return;
  }
  const uint32_t flags = self->GetFont()->GetFontFlags();
  // Both flags give "boldItalic", one of them gives "bold" or "italic", and neither gives
  // "regular".
  const bool bold = flags & Font::Flag_Bold, italic = flags & Font::Flag_Italic;
  result.AssignString(vm.MakeConstString(bold && italic ? "boldItalic" : bold ? "bold" : italic ? "italic" : "regular"));
}

void FontType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  FontInstance* self = FontOfThis(vm, thisValue);
  if (!self) return;
  if (!self->GetFont()) {
    result.SetNull();
    return;
  }
  // An instance without a font answers null; otherwise the device-font flag alone decides between
  // "device" and "embedded".
  result.AssignString(vm.MakeConstString((self->GetFont()->GetFontFlags() & Font::Flag_DeviceFont) ? "device" : "embedded"));
}

// Every character of the text has a glyph; the empty text has, when there is a font.
void HasGlyphs(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  FontInstance* self = FontOfThis(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  // Without a this, an argument or a successful string conversion, result is left untouched.
  if (!self || !argc || !argv[0].ToString(text)) return;
  Font* font = self->GetFont();
  bool all = font != nullptr;
  const char* cursor = text.ToCStr();
  const char* end = cursor + text.GetSize();
  // The loop stops at the first character without a glyph. A character beyond U+FFFF cannot be
  // asked of the font and counts as missing, so the text answers false.
  while (all && cursor < end) {
    const uint32_t c = UTF8::DecodeNextChar(&cursor, end);
    all = c <= 0xFFFF && font->GetGlyphIndex(uint16_t(c)) >= 0;
  }
  result.SetBool(all);
}

// The fonts of the movie and those scripts registered, each once, as new Font objects. Device
// fonts are not listed.
void EnumerateFonts(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* array = dynamic_cast<ArrayInstance*>(made.Get());
  // Without an array nothing is returned.
  if (!array) return;
  // The movie's own fonts (and those of the movies it imports from), then the registered ones,
  // each font once.
  struct Collector final : MovieResourceVisitor {
    void Visit(MovieDefImpl*, Resource* resource, uint32_t, const char*) override {
      if (!resource || resource->GetResourceTypeCode() != ResourceType_Font) return;
      Add(static_cast<FontResource*>(resource));
    }
    void Add(FontResource* font) {
      // Fonts are told apart by their Font, not by their resource, so two resources of one font
      // are listed once. The first one seen wins, and the movie's fonts are visited before the
      // registered ones.
      for (size_t i = 0; i < fonts.GetSize(); ++i) {
        if (fonts[i]->GetFont() == font->GetFont()) return;
      }
      fonts.PushBack(font);
    }
    ArrayBuf<FontResource*> fonts;
  } collector;
  MovieImpl* movie = MovieOf(vm);
  ArrayBuf<FontResource*> registered;
  // Without a movie or its definition neither source is read, and the array comes back empty.
  if (movie && movie->GetMovieDef()) {
    movie->GetMovieDef()->VisitResources(&collector, MovieDefImpl::Visit_Fonts | MovieDefImpl::Visit_Imports);
    movie->CollectRegisteredFonts(&registered);
  }
  for (size_t i = 0; i < registered.GetSize(); ++i) collector.Add(registered[i]);
  const ArrayBuf<FontResource*>& fonts = collector.fonts;
  ClassTraits* fontClass = vm.GetClassTraitsForType(kFontType);
  // Each entry is a new instance of the native Font class with the font attached. The loop stops
  // early if the class is missing or makes something other than a FontInstance.
  for (size_t i = 0; fontClass && i < fonts.GetSize(); ++i) {
    Value entry;
    fontClass->GetInstanceTraits()->MakeInstance(entry);
    auto* font = entry.IsObject() ? dynamic_cast<FontInstance*>(entry.GetObject()) : nullptr;
    if (!font) break;
    font->Attach(fonts[i]->GetFont());
    array->Append(entry);
  }
  // The array is returned even when it holds nothing.
  result = Value(made.Get());
}

// A class that is not Font or derived from it: ArgumentError 2136.
void RegisterFont(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  Object* object = argc && argv[0].IsObject() ? argv[0].GetObject() : nullptr;
  ClassTraits* fontClass = vm.GetClassTraitsForType(kFontType);
  const Traits* instances = nullptr;
  // Only a class object qualifies. Its instance traits are walked up the parent chain, at most
  // kMaxChainDepth steps, looking for Font's own instance traits.
  if (object && fontClass && object->GetTraits()->IsClassTraits()) {
    const Traits* traits = static_cast<ClassTraits*>(object->GetTraits())->GetInstanceTraits();
    for (unsigned depth = 0; traits && depth < Traits::kMaxChainDepth; traits = traits->GetParent(), ++depth) {
      // On a match the class's own instance traits are kept, not the matching ancestor's, because
      // the font is looked up under the class passed in. Font itself matches at depth 0.
      if (traits == fontClass->GetInstanceTraits()) instances = static_cast<ClassTraits*>(object->GetTraits())->GetInstanceTraits();
    }
  }
  if (!instances) {
    vm.ThrowArgumentError(VM::Error(vm, 2136));
    return;
  }
  // A qualifying class without an exported font, Font itself for one, registers nothing and raises
  // no error.
  FontResource* resource = FindClassFont(vm, instances);
  MovieImpl* movie = MovieOf(vm);
  if (resource && movie) movie->RegisterFont(movie->GetMovieDef(), resource);
  if (resource) resource->Release();
}

// Getters take no arguments. The entries below use PackMethod's second and third numbers as the
// least and most argument counts, so hasGlyphs takes exactly one.
constexpr uint32_t kFontGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
const ClassTypeRecord* const kFontStringResult[1] = {&kStringType};
// An argument type list puts the result type first, then one type per parameter. kFontNoDevice
// supplies false as the one default of enumerateFonts.
const ClassTypeRecord* const kFontBoolString[2] = {&kBooleanType, &kStringType};
const ClassTypeRecord* const kFontArrayBool[2] = {&kArrayType, &kBooleanType};
const DefaultValueRef kFontNoDevice[1] = {{DefaultValueRef::Kind_False, 0}};

const MethodThunkEntry kFontMethods[] = {
    {&FontName, kFontStringResult, "fontName", nullptr, kFontGet, nullptr},
    {&FontStyle, kFontStringResult, "fontStyle", nullptr, kFontGet, nullptr},
    {&FontType, kFontStringResult, "fontType", nullptr, kFontGet, nullptr},
    {&HasGlyphs, kFontBoolString, "hasGlyphs", nullptr, PackMethod(0, 1, 1), nullptr},
};
// These are the class-side (static) methods; kFontMethods above belong to each instance.
const MethodThunkEntry kFontClassMethods[] = {
    {&EnumerateFonts, kFontArrayBool, "enumerateFonts", nullptr, PackMethod(0, 0, 1, false, 1), kFontNoDevice},
    {&RegisterFont, kUntypedArgs, "registerFont", nullptr, PackMethod(0, 1, 1), nullptr},
};

GcPtr<ClassTraits>& FontFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<FontInstance>>(out, vm, kFontClassInfo, 0);
}

}  // namespace

// Only Flag_Present is set, without Flag_Final, so script classes can extend Font and take their
// exported font when constructed.
const ClassTypeRecord kFontType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(FontInstance)),
                                   uint16_t(std::size(kFontClassMethods)), 0, uint16_t(std::size(kFontMethods)), 0, "Font",
                                   "flash.text", &kObjectType, kNoInterfaces};
const ClassInfoRecord kFontClassInfo = {&kFontType, &FontFactory, kFontClassMethods, nullptr, kFontMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
