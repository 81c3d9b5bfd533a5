#pragma once
// Changes the form of geometry inside a loaded scene. Objects it makes are created through
// its manager; it keeps no state between calls and owns nothing.

#include <cstdint>

class ZnxGeometry;
class ZnxGeometryBase;
class ZnxManager;
class ZnxNode;
class ZnxNodeAttribute;
class ZnxNurbs;
class ZnxNurbsSurface;
class ZnxScene;

class ZnxGeometryConverter {
 public:
  explicit ZnxGeometryConverter(ZnxManager* manager) : mManager(manager) {}
  ZnxGeometryConverter(const ZnxGeometryConverter&) = delete;
  ZnxGeometryConverter& operator=(const ZnxGeometryConverter&) = delete;

  ZnxManager* GetManager() const { return mManager; }

  // When the node's geometry is a NURBS surface, a NURBS object made from it takes its place
  // on every node that used it (the surface is destroyed); false when there was nothing to
  // convert or the conversion failed.
  bool ReplaceNurbsSurfaceByNurbs(ZnxNode* node);
  // The scene passes' name for the same conversion.
  bool ConvertNurbsSurfaceToNurbs(ZnxNode* node) { return ReplaceNurbsSurfaceByNurbs(node); }

  // A new NURBS object named like the surface with U and V exchanged (unless the surface
  // flips its normals), the skin and target shapes following the transposed grid, and every
  // weight 1. Null for a null surface.
  ZnxNurbs* MakeNurbsFromNurbsSurface(ZnxNurbsSurface* surface);

  // Carries the blend-shape channel animation of the node's geometry over to the new one and
  // makes the new one the attribute of every node that used the old one, which is destroyed.
  bool ReplaceGeometryWithAnimation(ZnxNode* node, ZnxGeometry* geometry);
  void ReplaceNodeAttribute(ZnxNode* node, ZnxNodeAttribute* attribute);
  static void CopyShapeChannelAnimation(ZnxScene* scene, ZnxGeometry* source, ZnxGeometry* destination);

  // Makes the object a copy of the surface: orders, forms (other than periodic or closed
  // become open), points, knots, steps, flags, then deformers, layers and pivot.
  static void CopyNurbsSurfaceToNurbs(ZnxNurbs* nurbs, ZnxNurbsSurface* surface);
  // The first a·b points seen as a rows of b become b rows of a; nothing happens when the
  // geometry holds fewer points or a count is not positive.
  static void TransposeControlPoints(ZnxGeometryBase* geometry, int32_t a, int32_t b);

 private:
  ZnxManager* mManager;
};
