/*
 * Keeps one input record per texture connected to this texture's root property, holding a blend
 * mode and an alpha, in the same order as those sources. ConnectNotify adds records when a texture
 * is connected and removes the matching one while it is being disconnected. SetInputCount can size
 * the records before any connection exists. The getters and setters address records by that shared
 * index, and IsEqual compares sources and blend modes in the same order.
 */
#include "sdk/shading/znx_layered_texture.h"

ZNX_OBJECT_IMPLEMENT(ZnxLayeredTexture)

namespace {

// The blend mode given to every record created here or in SetInputCount.
constexpr int32_t kNewInputBlendMode = 5;

}  // namespace

ZnxObject& ZnxLayeredTexture::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxLayeredTexture&>(source);
  ZnxTexture::Copy(source);
  // The records are copied whole, replacing any this texture held.
  mInputs = other.mInputs;
  return *this;
}

bool ZnxLayeredTexture::ConnectNotify(const ZnxConnectEvent& event) {
  // The base handles the event first, and its result is returned on every path below.
  const bool result = ZnxTexture::ConnectNotify(event);
  const ZnxProperty* sourceEnd = event.mSource;
  ZnxObject* texture = sourceEnd ? sourceEnd->GetOwner() : nullptr;
  // Only a connection from another texture's root property to this object's root property changes
  // the records; any other event returns straight away.
  if (!texture || texture == this || !(*sourceEnd == texture->GetRootProperty()) ||
      !ZnxObjectCast<ZnxTexture>(texture) || !event.mDestination ||
      !(*event.mDestination == GetRootProperty())) {
    return result;
  }
  if (event.mKind == ZnxConnectEvent::eConnected) {
    const int32_t count = GetSourceObjectCount<ZnxTexture>();
    // The count already includes the new texture. Example: with 2 records and a third texture
    // connected, count is 3 and one record {5, 1.0} is added. After SetInputCount(4), connecting
    // the first texture adds none.
    if (count <= 0) return result;
    while (mInputs.GetCount() < count) mInputs.Add(InputData{kNewInputBlendMode, 1.0});
  } else if (event.mKind == ZnxConnectEvent::eDisconnecting) {
    // The texture is still a source while it is being disconnected. The search runs from the last
    // source back, so a texture connected twice loses the later position's record. Removing a
    // record shifts the later ones down so they stay aligned with the sources.
    for (int32_t i = GetSourceObjectCount<ZnxTexture>() - 1; i >= 0; --i) {
      if (GetSourceObject<ZnxTexture>(i) != texture) continue;
      if (i < mInputs.GetCount()) mInputs.RemoveAt(i);
      break;
    }
  }
  return result;
}

void ZnxLayeredTexture::SetInputCount(int32_t count) {
  // A negative count empties the records, the same as 0.
  if (count < 0) count = 0;
  while (mInputs.GetCount() > count) mInputs.RemoveAt(mInputs.GetCount() - 1);
  while (mInputs.GetCount() < count) mInputs.Add(InputData{kNewInputBlendMode, 1.0});
}

bool ZnxLayeredTexture::SetTextureBlendMode(int32_t index, int32_t mode) {
  // A mode of 0 is accepted; only negative modes fail.
  if (index < 0 || index >= mInputs.GetCount() || mode < 0) return false;
  mInputs[index].mBlendMode = mode;
  return true;
}

bool ZnxLayeredTexture::GetTextureBlendMode(int32_t index, int32_t& mode) const {
  if (index < 0 || index >= mInputs.GetCount()) return false;
  mode = mInputs[index].mBlendMode;
  return true;
}

bool ZnxLayeredTexture::SetTextureAlpha(int32_t index, double alpha) {
  // Written as a negated range test so that a NaN alpha is rejected as well.
  if (index < 0 || index >= mInputs.GetCount() || !(alpha >= 0.0 && alpha <= 1.0)) return false;
  mInputs[index].mAlpha = alpha;
  return true;
}

bool ZnxLayeredTexture::GetTextureAlpha(int32_t index, double& alpha) const {
  if (index < 0 || index >= mInputs.GetCount()) return false;
  alpha = mInputs[index].mAlpha;
  return true;
}

bool ZnxLayeredTexture::IsEqual(const ZnxLayeredTexture& other) const {
  const int32_t count = GetSourceObjectCount<ZnxTexture>();
  // Different numbers of source textures are unequal before any record is read.
  if (count != other.GetSourceObjectCount<ZnxTexture>()) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (GetSourceObject<ZnxTexture>(i) != other.GetSourceObject<ZnxTexture>(i)) return false;
    int32_t mine = 0;
    int32_t theirs = 0;
    // A source without a record on either side makes the two unequal. Alphas are not compared, nor
    // are records beyond the source count.
    if (!GetTextureBlendMode(i, mine) || !other.GetTextureBlendMode(i, theirs)) return false;
    if (mine != theirs) return false;
  }
  return ZnxTexture::IsEqual(other);
}
