#pragma once
// The user-level property handle. It adds object-level behaviour to the (page, id) pair:
// creation under an object, names that fall back to the owning object's name, owner
// notifications around reads, writes and connections, and connection queries by filter.

#include <cstdint>

#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_property_handle.h"
#include "sdk/object/znx_property_type_code.h"

class ZnxObject;
class ZnxObjectFilter;
class ZnxString;
class ZnxVector4;
class ZnxMatrix;
class ZnxDistance;
class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxAnimEvaluator;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxPropertyEvaluation;
class ZnxTime;

// Property flag bits.
struct ZnxPropertyFlags {
  enum : uint32_t {
    eNone = 0,
    eStatic = 0x1,
    eAnimatable = 0x2,
    eAnimated = 0x4,
    eImported = 0x8,
    eUserDefined = 0x10,
    eHidden = 0x20,
    eNotSavable = 0x40,
    eLockedMember0 = 0x80,
    eLockedMember1 = 0x100,
    eLockedMember2 = 0x200,
    eLockedMember3 = 0x400,
    eLockedAll = 0x780,
    eMutedMember0 = 0x800,
    eMutedMember1 = 0x1000,
    eMutedMember2 = 0x2000,
    eMutedMember3 = 0x4000,
    eMutedAll = 0x7800,
    eUIDisabled = 0x8000,
    eUIGroup = 0x10000,
    eUIBoolGroup = 0x20000,
    eUIExpanded = 0x40000,
    eUITopGroup = 0x80000,
    eUIPanel = 0x100000,
    eUIDynamicScale = 0x200000,
    eUIHidden = 0x400000,
    eAllFlags = 0x7fffff,
  };
};

// Kinds of ZnxObject::PropertyNotify.
enum ZnxPropertyNotifyKind : int32_t {
  eZnxPropertySetRequest = 0,
  eZnxPropertySet = 1,
  eZnxPropertyGetRequest = 2,
};

// What the owners of both ends of a connection hear.
struct ZnxConnectEvent {
  enum Kind : int32_t {
    eConnectRequest = 0,
    eConnecting = 1,
    eConnected = 2,
    eDisconnectRequest = 3,
    eDisconnecting = 4,
    eDisconnected = 5,
  };
  enum Direction : int32_t { eAskedOfDestination = 0, eAskedOfSource = 1 };

  int32_t mKind;
  int32_t mDirection;
  const class ZnxProperty* mSource;
  const class ZnxProperty* mDestination;
};


// Property animation lives in the animation layer above, which fills this lookup when the first
// manager is made (ZnxManager::Create); without it a property has no evaluator and no curves.
// Each entry answers the ZnxProperty member of the same name.
struct ZnxPropertyAnimationLookup {
  ZnxAnimEvaluator* (*mGetEvaluator)(const ZnxProperty& property);
  ZnxPropertyEvaluation* (*mEvaluateValue)(const ZnxProperty& property, const ZnxTime& time, bool force);
  ZnxAnimCurveNode* (*mGetCurveNode)(ZnxProperty& property, bool create);
  ZnxAnimCurveNode* (*mGetCurveNodeForStack)(ZnxProperty& property, ZnxAnimStack* stack, bool create);
  ZnxAnimCurveNode* (*mGetCurveNodeInLayer)(ZnxProperty& property, ZnxAnimLayer* layer, bool create);
  bool (*mIsAnimated)(const ZnxProperty& property, ZnxAnimLayer* layer);
  ZnxAnimCurveNode* (*mCreateCurveNode)(ZnxProperty& property, ZnxAnimLayer* layer);
  ZnxAnimCurve* (*mGetCurveInLayer)(ZnxProperty& property, ZnxAnimLayer* layer, const char* propertyName,
                                    const char* channelName, bool create);
};
void ZnxSetPropertyAnimationLookup(const ZnxPropertyAnimationLookup* lookup);

class ZnxProperty : public ZnxPropertyHandle {
 public:
  ZnxProperty() = default;
  ZnxProperty(const ZnxPropertyHandle& handle) : ZnxPropertyHandle(handle) {}  // NOLINT

  // Creation. A null label leaves the label unset; an empty one sets it.
  static ZnxProperty Create(ZnxObject* object, const ZnxDataType& dataType, const char* name,
                            const char* label = nullptr, bool checkExisting = true,
                            bool* existed = nullptr);
  static ZnxProperty CreateUnder(const ZnxProperty& parent, const ZnxDataType& dataType,
                                 const char* name, const char* label = nullptr,
                                 bool checkExisting = true, bool* existed = nullptr);
  static ZnxProperty CreateFromTemplate(const ZnxProperty& parent, const ZnxProperty& templ,
                                        bool checkExisting = true);
  static ZnxProperty CreateFromTemplate(ZnxObject* object, const ZnxProperty& templ,
                                        bool checkExisting = true);

  // Disconnects every source and destination, then removes the property. A property that a
  // template page defines is refused: removing it would take it from the template and from
  // every other page that inherits it.
  bool Destroy();
  void DestroyWithChildren();
  bool DestroyChildren();

  bool IsValid() const { return ZnxPropertyHandle::IsValid(); }
  // Makes this handle name the other property: reads and writes through it reach the other's
  // owner from then on, while the property it named stays among its own owner's properties.
  // For a member that stands for another object's property (a producer camera node's
  // translation is its camera's position).
  void AssignHandle(const ZnxProperty& other) { ZnxPropertyHandle::operator=(other); }
  bool Equals(const ZnxProperty& other) const { return *this == other; }
  bool NotEquals(const ZnxProperty& other) const { return *this != other; }

  const char* GetName() const;
  void GetNameAsString(ZnxString& name) const;
  ZnxString GetHierarchicalName() const;
  ZnxString GetLabel(bool fallBackToName = false) const;
  void SetLabel(const char* label) { ZnxPropertyHandle::SetLabel(label); }
  ZnxObject* GetOwner() const { return ZnxPropertyHandle::GetOwner(); }
  ZnxDataType GetPropertyDataType() const { return GetDataType(); }

  bool SetFlag(uint32_t bits, bool state) { return ZnxPropertyHandle::SetFlag(bits, state); }
  uint32_t GetFlags() const { return ZnxPropertyHandle::GetFlags(); }
  bool HasFlag(uint32_t bits) const { return (GetFlags() & bits) != 0; }
  int32_t GetFlagOrigin(uint32_t bits) const {
    return ZnxPropertyHandle::GetFlagOrigin(bits, false);
  }
  bool IsFlagOverridden(uint32_t bits) const {
    return ZnxPropertyHandle::GetFlagOrigin(bits, true) == 0;
  }
  void SetFlagOrigin(uint32_t bits, int32_t mode) { ZnxPropertyHandle::SetFlagOrigin(bits, mode); }

  ZnxProperty GetChild() const { return ZnxPropertyHandle::GetChild(); }
  ZnxProperty GetParent() const { return ZnxPropertyHandle::GetParent(); }
  ZnxProperty GetNextSibling() const { return GetSibling(); }
  ZnxProperty Find(const char* name, bool caseSensitive = true) const {
    return ZnxPropertyHandle::Find(name, caseSensitive);
  }
  ZnxProperty FindHierarchical(const char* path, bool caseSensitive = true) const {
    return FindByPath(path, "|", caseSensitive);
  }

  // Values with owner notifications.
  bool Set(const void* buffer, int32_t typeCode, bool checkInherit = true);
  bool Get(void* buffer, int32_t typeCode) const;
  bool NotifySetRequest() const;
  bool NotifySetDone() const;
  bool NotifyGetRequest() const;
  bool CopyValue(const ZnxProperty& source);
  bool CompareValue(const ZnxProperty& other) const;

  // Typed values: a read that is refused or cannot convert gives the type's zero value (for a
  // matrix all sixteen elements 0); writes check inheritance. Enumerations read and write as
  // int32_t.
  template <typename T>
  T Get() const {
    T value = RefusedValue(static_cast<T*>(nullptr));
    Get(&value, ZnxPropertyTypeCode<T>::kCode);
    return value;
  }
  template <typename T>
  bool Set(const T& value) {
    return Set(&value, ZnxPropertyTypeCode<T>::kCode, true);
  }
  ZnxVector4 GetDouble4() const;
  ZnxMatrix GetMatrix() const;
  ZnxDistance GetDistance() const;
  ZnxString GetString() const;

  // Where the value lives: 0 in this property's page, 1 inherited.
  int32_t GetValueOrigin() const { return ZnxPropertyHandle::GetValueOrigin(false); }
  // False only when the value comes straight from the page that defines the property.
  bool IsValueOverridden() const { return ZnxPropertyHandle::GetValueOrigin(true) != 1; }
  // Mode 0 gives the page its own copy, mode 1 drops it when a template has one; answers
  // whether the value's source now matches the mode.
  bool SetValueOrigin(int32_t mode) { return ZnxPropertyHandle::SetValueOrigin(mode); }
  // True when the value is the class default, following inherited object pages.
  bool IsValueFromClassDefault() const;

  // Limits (for readers of the property: no write is clamped or refused because of them).
  bool SupportsLimits() const;
  bool SetMinLimit(double minimum);
  bool SetMaxLimit(double maximum);
  bool HasMinLimit() const { return HasLimit(0); }
  bool HasMaxLimit() const { return HasLimit(2); }
  // 0 when the limit is not set.
  double GetMinLimit() const;
  double GetMaxLimit() const;
  // True only when both limits were stored.
  bool SetLimits(double minimum, double maximum);

  // The evaluator's record of the value at the time (a buffer of the property's own type);
  // null without an owner.
  ZnxPropertyEvaluation* EvaluateValue(const ZnxTime& time, bool force = false) const;

  // Animation. The evaluator is the owner's scene's, else the manager's default one (null
  // without an owner).
  ZnxAnimEvaluator* GetEvaluator() const;
  // The curve node in the layer that applies: the owner itself when it is a layer, else the
  // first layer of the scene's current animation stack (its first stack when none is current).
  // Null without owner, scene or stack.
  ZnxAnimCurveNode* GetCurveNode(bool create = false);
  // A null stack means the scene's first stack.
  ZnxAnimCurveNode* GetCurveNodeForStack(ZnxAnimStack* stack, bool create = false);
  // With create, a missing node is made by the layer (Animatable properties of objects in a
  // scene only).
  ZnxAnimCurveNode* GetCurveNodeInLayer(ZnxAnimLayer* layer, bool create = false);
  // The node in the layer (null: the layer GetCurveNode uses, without creating) reports
  // itself animated.
  bool IsAnimated(ZnxAnimLayer* layer = nullptr) const;
  ZnxAnimCurveNode* CreateCurveNode(ZnxAnimLayer* layer);
  // The first curve of a channel of the property's curve node in the layer, the node found
  // by the property name among the curve node and its children; a null or empty channel name
  // is the first channel. With create, a missing curve node and curve are made.
  ZnxAnimCurve* GetCurveInLayer(ZnxAnimLayer* layer, const char* propertyName,
                                const char* channelName = nullptr, bool create = false);
  // The curve of the property's own channel in the layer.
  ZnxAnimCurve* GetCurve(ZnxAnimLayer* layer, bool create = false);

  // User slots on the shared definition: every page that inherits the property sees them.
  void SetUserPointer(void* pointer) { SetUserData(pointer); }
  void* GetUserPointer() const { return GetUserData(); }

  // Objects connected through their root properties.
  bool ConnectSource(ZnxObject* object, uint32_t connectionType = 0);
  bool IsConnectedSource(ZnxObject* object) const;
  bool DisconnectSource(ZnxObject* object);
  bool DisconnectAllSources();
  bool DisconnectAllSourcesMatching(ZnxObjectFilter* filter);
  int32_t CountSources() const;
  int32_t CountSourcesMatching(ZnxObjectFilter* filter) const;
  ZnxObject* GetSource(int32_t index) const;
  ZnxObject* GetSourceMatching(ZnxObjectFilter* filter, int32_t index) const;
  ZnxObject* FindSourceByName(const char* name, int32_t startIndex = 0) const;
  ZnxObject* FindSourceByNameMatching(ZnxObjectFilter* filter, const char* name,
                                      int32_t startIndex = 0) const;
  bool ConnectDestination(ZnxObject* object, uint32_t connectionType = 0);
  bool IsConnectedDestination(ZnxObject* object) const;
  bool DisconnectDestination(ZnxObject* object);
  bool DisconnectAllDestinations();
  bool DisconnectAllDestinationsMatching(ZnxObjectFilter* filter);
  int32_t CountDestinations() const;
  int32_t CountDestinationsMatching(ZnxObjectFilter* filter) const;
  ZnxObject* GetDestination(int32_t index) const;
  ZnxObject* GetDestinationMatching(ZnxObjectFilter* filter, int32_t index) const;
  ZnxObject* FindDestinationByName(const char* name, int32_t startIndex = 0) const;
  ZnxObject* FindDestinationByNameMatching(ZnxObjectFilter* filter, const char* name,
                                           int32_t startIndex = 0) const;

  // Properties that are not root properties.
  bool ConnectSourceProperty(const ZnxProperty& property);
  bool IsConnectedSourceProperty(const ZnxProperty& property) const;
  bool DisconnectSourceProperty(const ZnxProperty& property);
  int32_t CountSourceProperties() const;
  ZnxProperty GetSourceProperty(int32_t index) const;
  ZnxProperty FindSourcePropertyByName(const char* name, int32_t startIndex = 0) const;
  bool ConnectDestinationProperty(const ZnxProperty& property);
  bool IsConnectedDestinationProperty(const ZnxProperty& property) const;
  bool DisconnectDestinationProperty(const ZnxProperty& property);
  int32_t CountDestinationProperties() const;
  ZnxProperty GetDestinationProperty(int32_t index) const;
  ZnxProperty FindDestinationPropertyByName(const char* name, int32_t startIndex = 0) const;
  bool ClearConnectCache() { return ZnxPropertyHandle::ClearConnectCache(); }

  // Every connection, root properties included; a null filter sees everything.
  bool DisconnectAllSourceProperties();
  bool DisconnectAllDestinationProperties();
  int32_t GetSourcePropertyCount(ZnxObjectFilter* filter = nullptr) const;
  int32_t GetDestinationPropertyCount(ZnxObjectFilter* filter = nullptr) const;
  ZnxProperty GetSourceProperty(ZnxObjectFilter* filter, int32_t index) const;
  ZnxProperty GetDestinationProperty(ZnxObjectFilter* filter, int32_t index) const;

 private:
  template <typename T>
  static T RefusedValue(T*) {
    return T{};
  }
  static ZnxMatrix RefusedValue(ZnxMatrix*);
  bool LimitSlot(int32_t slot, double value);
  double LimitAt(int32_t slot) const;

  static bool ConnectPair(const ZnxProperty& source, const ZnxProperty& destination,
                          uint32_t type, int32_t direction);
  static bool DisconnectPair(const ZnxProperty& source, const ZnxProperty& destination,
                             int32_t direction);
  bool DefinedAbove() const;
  ZnxProperty FindByName(bool sources, ZnxObjectFilter* filter, const char* name,
                         int32_t startIndex) const;
  bool DisconnectEach(bool sources, ZnxObjectFilter* filter);
};

// A property bound to one value type; classes declare their properties with it.
template <typename T>
class ZnxPropertyT : public ZnxProperty {
 public:
  ZnxPropertyT() = default;
  ZnxPropertyT(const ZnxPropertyHandle& handle) : ZnxProperty(handle) {}  // NOLINT
  using ZnxProperty::Get;
  using ZnxProperty::Set;
  T Get() const { return ZnxProperty::Get<T>(); }
  bool Set(const T& value) { return ZnxProperty::Set<T>(value); }
};
