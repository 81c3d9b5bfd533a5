#pragma once
// A character: binds a skeleton of scene nodes to the 241 character nodes and carries the
// settings of a full-body solver as properties; it is a constraint of kind 7 and owns the
// control set of its rig. This system stores, copies, reads and writes characters; it does not
// solve them. Each character node i also has an object property named after the node with
// "Link" appended (user tag 1000 + i): connecting a node there binds it to character node i.
// Every node bound to a link carries a character-role record naming this character.

#include <cstdint>

#include "sdk/shading/znx_character_link.h"
#include "sdk/shading/znx_character_nodes.h"
#include "sdk/shading/znx_constraint.h"

class ZnxControlSet;

class ZnxCharacter : public ZnxConstraint {
  ZNX_OBJECT_DECLARE(ZnxCharacter);

 public:
  enum EInputType : int32_t {
    eInputCharacter = 1,
    eInputControlSetPlug = 2,
    eInputNone = 4,
  };
  // Versions below this one store the four legacy rolls in the legacy convention.
  static constexpr int32_t kLegacyVersionLimit = 460;
  static constexpr int32_t kCurrentVersion = 201650;
  // The class properties that follow the constraint's own three.
  static constexpr int32_t kSolverPropertyCount = 320;

  ~ZnxCharacter() override;

  ZnxObject& Copy(const ZnxObject& source) override;
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  ZnxStringList GetKindFlags() const override;
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  int32_t GetConstraintKind() const override { return eCharacter; }

  // Type 1 with a character or type 2 with a control-set plug; anything else changes nothing.
  void SetInput(int32_t inputType, ZnxObject* object);
  int32_t GetInputType() const;
  ZnxObject* GetInputObject() const;

  // Indexes are compared unsigned: out of range gives false (or null). Setting keeps the
  // slot's property handles; with updatePropertyLink the link property's sources become the
  // new node.
  bool SetLink(int32_t nodeIndex, const ZnxCharacterLink& link, bool updatePropertyLink = false);
  // False when the slot has neither a node nor a template name; the out record's property
  // handles are left as they were.
  bool GetLink(int32_t nodeIndex, ZnxCharacterLink* link) const;
  // The slot itself, which the native readers fill.
  ZnxCharacterLink* GetLinkRecord(int32_t nodeIndex);
  ZnxControlSet* GetControlSet() const { return mControlSet; }

  int32_t GetCharacterVersion() const { return mCharacterVersion; }
  void SetCharacterVersion(int32_t version) { mCharacterVersion = version; }
  bool IsLegacy() const { return mCharacterVersion < kLegacyVersionLimit; }
  // The legacy rolls ("LeftLegRoll", "RightLegRoll", "LeftForeArmRoll", "RightForeArmRoll")
  // and their curves in every layer of the scene are inverted (100 - v) when the character is
  // legacy; the version becomes current in any case.
  void ConvertFromLegacy();
  // Sets the version and inverts the legacy rolls, whatever the version.
  void ConvertToLegacy(int32_t version);

  // The version-5 file format's character parameters (243 entries) and the properties they
  // map to; absent names are null. GetParameter trusts the caller's index; FindParameter
  // leaves the outputs alone when no entry has the name.
  static int32_t GetParameterCount();
  static void GetParameter(int32_t index, const char*& parameterName, const char*& valueName,
                           const char*& modeName, int32_t& component);
  static bool FindParameter(const char* parameterName, const char*& valueName,
                            const char*& modeName, int32_t& component);

  // A node that goes clears the slot its role record names (links and the control set).
  void ForgetNode(int32_t role, int32_t index, int32_t subIndex);

  ZnxProperty SourceObject;
  ZnxProperty DestinationObject;
  ZnxProperty Actor;
  ZnxProperty Character;
  ZnxProperty ControlSet;
  // Every class property after the constraint's own, in creation order (the five above first).
  ZnxProperty SolverProperties[kSolverPropertyCount];

 protected:
  ZnxCharacter(ZnxManager* manager, const char* name) : ZnxConstraint(manager, name) {}

 private:
  // Replaces the link's node, moving the node's role record along.
  void MoveLinkNode(int32_t nodeIndex, ZnxNode* node);
  void InvertLegacyProperty(const char* name);

  int32_t mCharacterVersion = kCurrentVersion;
  ZnxCharacterLink mLinks[kZnxCharacterNodeCount];
  ZnxControlSet* mControlSet = nullptr;
  // While the character itself re-points a link property, its notifications change no link.
  bool mSyncingLinkProperty = false;
};
