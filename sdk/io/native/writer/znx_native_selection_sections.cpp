// The walks over poses, selection nodes, selection sets, collections and (6.x) documents of
// both writers; the sections themselves are the selection writer's.

#include "sdk/io/native/writer/znx_native_selection_writer.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Every source of the document of class T (exactly T when asked), in connection order,
// until the context is cancelled (7.x).
template <typename T, typename Visit>
void SelectionSectionsWalk(ZnxNativeWriteContext& context, ZnxDocument* document, bool exact, Visit visit) {
  // A null document writes nothing, and the calling walk still reports success.
  if (!document) return;
  // The count is read once before the loop, so objects added to the document during the walk are
  // not visited.
  for (int32_t i = 0, n = document->GetSourceObjectCount<T>(); i < n; ++i) {
    // Cancellation is only honoured in the 7.x layout, where it is checked before each object. A
    // cancel raised while one object is being written stops the walk before the next; the 6.x
    // layout always runs to the end.
    if (context.IsSevenLayout() && context.mCancelled) break;
    T* object = document->GetSourceObject<T>(i);
    // With exact set, an object whose class id is not T::ClassId is skipped, so an object of a
    // derived class that reports its own id is left out of this walk.
    if (object && (!exact || object->GetClassId() == T::ClassId)) visit(object);
  }
}

}  // namespace

// Poses come from the scene rather than the document, with no cancellation check. The result is
// true whatever each WriteSixPose call returns.
bool ZnxNativeWriterA::WritePoses(ZnxScene* scene) {
  if (!scene) return true;
  ZnxNativeSelectionWriter writer(mContext);
  for (int32_t i = 0; i < scene->GetPoseCount(); ++i) writer.WriteSixPose(scene->GetPose(i));
  return true;
}

bool ZnxNativeWriterA::WriteSelectionNodes(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(mContext);
  SelectionSectionsWalk<ZnxSelectionNode>(mContext, document, false,
                                          [&](ZnxSelectionNode* node) { writer.WriteSelectionNode(node); });
  return true;
}

bool ZnxNativeWriterA::WriteSelectionSets(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(mContext);
  SelectionSectionsWalk<ZnxSelectionSet>(mContext, document, false,
                                         [&](ZnxSelectionSet* set) { writer.WriteSelectionSet(set); });
  return true;
}

bool ZnxNativeWriterA::WriteCollections(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(mContext);
  // This is the only walk that passes exact, so only objects reporting ZnxCollection's own class
  // id are written, under the "Collection" type name.
  SelectionSectionsWalk<ZnxCollection>(mContext, document, true, [&](ZnxCollection* collection) {
    writer.WriteCollection(collection, "Collection");
  });
  return true;
}

// Sub-documents go through the collection section with "Document" as the type name. Only writer A
// has this walk.
bool ZnxNativeWriterA::WriteDocuments(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(mContext);
  SelectionSectionsWalk<ZnxDocument>(mContext, document, false,
                                     [&](ZnxDocument* sub) { writer.WriteCollection(sub, "Document"); });
  return true;
}

// Writer B hands its core to the walk and to the section writer as the write context. Its sections
// are otherwise the same as writer A's.
bool ZnxNativeWriterB::WriteSelectionNodes(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(*mCore);
  SelectionSectionsWalk<ZnxSelectionNode>(*mCore, document, false,
                                          [&](ZnxSelectionNode* node) { writer.WriteSelectionNode(node); });
  return true;
}

bool ZnxNativeWriterB::WriteSelectionSets(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(*mCore);
  SelectionSectionsWalk<ZnxSelectionSet>(*mCore, document, false,
                                         [&](ZnxSelectionSet* set) { writer.WriteSelectionSet(set); });
  return true;
}

bool ZnxNativeWriterB::WriteCollections(ZnxDocument* document) {
  ZnxNativeSelectionWriter writer(*mCore);
  SelectionSectionsWalk<ZnxCollection>(*mCore, document, true, [&](ZnxCollection* collection) {
    writer.WriteCollection(collection, "Collection");
  });
  return true;
}
