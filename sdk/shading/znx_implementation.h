#pragma once
// How an object is drawn by one shading language and rendering interface: the language and
// API it targets, named constants, and the binding tables and operators (its sources) that
// map the object's properties to shader parameters.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxBindingOperator;
class ZnxBindingTable;

class ZnxImplementation : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxImplementation);

 public:
  void ConstructProperties(bool force) override;

  // "Constants", the compound that holds the named constants.
  ZnxProperty GetConstants() const;

  // Named after the target and a process-wide counter ("Diffuse 1", "Diffuse 2" ...); the
  // new table or operator becomes a source of this implementation.
  ZnxBindingTable* AddNewTable(const char* targetName, const char* targetType);
  ZnxBindingOperator* AddNewBindingOperator(const char* targetName, const char* functionName);

  int32_t GetTableCount() const;
  ZnxBindingTable* GetTable(int32_t index) const;
  // The first table (in connection order) whose "TargetName" / "TargetType" equals the text;
  // null compares as empty.
  ZnxBindingTable* GetTableByTargetName(const char* name) const;
  ZnxBindingTable* GetTableByTargetType(const char* type) const;
  // The table named by "RootBindingName".
  ZnxBindingTable* GetRootTable() const;

  int32_t GetBindingOperatorCount() const;
  ZnxBindingOperator* GetOperatorByTargetName(const char* name) const;

  const ZnxString& GetRenderName() const { return mRenderName; }
  void SetRenderName(const char* name) { mRenderName = name ? name : ""; }

  ZnxProperty ShaderLanguage;
  ZnxProperty ShaderLanguageVersion;
  ZnxProperty RenderAPI;
  ZnxProperty RenderAPIVersion;
  ZnxProperty RootBindingName;

 protected:
  ZnxImplementation(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  ZnxString mRenderName;
};
