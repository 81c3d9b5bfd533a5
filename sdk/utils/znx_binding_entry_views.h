#pragma once
// Typed views over one side of a binding-table entry. A view labels its side with its kind
// and reads or writes the side's text only while the side carries that kind, so that a
// reader of binding tables can look at an entry as a property, an operator, a semantic, a
// nested binding table or a constant. The kind names are stored in native files.
//
// Also here: the shading-implementation matcher and the test and filter that pick shading
// objects (lights, materials, textures, environments).

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object_filter.h"

class ZnxBindingTableEntry;
class ZnxObject;

class ZnxBindingEntryView {
 public:
  // Side: not zero (in its low byte) for the source, zero for the destination. With label
  // and an entry, the side is labelled "ZnxUnknownEntry".
  ZnxBindingEntryView(ZnxBindingTableEntry* entry, int32_t side, bool label);
  virtual ~ZnxBindingEntryView() = default;

  // Whether the side carries this view's kind; false without an entry.
  virtual bool IsKind() const;
  // Labels the side with this view's kind; false without an entry.
  virtual bool SetKind();
  virtual const char* GetKindName() const { return "ZnxUnknownEntry"; }

  ZnxBindingTableEntry* GetEntry() const { return mEntry; }
  bool IsSourceSide() const;

 protected:
  struct NoLabel {};
  ZnxBindingEntryView(ZnxBindingTableEntry* entry, int32_t side, NoLabel) : mSide(side), mEntry(entry) {}
  // What a derived view's constructor does: label the side unless it already has the kind.
  void LabelIfNeeded(bool label);
  // The side's text without a kind check; empty without an entry.
  ZnxString GetText() const;
  void SetText(const char* text);
  // The same, only while the side carries this view's kind.
  ZnxString GetTextOfKind() const { return IsKind() ? GetText() : ZnxString(); }
  void SetTextOfKind(const char* text) {
    if (IsKind()) SetText(text);
  }

  int32_t mSide;
  ZnxBindingTableEntry* mEntry;
};

class ZnxOperatorSideView : public ZnxBindingEntryView {
 public:
  ZnxOperatorSideView(ZnxBindingTableEntry* entry, int32_t side, bool label);
  const char* GetKindName() const override { return "ZnxOperatorEntry"; }
  ZnxString GetOperatorName() const { return GetTextOfKind(); }
  void SetOperatorName(const char* name) { SetTextOfKind(name); }
};

class ZnxPropertySideView : public ZnxBindingEntryView {
 public:
  ZnxPropertySideView(ZnxBindingTableEntry* entry, int32_t side, bool label);
  const char* GetKindName() const override { return "ZnxPropertyEntry"; }
  ZnxString GetProperty() const { return GetTextOfKind(); }
  void SetProperty(const char* name) { SetTextOfKind(name); }
};

class ZnxSemanticSideView : public ZnxBindingEntryView {
 public:
  ZnxSemanticSideView(ZnxBindingTableEntry* entry, int32_t side, bool label);
  const char* GetKindName() const override { return "ZnxSemanticEntry"; }
  // Semantics are read and written whatever the side's kind. Without the index, trailing
  // digits go (TEXCOORD1 gives TEXCOORD) unless only the first character is not a digit.
  ZnxString GetSemantic(bool withIndex = true) const;
  void SetSemantic(const char* semantic) { SetText(semantic); }
  // The number of the trailing digits, 0 when there are none; saturates at the int range.
  int32_t GetSemanticIndex() const;
};

class ZnxBindingsSideView : public ZnxBindingEntryView {
 public:
  ZnxBindingsSideView(ZnxBindingTableEntry* entry, int32_t side, bool label);
  const char* GetKindName() const override { return "ZnxBindingsEntry"; }
  ZnxString GetBindingTableName() const { return GetTextOfKind(); }
  void SetBindingTableName(const char* name) { SetTextOfKind(name); }
};

class ZnxConstantSideView : public ZnxBindingEntryView {
 public:
  ZnxConstantSideView(ZnxBindingTableEntry* entry, int32_t side, bool label);
  const char* GetKindName() const override { return "ZnxConstantEntry"; }
  ZnxString GetConstant() const { return GetTextOfKind(); }
  void SetConstant(const char* value) { SetTextOfKind(value); }
};

class ZnxObjectPredicate {
 public:
  virtual ~ZnxObjectPredicate() = default;
  virtual bool Match(const ZnxObject* object) const = 0;
  virtual bool NotMatch(const ZnxObject* object) const { return !Match(object); }
};

// Matches shading implementations by render API and shader language with their versions;
// "*" in a criterion matches anything.
class ZnxImplementationMatcher : public ZnxObjectPredicate {
 public:
  ZnxImplementationMatcher(const char* renderApi, const char* renderApiVersion, const char* shaderLanguage,
                           const char* shaderLanguageVersion);
  bool Match(const ZnxObject* object) const override;

 private:
  ZnxString mRenderApi;
  ZnxString mRenderApiVersion;
  ZnxString mShaderLanguage;
  ZnxString mShaderLanguageVersion;
};

// A light, surface material or texture (or a class derived from one).
bool ZnxIsShadingObject(const ZnxObject* object);
// Accepts lights, surface materials, textures and environments; the caller's handle then
// holds one reference.
void ZnxShadingObjectFilter(ZnxObjectFilterRef& filter);
