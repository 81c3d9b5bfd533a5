/*
 * Implements the side views of a binding-table entry, plus the implementation matcher and the
 * shading-object test and filter. A view holds only the entry pointer and the side, and
 * IsSourceSide picks whether the entry's source or destination text and type are read or written.
 * Labelling compares and sets the side's entry type against the virtual GetKindName. Derived views
 * label from their own constructors, so that their kind, not the base's, is written.
 */
#include "sdk/utils/znx_binding_entry_views.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/shading/znx_binding_table_entry.h"

namespace {

// Accepts only '0' to '9', whatever the locale and whatever the sign of char.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- views ------------------------------------------------------------------------------------

ZnxBindingEntryView::ZnxBindingEntryView(ZnxBindingTableEntry* entry, int32_t side, bool label)
    : mSide(side), mEntry(entry) {
  // Inside this constructor GetKindName still resolves to the base's "ZnxUnknownEntry", so this
  // path only ever writes the unknown kind.
  if (label && mEntry) SetKind();
}

bool ZnxBindingEntryView::IsSourceSide() const { return ZnxBindingTableEntry::IsSourceSide(mSide); }

bool ZnxBindingEntryView::IsKind() const {
  return mEntry && std::strcmp(mEntry->GetEntryType(ZnxBindingTableEntry::IsSourceSide(mSide)), GetKindName()) == 0;
}

bool ZnxBindingEntryView::SetKind() {
  if (!mEntry) return false;
  mEntry->SetEntryType(GetKindName(), ZnxBindingTableEntry::IsSourceSide(mSide));
  return true;
}

// A side that already carries the kind is left as it is.
void ZnxBindingEntryView::LabelIfNeeded(bool label) {
  if (label && !IsKind()) SetKind();
}

ZnxString ZnxBindingEntryView::GetText() const {
  if (!mEntry) return ZnxString();
  return ZnxString(IsSourceSide() ? mEntry->GetSource() : mEntry->GetDestination());
}

void ZnxBindingEntryView::SetText(const char* text) {
  if (!mEntry) return;
  if (IsSourceSide()) {
    mEntry->SetSource(text);
  } else {
    mEntry->SetDestination(text);
  }
}

// Each derived constructor runs the base's NoLabel constructor and labels afterwards, once virtual
// calls reach the derived GetKindName.
#define ZNX_SIDE_VIEW_CONSTRUCTOR(View)                                         \
  View::View(ZnxBindingTableEntry* entry, int32_t side, bool label)             \
      : ZnxBindingEntryView(entry, side, NoLabel{}) {                           \
    LabelIfNeeded(label);                                                       \
  }

ZNX_SIDE_VIEW_CONSTRUCTOR(ZnxOperatorSideView)
ZNX_SIDE_VIEW_CONSTRUCTOR(ZnxPropertySideView)
ZNX_SIDE_VIEW_CONSTRUCTOR(ZnxSemanticSideView)
ZNX_SIDE_VIEW_CONSTRUCTOR(ZnxBindingsSideView)
ZNX_SIDE_VIEW_CONSTRUCTOR(ZnxConstantSideView)

#undef ZNX_SIDE_VIEW_CONSTRUCTOR

ZnxString ZnxSemanticSideView::GetSemantic(bool withIndex) const {
  ZnxString text = GetText();
  if (withIndex) return text;
  // c ends at the last non-digit, or at -1 when every character is a digit. For "TEXCOORD1" c goes
  // from 8 to 7 and Left(8) gives "TEXCOORD"; "X1" stops at 0 and "123" at -1, so both are
  // returned whole.
  int32_t c = static_cast<int32_t>(text.GetLen()) - 1;
  while (c >= 0 && IsDigit(text.GetAt(c))) --c;
  if (c >= 1) return text.Left(static_cast<uint64_t>(c) + 1);
  return text;
}

int32_t ZnxSemanticSideView::GetSemanticIndex() const {
  ZnxString full = GetSemantic(true);
  ZnxString base = GetSemantic(false);
  // The base is always a prefix of the full text, so at is 0 and rest is the trailing digit run,
  // or empty when the whole text was kept, which strtol reads as 0.
  int32_t at = full.Find(base.CStr());
  ZnxString rest = at < 0 ? full : full.Left(static_cast<uint64_t>(at)) + full.Mid(static_cast<uint64_t>(at) + base.GetLen());
  // A long digit run from a file must not overflow: read it saturated.
  errno = 0;
  long value = std::strtol(rest.CStr(), nullptr, 10);
  // strtol gives LONG_MAX for the twenty nines of "UV99999999999999999999"; the clamp turns any
  // value beyond the int32 range into its nearest end.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// ---- implementation matcher ------------------------------------------------------------------

ZnxImplementationMatcher::ZnxImplementationMatcher(const char* renderApi, const char* renderApiVersion,
                                                   const char* shaderLanguage,
                                                   const char* shaderLanguageVersion)
    : mRenderApi(renderApi),
      mRenderApiVersion(renderApiVersion),
      mShaderLanguage(shaderLanguage),
      mShaderLanguageVersion(shaderLanguageVersion) {}

bool ZnxImplementationMatcher::Match(const ZnxObject* object) const {
  if (!object) return false;
  // The class check comes first, so a non-implementation fails even when every criterion is "*".
  if (!ZnxIsOfRegisteredClass(object, "ZnxImplementation")) return false;
  struct Criterion {
    const ZnxString& wanted;
    const char* property;
  };
  // Each criterion refers to a member string, and the criteria are checked in this order; the
  // first mismatch ends the match.
  const Criterion criteria[] = {
      {mShaderLanguage, "ShaderLanguage"},
      {mShaderLanguageVersion, "ShaderLanguageVersion"},
      {mRenderApi, "RenderAPI"},
      {mRenderApiVersion, "RenderAPIVersion"},
  };
  for (const Criterion& c : criteria) {
    // Only the exact text "*" is a wildcard; anything else must equal the property's string. For
    // example, ("OpenGL", "2.0", "GLSL", "*") matches an OpenGL 2.0 GLSL implementation whatever
    // its language version.
    if (c.wanted == "*") continue;
    if (c.wanted != object->FindProperty(c.property).Get<ZnxString>()) return false;
  }
  return true;
}

// ---- shading objects --------------------------------------------------------------------------

bool ZnxIsShadingObject(const ZnxObject* object) {
  if (!object) return false;
  for (const char* name : {"ZnxLight", "ZnxSurfaceMaterial", "ZnxTexture"}) {
    if (ZnxIsOfRegisteredClass(object, name)) return true;
  }
  return false;
}

void ZnxShadingObjectFilter(ZnxObjectFilterRef& filter) {
  ZnxObjectFilterRef result;
  for (const char* name : {"ZnxLight", "ZnxSurfaceMaterial", "ZnxTexture", "ZnxEnvironment"}) {
    // A name with no registered class yields an invalid id and is skipped, so the filter covers
    // only registered classes.
    ZnxClassId classId = ZnxRegisteredClass(nullptr, name);
    if (!classId.IsValid()) continue;
    ZnxObjectFilterRef one = ZnxObjectFilter::OfClass(classId);
    // The first filter is taken as it stands and each later one is or-ed onto the chain so far,
    // giving Or(Or(Or(light, material), texture), environment) when all four are registered.
    result = result ? ZnxObjectFilter::Or(result.Get(), one.Get()) : one;
  }
  // With none of the classes registered nothing is a shading object.
  filter = result ? result : ZnxObjectFilter::OfClass(ZnxClassId());
}
