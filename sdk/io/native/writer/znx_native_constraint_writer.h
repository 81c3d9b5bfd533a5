#pragma once
// The "Constraint" and "ControlSetPlug" sections of both native layouts, with the character
// data a character constraint carries. The layout is the write context's.

#include <cstdint>

class ZnxCharacter;
class ZnxCharacterLink;
class ZnxConstraint;
class ZnxControlSetPlug;
class ZnxDocument;
class ZnxNativeWriteContext;

class ZnxNativeConstraintWriter {
 public:
  explicit ZnxNativeConstraintWriter(ZnxNativeWriteContext& context) : mContext(context) {}

  // One "Constraint" section; false when its header is refused.
  bool WriteConstraint(ZnxConstraint* constraint, ZnxDocument* document);
  // The character fields: lock flags, floor contacts, then the element groups.
  void WriteCharacterData(ZnxCharacter* character, ZnxDocument* document);
  // The "LINK" entries of one element group.
  void WriteCharacterGroup(ZnxCharacter* character, int32_t group, ZnxDocument* document);
  // "NAME" and the offsets of one element, when it is set and belongs to the document.
  void WriteCharacterLink(ZnxCharacter* character, int32_t element, ZnxDocument* document);
  void WriteCharacterRotationSpace(const ZnxCharacterLink& link);
  bool WriteControlSetPlug(ZnxControlSetPlug* plug);

 private:
  ZnxNativeWriteContext& mContext;
};
