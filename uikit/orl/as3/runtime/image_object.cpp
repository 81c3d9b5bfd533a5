/*
 * Shows an image resource as a vector shape: a rectangle the size of the image in twips, painted
 * with a clamped image fill. CreateRenderNode gets a shape node from the render context, and
 * BuildShape fills it. UpdateImage swaps the held resource and fills an existing node again
 * through the same BuildShape. CreateRenderImage turns a resource's image into a render image,
 * using the movie's image creator when the image is not one already. ImageOfResource and ShownRect
 * supply the image and its twip extent, so bounds and drawing use the same rectangle.
 */
#include "uikit/orl/as3/runtime/image_object.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/as3/runtime/bitmap_holders.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource.h"
#include "uikit/orl/script_part.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/paint_fill.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr LogMessageId kImageWarning{LogMessageId::Warning};

Render::Image* ImageOfResource(Resource* resource) {
  // Only a resource whose type code has ResourceType_Image in its high byte counts, so every image
  // subtype passes. The static cast below depends on this check.
  if (!resource || (resource->GetResourceTypeCode() & 0xFF00) != ResourceType_Image) return nullptr;
  return static_cast<ImageResource*>(resource)->GetImage();
}

// The rectangle, in twips from (0, 0), that `image` fills: its pixel rectangle through its own
// matrix.
RectF ShownRect(Render::Image* image) {
  const Render::Rect r = image->GetRect();
  Render::Matrix2x4 m;
  image->GetMatrix(&m);
  RectF mapped;
  m.EncloseTransform(&mapped, RectF{float(r.x1), float(r.y1), float(r.x2), float(r.y2)});
  // The rectangle is moved to the origin and scaled by 20 twips per pixel. For example, a 100x50
  // image under an identity matrix gives (0, 0, 2000, 1000).
  return RectF{0, 0, (mapped.x2 - mapped.x1) * 20, (mapped.y2 - mapped.y1) * 20};
}

}  // namespace

Render::Image* CreateRenderImage(Render::ImageBase* image, MovieImpl* movie, MemoryHeap* heap, Log* log, const char* noCreator,
                                 const char* failed) {
  if (!image) {
    if (failed) Log::LogMessageById(log, kImageWarning, "%s", failed);
    return nullptr;
  }
  // An image that is already a render image gets an extra reference here. That way the caller
  // releases whatever it receives, in every case.
  if (Render::Image* ready = image->GetAsImage()) {
    ready->AddRef();
    return ready;
  }
  // The creator comes from the movie's state bag with a reference, which is released right after
  // CreateImage.
  auto* creator = movie ? static_cast<Render::ImageCreator*>(movie->GetStateBag()->GetStateAddRef(State_ImageCreator)) : nullptr;
  if (!creator) {
    Log::LogMessageById(log, kImageWarning, "%s", noCreator);
    return nullptr;
  }
  Render::ImageCreateInfo info;
  info.Heap = heap;
  info.Use = 1;
  info.Kind = 3;
  Render::Image* made = creator->CreateImage(info, static_cast<Render::ImageSource*>(image));
  creator->Release();
  if (!made && failed) Log::LogMessageById(log, kImageWarning, "%s", failed);
  return made;
}

ImageObject::ImageObject(Resource* image, MovieRoot* root, DisplayObject* parent, const int32_t& id)
    : DisplayObject(root, parent, id), image_(image) {
  if (image_) image_->AddRef();
}

ImageObject::~ImageObject() {
  if (image_) image_->Release();
  // Passing null drops the counted reference to the own definition.
  SetOwnMovieDef(nullptr);
}

MovieDefImpl* ImageObject::GetResourceMovieDef() const {
  return ownMovieDef_ ? ownMovieDef_ : DisplayObject::GetResourceMovieDef();
}

void ImageObject::GetBounds(RectF* out, const Render::Matrix2x4& m) const {
  Render::Image* image = ImageOfResource(image_);
  if (!image) {
    *out = RectF{0, 0, 0, 0};
    return;
  }
  m.EncloseTransform(out, ShownRect(image));
}

void ImageObject::GetRectBounds(RectF* out, const Render::Matrix2x4& m) const { GetBounds(out, m); }

void ImageObject::SetOwnMovieDef(MovieDefImpl* movieDef) {
  // AddRef comes before Release so that setting the definition already held cannot free it in
  // between.
  if (movieDef) movieDef->AddRef();
  if (ownMovieDef_) ownMovieDef_->Release();
  ownMovieDef_ = movieDef;
}

bool ImageObject::BuildShape(Render::TreeNode* node) {
  auto* shape = new DrawingShape;
  if (!shape) return false;
  Render::PathWriteState position;
  if (!image_) {
    // Nothing to show: a path that fills nothing still gives the node its place.
    shape->WritePathHeader(&position, 1, 0, 0, 0, 0, 0);
    shape->WriteLine(&position, 1, 1);
  } else {
    MovieImpl* movie = GetMovieImpl();
    Render::Image* image = CreateRenderImage(ImageOfResource(image_), movie, movie ? movie->GetHeap() : nullptr, GetLog(),
                                             "Image is not created: can't find ImageCreator.", "Image is not created.");
    if (!image) {
      shape->Release();
      return false;
    }
    auto* fill = new Render::PaintFill;
    if (!fill) {
      image->Release();
      shape->Release();
      return false;
    }
    fill->SetImage(image);
    fill->FillMatrix.SetIdentity();
    // A scale of 1/20 maps the path's twips back to the image's pixels. For example, the 2000-twip
    // edge of a 100-pixel image lands on pixel 100.
    fill->FillMatrix.M[0][0] = fill->FillMatrix.M[1][1] = 0.05f;
    // Smoothing unless the script's Bitmap turned it off.
    ScriptPart* part = GetScriptPart();
    auto* bitmap = part ? dynamic_cast<BitmapDisplayHolder*>(part->GetAS3Object()) : nullptr;
    // When there is no BitmapDisplayHolder script object, as with an image character, smoothing
    // stays on.
    const bool smooth = !bitmap || bitmap->GetSmoothing();
    fill->FillMode = uint8_t(Render::PaintFill::Mode_Clamp | (smooth ? Render::PaintFill::Mode_Smooth : 0));
    Render::FillStyle style;
    style.SetFill(fill);
    // The style holds the fill from here on, so this reference can go.
    fill->Release();
    const uint32_t index = shape->AddFillStyle(style);
    // The size is read before the image reference is dropped, because only the size is needed
    // afterwards.
    const RectF shown = ShownRect(image);
    image->Release();
    const float w = shown.x2, h = shown.y2;
    // The path uses the style index just added and traces the rectangle back to (0, 0), which
    // closes it.
    shape->WritePathHeader(&position, 1, index, 0, 0, 0, 0);
    shape->WriteLine(&position, w, 0);
    shape->WriteLine(&position, w, h);
    shape->WriteLine(&position, 0, h);
    shape->WriteLine(&position, 0, 0);
  }
  shape->WriteEndOfPath();
  shape->WriteEndOfShape();
  auto* provider = new ShapeMeshProvider(shape);
  // From here on the provider is what keeps the shape alive.
  shape->Release();
  if (!provider) return false;
  const bool set = Render::TreeShape::SetShape(node, provider);
  provider->Release();
  return set;
}

Render::TreeNode* ImageObject::CreateRenderNode(Render::Context& context) {
  Render::TreeNode* node = context.CreateShapeNode();
  // A node that cannot be filled is released and null is returned. A null node from the context is
  // passed through unchanged.
  if (node && !BuildShape(node)) {
    node->Release();
    return nullptr;
  }
  return node;
}

Render::TreeNode* ImageObject::UpdateImage(Resource* image) {
  if (image) image->AddRef();
  if (image_) image_->Release();
  image_ = image;
  // The node keeps its place, placement, colour and visibility (and whatever masks or refers to
  // it): only what it shows is built again. An image that cannot be shown empties it.
  Render::TreeNode* node = PeekRenderNode();
  // A failed BuildShape leaves the node untouched, so the old picture would stay. Clearing the
  // shape makes the node show nothing instead.
  if (node && !BuildShape(node)) Render::TreeShape::SetShape(node, nullptr);
  return node;
}

float ImageObject::GetRenderNodeFloat() {
  Render::TreeNode* node = GetRenderNode();
  const auto* data = node ? static_cast<const Render::TreeNodeData*>(node->GetData()) : nullptr;
  // The data is cast to TreeShape only after its Type says it is a shape. Any other node reads as
  // 0.
  return data && data->Type == Render::TreeNodeData::Type_Shape ? static_cast<const Render::TreeShape*>(data)->Value : 0.0f;
}

void ImageObject::SetRenderNodeFloat(float value) {
  Render::TreeNode* node = GetRenderNode();
  const auto* data = node ? static_cast<const Render::TreeNodeData*>(node->GetData()) : nullptr;
  if (!data || data->Type != Render::TreeNodeData::Type_Shape) return;
  // The writable data is requested with Change_Value so that the change is flagged. If no writable
  // data comes back, the value is not set.
  if (auto* shape = static_cast<Render::TreeShape*>(node->GetWritableData(Render::Change_Value))) shape->Value = value;
}

}  // namespace Calyxa::Orl::AS3
