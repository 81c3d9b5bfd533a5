#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;

class MovieServicesTest : public Testing::MovieTestBase {
 protected:
  // A one-frame movie file of the test folder with the tags.
  MovieDefImpl* LoadFile(const char* name, std::vector<SwfBytes> tags) {
    Testing::SwfMovie movie;
    movie.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
    movie.Tags.push_back(Testing::SwfShowFrameTag());
    const std::string path = Write(name, movie.Bytes());
    return Impl()->CreateMovie(path.c_str(), LoaderImpl::Load_WaitCompletion);
  }
  static SwfBytes Pixel(uint16_t id) {
    return Testing::SwfDefineBitsLosslessTag(true, id, 5, 1, 1, 0, Testing::SwfZlib({255, 10, 20, 30}));
  }
};

TEST_F(MovieServicesTest, ExportsAreFoundThroughTheDefinitionsThatImportTheMovie) {
  const int32_t bounds[4] = {0, 20, 0, 20};
  MovieDefImpl* lib = LoadFile("lib.swf", {Pixel(1), Testing::SwfDefineShapeTag(2, 2, bounds, {}, {}, SwfBytes{0}),
                                           Testing::SwfExportAssetsTag({{1, "LibPic"}, {2, "LibShape"}})});
  MovieDefImpl* user = LoadFile("user.swf", {Testing::SwfImportAssetsTag("lib.swf", {{9, "LibPic"}}), Pixel(3),
                                             Testing::SwfExportAssetsTag({{3, "UserPic"}})});
  MovieDefImpl* other = LoadFile("other.swf", {Pixel(4), Testing::SwfExportAssetsTag({{4, "OtherPic"}})});
  ASSERT_TRUE(lib && user && other);
  MovieImpl* movie = Play(lib);
  ASSERT_NE(movie, nullptr);
  MovieDefEntry* entries[] = {movie->AcquireMovieDefEntry(other, false), movie->AcquireMovieDefEntry(user, false)};
  for (MovieDefEntry* e : entries) ASSERT_NE(e, nullptr);

  {
    ResourceBindData out;
    EXPECT_TRUE(movie->FindExportedResource(lib, &out, String("LibPic")));
    EXPECT_TRUE(movie->FindExportedResource(lib, &out, String("UserPic"))) << "user.swf imports lib.swf";
    EXPECT_FALSE(movie->FindExportedResource(lib, &out, String("OtherPic"))) << "other.swf is unrelated";
    EXPECT_FALSE(movie->FindExportedResource(nullptr, &out, String("LibPic")));
  }

  ImageResource* pic = movie->GetImageResource(lib, "UserPic");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetResourceTypeCode() & 0xFF00u, uint32_t(ResourceType_Image));
  pic->Release();
  EXPECT_EQ(movie->GetImageResource(lib, "LibShape"), nullptr) << "not an image";
  EXPECT_EQ(movie->GetImageResource(lib, "Missing"), nullptr);
  EXPECT_EQ(movie->GetImageResource(nullptr, "LibPic"), nullptr);
  // Image names may not leave the movie's folder.
  EXPECT_EQ(movie->GetImageResource(lib, "img://../outside.png"), nullptr);

  String folder;
  EXPECT_TRUE(movie->GetMovieDirectory(&folder));
  EXPECT_EQ(std::string(folder.ToCStr()), folder_.Path() + "/");
  for (MovieDefEntry* e : entries) e->ReleaseUse();
  movie->Release();
  for (MovieDefImpl* d : {lib, user, other}) d->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
