// The constraint and control-set-plug sections of both writers: which constraints are written
// under which option, and the walks of each layout.

#include "sdk/io/native/writer/znx_native_constraint_writer.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_control_set_plug.h"

namespace {

// Characters go under the "Character" option, every other kind under "Constraint".
bool ConstraintSectionsWanted(const ZnxNativeWriteContext& context, const ZnxConstraint* constraint) {
  return constraint->GetConstraintKind() == ZnxConstraint::eCharacter ? context.Option("Character", true)
                                                                       : context.Option("Constraint", true);
}

}  // namespace

// Only a scene has constraints written; any other document answers true without writing. The
// result is true even if a single write fails.
bool ZnxNativeWriterA::WriteConstraints(ZnxDocument* document) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) return true;
  ZnxNativeConstraintWriter writer(mContext);
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxConstraint>(); i < n; ++i) {
    ZnxConstraint* constraint = scene->GetSourceObject<ZnxConstraint>(i);
    // Each constraint is checked against its option before it is written, so a character and a
    // plain constraint can differ.
    if (constraint && ConstraintSectionsWanted(mContext, constraint)) writer.WriteConstraint(constraint, scene);
  }
  return true;
}

bool ZnxNativeWriterA::WriteControlSetPlugs(ZnxScene* scene) {
  // Plugs follow the Character option, which is on by default.
  if (!scene || !mContext.Option("Character", true)) return true;
  ZnxNativeConstraintWriter writer(mContext);
  for (int32_t i = 0; i < scene->GetControlSetPlugCount(); ++i) writer.WriteControlSetPlug(scene->GetControlSetPlug(i));
  return true;
}

bool ZnxNativeWriterB::WriteConstraints(ZnxDocument* document) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) return true;
  ZnxNativeConstraintWriter writer(*mCore);
  // The lambda answers false both for a constraint left out by its option and for a failed write.
  return WriteObjectsOfClass(document, ZnxConstraint::ClassId, [&](ZnxObject* object) {
    auto* constraint = static_cast<ZnxConstraint*>(object);
    return ConstraintSectionsWanted(*mCore, constraint) && writer.WriteConstraint(constraint, scene);
  });
}

// A null character writes nothing. The answer is always true.
bool ZnxNativeWriterB::WriteCharacterData(ZnxCharacter* character, ZnxDocument* document) {
  if (character) ZnxNativeConstraintWriter(*mCore).WriteCharacterData(character, document);
  return true;
}

bool ZnxNativeWriterB::WriteControlSetPlugs(ZnxScene* scene) {
  if (!scene || !mCore->Option("Character", true)) return true;
  ZnxNativeConstraintWriter writer(*mCore);
  // Cancellation is checked before each plug, so a cancel stops the loop between plugs. The result
  // is still true.
  for (int32_t i = 0; i < scene->GetControlSetPlugCount() && !mCore->mCancelled; ++i)
    writer.WriteControlSetPlug(scene->GetControlSetPlug(i));
  return true;
}
