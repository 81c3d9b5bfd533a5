/*
 * Drives ZnxProcessorShaderDependency only through its public calls. Each test first points the
 * process temp folder at a fresh test folder, so the folder the processor makes lands there, and
 * resets it after the manager is destroyed. The cases cover copying with include rewriting,
 * same-named files, clean-up, where includes may resolve, the size and depth limits, a
 * caller-named folder and the key hash.
 */
#include "sdk/scene/znx_processor_shader_dependency.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/scene/znx_file_test_support.h"
#include "sdk/object/znx_manager.h"

namespace {

using scene_test::Exists;
using scene_test::ReadAll;

class ShaderDependencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must run before the processor makes its folder, because the first test checks that the
    // root starts with this path.
    ZnxPathUtils::SetTempFolder(mTemp.Path());
    mManager = ZnxManager::Create();
    mShader = ZnxProcessorShaderDependency::Create(mManager, "shader");
  }
  void TearDown() override {
    mManager->Destroy();
    // The temp folder is reset only after the manager is destroyed, so the processor's objects go
    // away while the test folder is still set.
    ZnxPathUtils::SetTempFolder(nullptr);
  }

  // The tests append file names straight onto this value (root + "main.fx"), so it holds the copy
  // folder ending in a separator.
  std::string Root() const { return mShader->RootProcessPath.Get<ZnxString>().CStr(); }

  ZnxTestFolder mFolder;
  ZnxTestFolder mTemp;
  ZnxManager* mManager = nullptr;
  ZnxProcessorShaderDependency* mShader = nullptr;
};

}  // namespace

TEST_F(ShaderDependencyTest, CopiesAFileWithItsIncludesAndRewritesThem) {
  // The text mixes quoted and angled includes of common.h, a self-include, and a directive that
  // does not start its line.
  const std::string main = mFolder.WriteFile(
      "fx/main.fx", "#include \"common.h\"\nA\n#include \"common.h\"\n#include <common.h>\n"
                    "#include \"main.fx\"\nB #include \"common.h\"");
  mFolder.WriteFile("fx/common.h", "#include \"sub/deep.h\"\nC");
  mFolder.WriteFile("fx/sub/deep.h", "D");
  ASSERT_TRUE(mShader->ProcessFile(main.c_str()));
  const std::string root = Root();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.find(mTemp.Path()), 0u);
  // The angled include comes back in quoted form; the other lines keep their text because the copy
  // of common.h keeps its name.
  EXPECT_EQ(ReadAll(root + "main.fx"),
            "#include \"common.h\"\nA\n#include \"common.h\"\n#include \"common.h\"\n"
            "#include \"main.fx\"\nB #include \"common.h\"");
  // Copies sit side by side in one flat folder, so "sub/deep.h" is rewritten to the copy's bare
  // name "deep.h".
  EXPECT_EQ(ReadAll(root + "common.h"), "#include \"deep.h\"\nC");
  EXPECT_EQ(ReadAll(root + "deep.h"), "D");
  // FindCopy maps the original absolute path to the copy in the root.
  EXPECT_STREQ(mShader->FindCopy(main.c_str()), (root + "main.fx").c_str());

  // The same file name from another folder gets a numbered copy.
  const std::string other = mFolder.WriteFile("other/main.fx", "E");
  // The name main.fx is already taken in the root, so this copy gets the number 1 before its
  // extension.
  ASSERT_TRUE(mShader->ProcessFile(other.c_str()));
  EXPECT_EQ(ReadAll(root + "main1.fx"), "E");

  // Clean-up removes the folder the processor made.
  mShader->CleanUp();
  EXPECT_FALSE(Exists(root));
  // CleanUp also empties RootProcessPath, so a later call would make a fresh folder.
  EXPECT_TRUE(Root().empty());
}

TEST_F(ShaderDependencyTest, IncludesResolveOnlyInsideTheirFolders) {
  const std::string secret = mFolder.WriteFile("secret.h", "KEY");
  const std::string absolute = mFolder.WriteFile(
      "fx/abs.fx", "#include \"" + secret + "\"\n");
  const std::string climbing = mFolder.WriteFile("fx/up.fx", "#include \"../secret.h\"\n");
  for (const std::string& file : {absolute, climbing}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(mShader->ProcessFile(file.c_str()));
    // Neither the absolute include nor the "../" include resolves, so no copy of the target is
    // recorded.
    EXPECT_EQ(mShader->FindCopy(secret.c_str()), nullptr);
  }
  EXPECT_FALSE(Exists(Root() + "secret.h"));
  // The copies keep their text: the unresolved include is not rewritten.
  EXPECT_EQ(ReadAll(Root() + "up.fx"), "#include \"../secret.h\"\n");

  ZnxArray<ZnxProcessorShaderDependency::SearchEntry*> search;
  search.Add(ZnxNew<ZnxProcessorShaderDependency::SearchEntry>(
      ZnxProcessorShaderDependency::SearchEntry{"k", mFolder.Sub("fx").c_str()}));
  // The expectation shows that a name with a leading folder part still resolves to the same-named
  // file directly inside the entry's folder.
  EXPECT_STREQ(ZnxProcessorShaderDependency::ResolveIncludePath("x/up.fx", search).CStr(),
               mFolder.Sub("fx/up.fx").c_str());
  // A ".." name and an absolute name both come back empty, even though they point at a real file.
  EXPECT_TRUE(ZnxProcessorShaderDependency::ResolveIncludePath("../secret.h", search).IsEmpty());
  EXPECT_TRUE(
      ZnxProcessorShaderDependency::ResolveIncludePath(secret.c_str(), search).IsEmpty());
  // The entries were made with ZnxNew, so DeleteAndClear must free them.
  search.DeleteAndClear();
}

TEST_F(ShaderDependencyTest, ShortLargeAndDeepFiles) {
  // Texts shorter than the directive are scanned without reading before them.
  const std::string tiny = mFolder.WriteFile("tiny.fx", "#inc");
  // "#inc" is four bytes, shorter than "#include", so the scan must end without a match.
  EXPECT_TRUE(mShader->ProcessFile(tiny.c_str()));
  EXPECT_EQ(ReadAll(Root() + "tiny.fx"), "#inc");

  std::string big = "#include \"missing.h\"\n";
  // The file is kMaxShaderBytes plus the directive line, just over the limit. It is copied byte
  // for byte, and the missing include is never looked for, so ProcessFile still returns true.
  big += std::string(ZnxProcessorShaderDependency::kMaxShaderBytes, 'x');
  const std::string large = mFolder.WriteFile("large.fx", big);
  EXPECT_TRUE(mShader->ProcessFile(large.c_str()));
  EXPECT_EQ(ReadAll(Root() + "large.fx").size(), big.size());

  // An include chain longer than the depth limit is cut, not followed forever.
  for (int i = 0; i < ZnxProcessorShaderDependency::kMaxIncludeDepth + 2; ++i) {
    mFolder.WriteFile("chain/c" + std::to_string(i) + ".h",
                      "#include \"c" + std::to_string(i + 1) + ".h\"\n");
  }
  mFolder.WriteFile("chain/c" +
                        std::to_string(ZnxProcessorShaderDependency::kMaxIncludeDepth + 2) + ".h",
                    "end");
  EXPECT_FALSE(mShader->ProcessFile(mFolder.Sub("chain/c0.h").c_str()));
  // A source that does not exist is a failure too.
  EXPECT_FALSE(mShader->ProcessFile(mFolder.Sub("none.fx").c_str()));
}

TEST_F(ShaderDependencyTest, ACallerFolderIsUsedButNeverDeleted) {
  // The caller's folder is given with a trailing separator, matching the form the root is used in.
  const std::string mine = std::string(mFolder.Path()) + "/keep/";
  mShader->RootProcessPath.Set(ZnxString(mine.c_str()));
  const std::string file = mFolder.WriteFile("a.fx", "A");
  EXPECT_TRUE(mShader->ProcessFile(file.c_str()));
  EXPECT_EQ(ReadAll(mine + "a.fx"), "A");
  mShader->CleanUp();
  // Neither CleanUp nor Destroy removes a folder that the caller named.
  mShader->Destroy();
  EXPECT_TRUE(Exists(mine + "a.fx"));
  // Objects other than binding tables are left alone.
  ZnxProcessorShaderDependency* other = ZnxProcessorShaderDependency::Create(mManager, "o");
  // A plain object is not a binding table. It returns true and no folder is made, as the empty
  // RootProcessPath shows.
  EXPECT_TRUE(other->ProcessObject(ZnxObject::Create(mManager, "plain")));
  EXPECT_TRUE(other->RootProcessPath.Get<ZnxString>().IsEmpty());
}

TEST(ShaderDependencyHash, BucketsFollowTheKeyHash) {
  // An empty key hashes to 0.
  EXPECT_EQ(ZnxProcessorShaderDependency::HashKey(""), 0u);
  // h = (0 + 'a') * 1025 = 99425; h ^= h >> 16 -> 99424; then * 9, ^ >> 11, * 32769.
  uint32_t h = 99425u;
  h ^= h >> 16;
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  EXPECT_EQ(ZnxProcessorShaderDependency::HashKey("a"), h);
  // Bytes count as signed.
  uint32_t s = static_cast<uint32_t>(-1) * 1025u;
  s ^= s >> 16;
  s *= 9u;
  s ^= s >> 11;
  s *= 32769u;
  EXPECT_EQ(ZnxProcessorShaderDependency::HashKey("\xff"), s);
}
