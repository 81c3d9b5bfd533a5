/*
 * Writes Constraint and ControlSetPlug sections and, for characters, their floor-contact and group
 * blocks of links. WriteConstraint writes the header, the type, the object's properties, the
 * character data and, in the 6.x layout only, the offsets of a parent constraint's first source.
 * WriteCharacterData writes each floor contact and each group in table order, every block even
 * when empty. WriteCharacterGroup and WriteCharacterLink skip links that are unset or that belong
 * to another document. In the 6.x layout, elements from the leaf version on are left out. Link
 * offsets come from the driving property when there is one, so the character itself is never
 * changed.
 */
#include "sdk/io/native/writer/znx_native_constraint_writer.h"

#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_link.h"
#include "sdk/shading/znx_character_nodes.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

constexpr int32_t kConstraintWriterDouble3 = 14;  // the three-double data type
// Elements from this version on are newer than the 6.x layout.
constexpr int32_t kConstraintWriterLeafVersion = 2016500;

// The groups in the order the files list them, with their field names.
struct ConstraintWriterGroup {
  // The character group id passed to the group functions.
  int32_t mGroup;
  // The block name written for the group.
  const char* mField;
};
const ConstraintWriterGroup kConstraintWriterGroups[] = {
    {eCharacterGroupBase, "BASE"},           {eCharacterGroupAuxiliary, "AUXILIARY"},
    {eCharacterGroupSpine, "SPINE"},         {eCharacterGroupNeck, "NECK"},
    {eCharacterGroupRoll, "ROLL"},           {eCharacterGroupSpecial, "SPECIAL"},
    {eCharacterGroupLeftHand, "LEFTHAND"},   {eCharacterGroupRightHand, "RIGHTHAND"},
    {eCharacterGroupLeftFoot, "LEFTFOOT"},   {eCharacterGroupRightFoot, "RIGHTFOOT"},
    {eCharacterGroupProps, "PROPS"}};
// Each number is used as a single character element, written straight into its block without a
// LINK wrapper.
const ConstraintWriterGroup kConstraintWriterFloorContacts[] = {
    {67, "REFERENCE"}, {68, "LEFT_FLOOR"}, {69, "RIGHT_FLOOR"}, {96, "LEFT_HANDFLOOR"}, {97, "RIGHT_HANDFLOOR"}};

// Writes count doubles as the values of one field.
void ConstraintWriterDoubles(ZnxFieldStream* s, const char* name, const double* values, int32_t count) {
  s->BeginField(name);
  for (int32_t i = 0; i < count; ++i) s->WriteDouble(values[i]);
  s->EndField();
}

// The link's set and belongs to the document: its node is in it, or it names a template.
bool ConstraintWriterLinkWritten(const ZnxCharacterLink& link, ZnxDocument* document) {
  // A template name keeps the link even when its node lies elsewhere. Otherwise the node must
  // exist and its scene must be the document.
  if (!link.mTemplateName.IsEmpty()) return true;
  return link.mNode && static_cast<ZnxDocument*>(link.mNode->GetScene()) == document;
}

// The offset written for a link: the driving property's value when there is one, else the
// stored offset. The character is not changed.
ZnxVector4 ConstraintWriterOffset(const ZnxVector4& stored, const ZnxProperty& property) {
  // The three components are read over a copy of the stored value, so w always comes from the
  // stored vector. For example, a stored (1,2,3,1) with no property gives (1,2,3,1).
  if (!property.IsValid()) return stored;
  double value[3] = {stored[0], stored[1], stored[2]};
  property.Get(value, kConstraintWriterDouble3);
  return ZnxVector4(value[0], value[1], value[2], stored[3]);
}

}  // namespace

// Answers false only for a null constraint or a refused header; otherwise true. Field order: Type,
// MultiLayer 0, an optional Version, the properties, character data, then 6.x parent offsets.
bool ZnxNativeConstraintWriter::WriteConstraint(ZnxConstraint* constraint, ZnxDocument* document) {
  const char* typeName = constraint ? constraint->GetTypeName() : nullptr;
  if (!constraint || !mContext.WriteObjectHeader(constraint, "Constraint", typeName ? typeName : "")) return false;
  ZnxFieldStream* s = mContext.mStream;
  const bool seven = mContext.IsSevenLayout();
  // Only the character kind is cast; any other kind leaves character null.
  auto* character = constraint->GetConstraintKind() == ZnxConstraint::eCharacter
                        ? ZnxObjectCast<ZnxCharacter>(constraint)
                        : nullptr;
  s->BeginBlock();
  s->WriteStringField("Type", typeName ? typeName : "");
  s->WriteIntField("MultiLayer", 0);
  // The 6.x layout never writes a character's version.
  if (seven && character && character->GetCharacterVersion() >= ZnxCharacter::kLegacyVersionLimit)
    s->WriteIntField("Version", character->GetCharacterVersion());
  mContext.WriteObjectWithProgress(constraint);
  if (character) WriteCharacterData(character, document);
  if (!seven && constraint->GetConstraintKind() == ZnxConstraint::eParent) {
    auto* parent = static_cast<ZnxConstraintParent*>(constraint);
    // Only the first source's offsets are written. A parent with no source gets neither Version
    // nor Offset.
    if (ZnxObject* source = parent->GetSourceCount() > 0 ? parent->GetSource(0) : nullptr) {
      const ZnxVector4 rotation = parent->GetRotationOffset(source);
      const ZnxVector4 translation = parent->GetTranslationOffset(source);
      const double offset[9] = {rotation[0], rotation[1], rotation[2], translation[0], translation[1],
                                translation[2], 0.0, 0.0, 0.0};
      // 101 is written only together with Offset, so the 7.x layout and sourceless parents have no
      // Version here.
      s->WriteIntField("Version", 101);
      ConstraintWriterDoubles(s, "Offset", offset, 9);
    }
  }
  s->EndBlock();
  s->EndField();
  return true;
}

void ZnxNativeConstraintWriter::WriteCharacterData(ZnxCharacter* character, ZnxDocument* document) {
  ZnxFieldStream* s = mContext.mStream;
  // The 7.x layout writes fixed values. In the 6.x layout a missing property counts as 0.
  if (mContext.IsSevenLayout()) {
    s->WriteIntField("CHARACTERIZE", 1);
    s->WriteIntField("LOCK_XFORM", 0);
    s->WriteIntField("LOCK_PICK", 0);
  } else {
    for (const char* name : {"Characterize", "LockXForm", "LockPick"}) {
      const ZnxProperty property = character->FindProperty(name);
      const bool value = property.IsValid() && property.Get<bool>();
      // "Characterize" starts with 'C'. Among the other two, index 4 is 'X' in "LockXForm" and 'P'
      // in "LockPick".
      s->WriteIntField(name[0] == 'C' ? "CHARACTERIZE" : name[4] == 'X' ? "LOCK_XFORM" : "LOCK_PICK", value ? 1 : 0);
    }
  }
  // Every floor-contact block is opened; an element without a written link leaves it empty.
  for (const ConstraintWriterGroup& contact : kConstraintWriterFloorContacts) {
    s->BeginField(contact.mField);
    s->BeginBlock();
    WriteCharacterLink(character, contact.mGroup, document);
    s->EndBlock();
    s->EndField();
  }
  for (const ConstraintWriterGroup& group : kConstraintWriterGroups) {
    s->BeginField(group.mField);
    s->BeginBlock();
    WriteCharacterGroup(character, group.mGroup, document);
    s->EndBlock();
    s->EndField();
  }
}

// Visits the group's positions in order and writes one LINK per kept element, named by the group
// table rather than by the node.
void ZnxNativeConstraintWriter::WriteCharacterGroup(ZnxCharacter* character, int32_t group, ZnxDocument* document) {
  ZnxFieldStream* s = mContext.mStream;
  const int32_t count = GetCharacterGroupCount(group);
  for (int32_t position = 0; position < count; ++position) {
    const int32_t element = GetCharacterGroupElementByIndex(group, position);
    const ZnxCharacterLink* link = character->GetLinkRecord(element);
    if (!link || !link->IsSet() || !ConstraintWriterLinkWritten(*link, document)) continue;
    // For example, the leaf roll element 201 is dropped here in the 6.x layout, leaving ROLL
    // empty.
    if (!mContext.IsSevenLayout() && GetCharacterGroupNodeVersion(group, position) >= kConstraintWriterLeafVersion)
      continue;
    const char* name = GetCharacterGroupNodeName(group, position);
    s->BeginField("LINK");
    s->WriteString(name ? name : "");
    s->BeginBlock();
    WriteCharacterLink(character, element, document);
    s->EndBlock();
    s->EndField();
  }
}

// NAME only for a templated link; the twelve offset fields are always written; the rotation space
// only when flagged.
void ZnxNativeConstraintWriter::WriteCharacterLink(ZnxCharacter* character, int32_t element, ZnxDocument* document) {
  const ZnxCharacterLink* link = character->GetLinkRecord(element);
  if (!link || !ConstraintWriterLinkWritten(*link, document)) return;
  ZnxFieldStream* s = mContext.mStream;
  if (!link->mTemplateName.IsEmpty()) s->WriteStringField("NAME", link->mTemplateName.CStr());
  // Translation, rotation, scaling and parent-rotation offsets, each resolved through its driving
  // property.
  const ZnxVector4 offsets[4] = {ConstraintWriterOffset(link->mOffsetT, link->mPropertyOffsetT),
                                 ConstraintWriterOffset(link->mOffsetR, link->mPropertyOffsetR),
                                 ConstraintWriterOffset(link->mOffsetS, link->mPropertyOffsetS),
                                 ConstraintWriterOffset(link->mParentROffset, link->mPropertyParentROffset)};
  static const char* const kNames[4][3] = {{"TOFFSETX", "TOFFSETY", "TOFFSETZ"},
                                           {"ROFFSETX", "ROFFSETY", "ROFFSETZ"},
                                           {"SOFFSETX", "SOFFSETY", "SOFFSETZ"},
                                           {"PARENTROFFSETX", "PARENTROFFSETY", "PARENTROFFSETZ"}};
  for (int32_t o = 0; o < 4; ++o)
    for (int32_t c = 0; c < 3; ++c) s->WriteDoubleField(kNames[o][c], offsets[o][c]);
  if (link->mHasRotSpace) WriteCharacterRotationSpace(*link);
}

// Writes the pre- and post-rotation, axis length, order, six limit-enable flags as 0 or 1, then
// the minimum and maximum limits.
void ZnxNativeConstraintWriter::WriteCharacterRotationSpace(const ZnxCharacterLink& link) {
  ZnxFieldStream* s = mContext.mStream;
  s->BeginField("ROTATIONSPACE");
  s->BeginBlock();
  ConstraintWriterDoubles(s, "PRE", link.mPreRotation.Data(), 3);
  ConstraintWriterDoubles(s, "POST", link.mPostRotation.Data(), 3);
  s->WriteDoubleField("AXISLEN", link.mAxisLength);
  s->WriteIntField("ORDER", link.mRotationOrder);
  const ZnxLimits& limits = link.mRLimits;
  s->WriteIntField("XMINENABLE", limits.GetMinXActive() ? 1 : 0);
  s->WriteIntField("YMINENABLE", limits.GetMinYActive() ? 1 : 0);
  s->WriteIntField("ZMINENABLE", limits.GetMinZActive() ? 1 : 0);
  s->WriteIntField("XMAXENABLE", limits.GetMaxXActive() ? 1 : 0);
  s->WriteIntField("YMAXENABLE", limits.GetMaxYActive() ? 1 : 0);
  s->WriteIntField("ZMAXENABLE", limits.GetMaxZActive() ? 1 : 0);
  const double minimum[3] = {limits.GetMin()[0], limits.GetMin()[1], limits.GetMin()[2]};
  const double maximum[3] = {limits.GetMax()[0], limits.GetMax()[1], limits.GetMax()[2]};
  ConstraintWriterDoubles(s, "MIN", minimum, 3);
  ConstraintWriterDoubles(s, "MAX", maximum, 3);
  s->EndBlock();
  s->EndField();
}

// Same header and opening fields as a constraint, without a version or character data. Answers
// false only for a null plug or a refused header.
bool ZnxNativeConstraintWriter::WriteControlSetPlug(ZnxControlSetPlug* plug) {
  const char* typeName = plug ? plug->GetTypeName() : nullptr;
  if (!plug || !mContext.WriteObjectHeader(plug, "ControlSetPlug", typeName ? typeName : "")) return false;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginBlock();
  s->WriteStringField("Type", typeName ? typeName : "");
  s->WriteIntField("MultiLayer", 0);
  mContext.WriteObjectWithProgress(plug);
  s->EndBlock();
  s->EndField();
  return true;
}
