/*
 * Checks that an ImageResource switched to a proxy target shows a ProxyImage and lets go of its
 * plain image. It also checks that reference counts on the targets stay balanced through repeated
 * and changing targets, and that a proxy held elsewhere follows each swap and answers with empty
 * values once the target is null.
 */
#include "uikit/kernel/test_support.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/image/proxy_image.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

// A minimal image with a fixed size. Its TextureLost records keep + 1, so a forwarded call is
// visible even when keep is 0.
class SizedImage : public Render::Image {
 public:
  SizedImage(uint32_t w, uint32_t h) : size_{w, h} {}
  Render::ImageFormat GetFormat() const override { return Render::ImageFormat(1); }
  Render::ImageSize GetSize() const override { return size_; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return 3; }
  void TextureLost(uint32_t keep) override { lost = keep + 1; }
  uint32_t lost = 0;

 private:
  Render::ImageSize size_;
};

class ProxyImageTest : public Testing::KitTest {};

TEST_F(ProxyImageTest, AResourceFollowsItsProxyTarget) {
  auto* first = new SizedImage(4, 2);
  auto* second = new SizedImage(8, 6);
  auto* resource = new ImageResource(first, 1);
  EXPECT_EQ(resource->GetImage(), first);
  // Two references: the test's own and the resource's.
  EXPECT_EQ(first->GetRefCount(), 2);

  resource->SetProxyTarget(second);
  ProxyImage* proxy = resource->GetProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(resource->GetImage(), proxy) << "the resource shows the proxy from now on";
  EXPECT_EQ(first->GetRefCount(), 1) << "the plain image it showed is let go";
  resource->SetProxyTarget(second);
  EXPECT_EQ(second->GetRefCount(), 2) << "setting the same image twice keeps one reference";

  // Whoever holds the proxy sees the new image after a swap, through every operation.
  proxy->AddRef();
  EXPECT_EQ(proxy->GetSize(), (Render::ImageSize{8, 6}));
  resource->SetProxyTarget(first);
  EXPECT_EQ(second->GetRefCount(), 1);
  EXPECT_EQ(proxy->GetSize(), (Render::ImageSize{4, 2}));
  // SizedImage does not override GetRect, so the test expects the base Image's rect to span the
  // forwarded size.
  EXPECT_EQ(proxy->GetRect().x2, 4);
  EXPECT_EQ(proxy->GetUse(), 3u);
  proxy->TextureLost(1);
  // A keep of 1 arrives as lost = 2, showing the call went through the proxy.
  EXPECT_EQ(first->lost, 2u);
  resource->SetProxyTarget(nullptr);
  EXPECT_EQ(proxy->GetSize(), (Render::ImageSize{0, 0}));
  EXPECT_EQ(proxy->GetTexture(nullptr), nullptr);
  // Each object is released once for each reference the test took.
  proxy->Release();
  resource->Release();
  first->Release();
  second->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
