/*
 * Turns the host's viewport into the part of the stage that is visible, measured in twips (20 per
 * pixel), according to the scale mode and alignment. It then builds the matrix that maps that
 * frame onto viewport pixels and pushes viewport, background and matrix to the render root.
 * SetViewport runs RecomputeView, which ends in BuildViewMatrix. It tells the script root when the
 * stage counts as resized, then calls PushView. The background colour and edge antialiasing are
 * written into the render root's data.
 */
#include "uikit/kernel/log.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

namespace {

// A float pair that differs, an unordered pair (NaN) included.
bool Differs(float a, float b) { return !(a == b); }

// Because it goes through Differs, a NaN coordinate always counts as a change.
bool SameRect(const RectF& a, const RectF& b) {
  return !Differs(a.x1, b.x1) && !Differs(a.y1, b.y1) && !Differs(a.x2, b.x2) && !Differs(a.y2, b.y2);
}

}  // namespace

// memcmp in SameWords would compare padding bytes, so the record must have none.
static_assert(sizeof(MovieViewport) == 13 * 4, "thirteen words without padding");

bool MovieViewport::SameWords(const MovieViewport& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }

void MovieImpl::SetViewport(const MovieViewport& viewport) {
  // An identical record returns early: no recompute, no resize event, no push.
  if (viewport_.SameWords(viewport)) return;
  const MovieViewport old = viewport_;
  flags_ |= Flag_ViewportSet;
  viewport_ = viewport;
  const RectF oldFrame = visibleFrame_;
  RecomputeView();
  // A change in the frame always counts; otherwise each mode checks the fields that move its
  // stage, and other modes only count frame changes.
  bool resized = !SameRect(oldFrame, visibleFrame_);
  if (!resized) {
    switch (scaleMode_) {
      case Scale_NoScale:
        resized = old.Left != viewport.Left || old.Top != viewport.Top || old.Width != viewport.Width ||
                  old.Height != viewport.Height || Differs(old.Scale, viewport.Scale) ||
                  Differs(old.AspectRatio, viewport.AspectRatio);
        break;
      case Scale_ShowAll:
      case Scale_NoBorder:
        // Left and Top are left out here, because these modes place by size and aspect only.
        resized = old.Width != viewport.Width || old.Height != viewport.Height ||
                  Differs(old.AspectRatio, viewport.AspectRatio);
        break;
      default:
        break;
    }
  }
  // Scripts hear of the resize before the render root gets the new view.
  if (resized && scriptRoot_) scriptRoot_->OnStageResized();
  PushView();
}

void MovieImpl::SetViewScaleMode(int32_t mode) {
  // The handler hears the new mode before it is stored; GetStateAddRef's reference is released
  // right after.
  if (auto* handler = static_cast<UserEventHandler*>(stateBag_.GetStateAddRef(State_UserEventHandler))) {
    handler->HandleEvent(this, UserEvent{mode != 0 ? UserEvent::Event_ScaleModeOn : UserEvent::Event_ScaleModeOff, 0, 0});
    handler->Release();
  }
  scaleMode_ = mode;
  // The copy differs from the stored record in its flags word, so the view is recomputed; storing
  // the copy gives the flags word back.
  const MovieViewport copy = viewport_;
  ++viewport_.Flags;
  SetViewport(copy);
}

void MovieImpl::SetViewAlignment(int32_t alignment) {
  alignment_ = alignment;
  // The same forced recompute as in SetViewScaleMode.
  const MovieViewport copy = viewport_;
  ++viewport_.Flags;
  SetViewport(copy);
}

RectF MovieImpl::GetVisibleFrameRect() const {
  // Twips to pixels: 0.05 is 1/20, so 2000 twips give 100.
  return RectF{visibleFrame_.x1 * 0.05f, visibleFrame_.y1 * 0.05f, visibleFrame_.x2 * 0.05f, visibleFrame_.y2 * 0.05f};
}

void MovieImpl::RecomputeView() {
  const RectF oldFrame = visibleFrame_;
  const float oldOffsetX = viewOffsetX_, oldOffsetY = viewOffsetY_;
  const float oldScaleX = pixelScaleX_, oldScaleY = pixelScaleY_, oldZoom = viewZoom_;
  // Without a definition, scales and zoom reset but visibleFrame_ is left as it was.
  if (!movieDef_) {
    pixelScaleX_ = pixelScaleY_ = 1;
    viewOffsetX_ = viewOffsetY_ = 0;
    viewZoom_ = 1;
  } else {
    const RectF& stage = movieDef_->GetDataDef()->GetFrameRect();
    const float F = stage.x2 - stage.x1;
    const float G = stage.y2 - stage.y1;
    const MovieViewport& v = viewport_;
    // The viewport size in twips, for example a width of 640 giving 12800.
    float H = float(v.Left + v.Width) * 20 - float(v.Left) * 20;
    float I = float(v.Top + v.Height) * 20 - float(v.Top) * 20;
    RectF& r = visibleFrame_;
    if (scaleMode_ == Scale_NoScale) {
      I = I * v.Scale;
      H = H * v.AspectRatio * v.Scale;
      // Centred origin, truncated toward zero to whole pixels: F 11010 and H 10000 give 25.25
      // pixels, truncated to 25, which is 500 twips.
      const float ax = (F / 2 - H / 2) * 0.05f;
      const float ay = G / 2 - I / 2;
      const float xSnapped = std::trunc(ax) * 20;
      const float ySnapped = std::trunc(ay * 0.05f) * 20;
      // 0 centres both axes; 1 and 2 pin the top or bottom; 3 and 4 pin left or right; 5 to 8 are
      // the corners; any other value keeps the previous x1 and y1.
      switch (alignment_) {
        case 0: r.x1 = xSnapped, r.y1 = ySnapped; break;
        case 1: r.x1 = xSnapped, r.y1 = 0; break;
        case 2: r.x1 = xSnapped, r.y1 = G - I; break;
        case 3: r.x1 = 0, r.y1 = ySnapped; break;
        case 4: r.x1 = F - H, r.y1 = ySnapped; break;
        case 5: r.x1 = 0, r.y1 = 0; break;
        case 6: r.x1 = F - H, r.y1 = 0; break;
        case 7: r.x1 = 0, r.y1 = G - I; break;
        case 8: r.x1 = F - H, r.y1 = G - I; break;
        default: break;
      }
      r.x2 = r.x1 + H;
      r.y2 = r.y1 + I;
      viewOffsetX_ = r.x1 * 0.05f;
      viewOffsetY_ = r.y1 * 0.05f;
      pixelScaleY_ = v.Scale;
      pixelScaleX_ = v.Scale * v.AspectRatio;
    } else if (scaleMode_ == Scale_ShowAll || scaleMode_ == Scale_NoBorder) {
      const float g = H * v.AspectRatio;
      // Example: stage 11000×8000, viewport 12800×8000, aspect 1: I/G = 1 and g/F ≈ 1.16. ShowAll
      // then shows the full height, 12800 twips wide from x1 = -900.
      const bool fullWidth = (scaleMode_ == Scale_ShowAll && I / G > g / F) || (scaleMode_ == Scale_NoBorder && I / G < g / F);
      if (fullWidth) {
        const float visibleHeight = F * I / g;
        r.x1 = 0, r.x2 = F;
        r.y1 = G / 2 - visibleHeight / 2;
        r.y2 = r.y1 + visibleHeight;
        viewOffsetX_ = 0, viewOffsetY_ = r.y1 * 0.05f;
        // A zero viewport width gives scale 0 instead of a division by zero.
        pixelScaleX_ = H != 0 ? F / H : 0;
        pixelScaleY_ = pixelScaleX_ / v.AspectRatio;
      } else {
        const float visibleWidth = g * G / I;
        r.y1 = 0, r.y2 = G;
        r.x1 = F / 2 - visibleWidth / 2;
        r.x2 = r.x1 + visibleWidth;
        viewOffsetX_ = r.x1 * 0.05f, viewOffsetY_ = 0;
        pixelScaleY_ = I != 0 ? G / I : 0;
        pixelScaleX_ = pixelScaleY_ * v.AspectRatio;
      }
    } else if (scaleMode_ == Scale_ExactFit) {
      r = RectF{0, 0, F, G};
      viewOffsetX_ = viewOffsetY_ = 0;
      pixelScaleX_ = H != 0 ? F / H : 0;
      pixelScaleY_ = I != 0 ? G / I : 0;
    }
    // The zoom is the larger inverse pixel scale; a zero scale yields 0.005 instead.
    const float zoomY = pixelScaleY_ != 0 ? 1 / pixelScaleY_ : 0.005f;
    const float zoomX = pixelScaleX_ != 0 ? 1 / pixelScaleX_ : 0.005f;
    viewZoom_ = zoomY > zoomX ? zoomY : zoomX;
  }
  BuildViewMatrix();
  const bool changed = !SameRect(oldFrame, visibleFrame_) || Differs(oldOffsetX, viewOffsetX_) ||
                       Differs(oldOffsetY, viewOffsetY_) || Differs(oldScaleX, pixelScaleX_) ||
                       Differs(oldScaleY, pixelScaleY_) || Differs(oldZoom, viewZoom_);
  const RectF& r = visibleFrame_;
  // Perspective is refreshed only on a change, and not when the frame has zero width and zero
  // height.
  if (changed && (r.x1 != r.x2 || r.y1 != r.y2)) {
    for (size_t i = 0; i < levels_.GetSize(); ++i) levels_[i].Root->UpdatePerspective();
  }
}

void MovieImpl::BuildViewMatrix() {
  const RectF& r = visibleFrame_;
  // Pixels per twip: 640 over 12800 is 0.05, and the translation moves x1 (say -900) to pixel 0,
  // shifting by 45.
  const float sx = float(viewport_.Width) / (r.x2 - r.x1);
  const float sy = float(viewport_.Height) / (r.y2 - r.y1);
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = sx;
  m.M[0][3] = -r.x1 * sx;
  m.M[1][1] = sy;
  m.M[1][3] = -r.y1 * sy;
  // An empty or non-finite visible frame would hand the renderer an infinite or undefined
  // matrix: the previous one stays.
  for (const auto& row : m.M) {
    for (float value : row) {
      if (!std::isfinite(value)) {
        if (Log* log = GetLog()) {
          Log::LogMessageById(log, LogMessageId{LogMessageId::Warning},
                              "MovieImpl: viewport %dx%d gives an empty visible frame; view matrix kept",
                              int(viewport_.Width), int(viewport_.Height));
        }
        return;
      }
    }
  }
  viewMatrix_ = m;
}

// Rebuilds the matrix and sets only it, leaving the render viewport as it was.
void MovieImpl::ResetViewMatrix() {
  BuildViewMatrix();
  if (renderRoot_) renderRoot_->SetMatrix2D(viewMatrix_);
}

// The background is set again here so that a colour stored before a render root existed reaches
// it.
void MovieImpl::PushView() {
  if (!renderRoot_) return;
  Render::TreeRoot::SetViewport(renderRoot_, viewport_);
  SetBackgroundColor(backgroundColor_);
  renderRoot_->SetMatrix2D(viewMatrix_);
}

void MovieImpl::InstallMovieViewport() {
  // Scale and AspectRatio keep their defaults of 1.
  const int32_t w = int32_t(movieDef_->GetWidth());
  const int32_t h = int32_t(movieDef_->GetHeight());
  MovieViewport v;
  v.BufferWidth = w, v.BufferHeight = h;
  v.Width = w, v.Height = h;
  SetViewport(v);
}

void MovieImpl::SetBackgroundColor(uint32_t color) {
  backgroundColor_ = color;
  auto* data = renderRoot_ ? static_cast<Render::TreeNodeData*>(renderRoot_->GetData()) : nullptr;
  if (!data || data->Type != Render::TreeNodeData::Type_Root) return;
  // An unchanged colour asks for no writable data.
  if (static_cast<Render::TreeRoot*>(data)->BackgroundColor == color) return;
  if (auto* w = static_cast<Render::TreeRoot*>(renderRoot_->GetWritableData(Render::Change_Viewport))) {
    w->BackgroundColor = color;
  }
}

void MovieImpl::SetBackgroundAlpha(float alpha) {
  // Outside 0..1 (and NaN) the byte would be undefined: clamp.
  if (!(alpha > 0)) alpha = 0;
  if (alpha > 1) alpha = 1;
  // Example: alpha 0.5 gives 127.5, cut to 127, which goes into the top byte while the low 24
  // colour bits stay.
  const uint32_t byte = uint32_t(alpha * 255.0f) & 0xFF;
  SetBackgroundColor((backgroundColor_ & 0x00FFFFFF) | (byte << 24));
}

void MovieImpl::SetEdgeAAMode(uint32_t mode) {
  if (renderRoot_) renderRoot_->SetEdgeAAMode(mode);
}

uint32_t MovieImpl::GetEdgeAAMode() const {
  auto* data = renderRoot_ ? static_cast<const Render::TreeNodeData*>(renderRoot_->GetData()) : nullptr;
  return data ? data->GetEdgeAAMode() : 0;
}

}  // namespace Calyxa::Orl
