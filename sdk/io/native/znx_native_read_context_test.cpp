/*
 * Checks the reading context and the helpers it is used with. A fixture writes 7.x fields to
 * memory and reopens them for reading. The cases cover the context's defaults, what it owns, its
 * two id maps, both document-path forms, the padding and limits of the array readers, and the
 * document-path check of the reference list.
 */
#include "sdk/io/native/znx_native_read_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reference.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// A field stream over bytes written by `write`, open for reading.
class StreamFixture {
 public:
  // The writer builds the bytes in memory. Close hands back the block and its size, and mStream is
  // then opened over that same block, which the destructor frees after closing.
  explicit StreamFixture(const std::function<void(ZnxFieldStream&)>& write) {
    ZnxFieldStream w(&mStatus, true);
    w.SetVersion7Mode(true);
    ZnxFileHeaderInfo info;
    info.mFileVersion = 7500;
    EXPECT_TRUE(w.CreateMemory(ZnxMalloc(1), 0, nullptr, true, false, &info));
    write(w);
    int64_t size = 0;
    w.Close(&mBlock, &size);
    mStream.SetVersion7Mode(true);
    EXPECT_TRUE(mStream.OpenMemory(mBlock, size));
  }
  ~StreamFixture() {
    mStream.Close();
    ZnxFree(mBlock);
  }
  ZnxFieldStream* Get() { return &mStream; }

 private:
  ZnxStatus mStatus;
  // mStatus is declared before mStream, so it exists when the stream is constructed with it.
  ZnxFieldStream mStream{&mStatus, true};
  void* mBlock = nullptr;
};

class ReadContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mContext = new ZnxNativeReadContext(mManager, nullptr, nullptr, &mStatus);
  }
  void TearDown() override {
    // The streams belong to the fixtures; without this the context's destructor would close and
    // delete them.
    mContext->mStream = nullptr;
    delete mContext;
    mManager->Destroy();
  }
  ZnxManager* mManager = nullptr;
  ZnxStatus mStatus;
  ZnxNativeReadContext* mContext = nullptr;
};

}  // namespace

TEST_F(ReadContextTest, InitialValuesAndOwnedObjects) {
  EXPECT_EQ(mContext->mStream, nullptr);
  ASSERT_NE(mContext->mTempGlobalSettings, nullptr);
  EXPECT_STREQ(mContext->mTempGlobalSettings->GetName(), "TempGlobalSettings");
  EXPECT_TRUE(mContext->mModelsByName.IsCaseSensitive());
  EXPECT_TRUE(mContext->mReadStatisticsAtOpen);
  EXPECT_FALSE(mContext->mReadGlobalSettingsAtOpen);
  EXPECT_TRUE(mContext->mProgressSuppressed);

  // What the context owns stays out of the manager's lists and goes with the context.
  const int32_t before = mManager->GetObjectCount();
  auto* context = new ZnxNativeReadContext(mManager, nullptr, nullptr, &mStatus);
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "info");
  mManager->UnregisterObject(info);
  context->SetHeaderDocumentInfo(info);
  ZnxNode* templ = ZnxNode::Create(mManager, "ZnxNode_TemplateObject");
  mManager->UnregisterObject(templ);
  EXPECT_TRUE(context->mTemplates.Insert(ZnxNode::ClassId, templ));
  EXPECT_EQ(mManager->GetObjectCount(), before);
  delete context;
  EXPECT_EQ(mManager->GetObjectCount(), before);
}

TEST_F(ReadContextTest, RegisterAndForgetObjects) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxNode* first = ZnxNode::Create(mManager, "first");
  ZnxNode* second = ZnxNode::Create(mManager, "second");
  mContext->RegisterObject(7, first);
  // The second object gets id 7 in the object-to-id map even though 7 still finds the first
  // object.
  mContext->RegisterObject(7, second);  // the id keeps its first object
  EXPECT_EQ(mContext->FindObject(7), first);
  EXPECT_EQ(mContext->FindId(second), 7);
  // -5 now finds second, but second's own id stays 7, so the two maps disagree for it.
  mContext->RegisterAndConnectObject(-5, second, scene);
  EXPECT_TRUE(scene->GetRootProperty().IsConnectedSource(second));
  EXPECT_EQ(mContext->FindId(second), 7);  // and the object keeps its first id

  ZnxNode* stranger = ZnxNode::Create(mManager, "stranger");
  // An object that was never registered is ignored.
  mContext->ForgetObject(stranger);
  // Forgetting first removes 7 from both maps, while -5 still finds second.
  mContext->ForgetObject(first);
  EXPECT_EQ(mContext->FindObject(7), nullptr);
  EXPECT_EQ(mContext->FindId(first), 0);
  EXPECT_EQ(mContext->FindObject(-5), second);
  // Clearing empties both maps, so -5 is gone too.
  mContext->ClearObjectIds();
  EXPECT_EQ(mContext->FindObject(-5), nullptr);
}

TEST_F(ReadContextTest, DocumentPathInBothForms) {
  StreamFixture values([](ZnxFieldStream& w) {
    w.BeginField("DocumentPath");
    w.WriteString("outer");
    w.WriteString("middle");
    w.WriteString("inner");
    w.EndField();
  });
  mContext->mStream = values.Get();
  ZnxString first, path, last;
  mContext->ReadDocumentPath(first, path, last);
  EXPECT_STREQ(first.CStr(), "outer");
  EXPECT_STREQ(path.CStr(), "outer::middle::inner");
  EXPECT_STREQ(last.CStr(), "inner");

  // The inner block is empty. The "After" field behind the chain shows the stream ends up back at
  // the outer level.
  StreamFixture chain([](ZnxFieldStream& w) {
    w.BeginField("Document");
    w.WriteString("a");
    w.BeginBlock();
    w.BeginField("Document");
    w.WriteString("b");
    w.BeginBlock();
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
    w.WriteIntField("After", 3);
  });
  mContext->mStream = chain.Get();
  // The depth before the call is compared with the depth after it.
  const int32_t depth = chain.Get()->GetBlockDepth();
  mContext->ReadDocumentPath(first, path, last);
  EXPECT_STREQ(first.CStr(), "a");
  EXPECT_STREQ(path.CStr(), "a::b");
  EXPECT_STREQ(last.CStr(), "b");
  EXPECT_EQ(chain.Get()->GetBlockDepth(), depth);
  EXPECT_EQ(chain.Get()->ReadIntField("After"), 3);
}

TEST(NativeReadHelpers, ArraysArePaddedWithZerosAndNeverOverrun) {
  StreamFixture fixture([](ZnxFieldStream& w) {
    double doubles[10];
    uint8_t bytes[10];
    int32_t ints[3] = {4, 5, 6};
    for (int i = 0; i < 10; ++i) {
      doubles[i] = i + 1;
      bytes[i] = static_cast<uint8_t>(i + 1);
    }
    w.BeginField("Doubles"), w.WriteDoubleArray(10, doubles), w.EndField();
    w.BeginField("Bytes"), w.WriteUnsignedCharArray(10, bytes), w.EndField();
    w.BeginField("Ints"), w.WriteIntArray(3, ints), w.EndField();
    w.WriteIntField("Plain", 1);
  });
  ZnxFieldStream* stream = fixture.Get();
  double wide[16];
  std::fill(std::begin(wide), std::end(wide), -1.0);
  ASSERT_TRUE(stream->OpenField("Doubles"));
  // Ten values in a buffer of sixteen: entries 10 to 15 are zeroed.
  ReadDoubleArrayInto(stream, wide, 16);
  stream->CloseField();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(wide[i], i < 10 ? i + 1.0 : 0.0) << i;
  double narrow[5] = {-1, -1, -1, -1, -1};
  // Rewinding lets OpenField find the earlier field again.
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Doubles"));
  // With a length of 4 only four entries are written, and narrow[4] keeps its -1.
  ReadDoubleArrayInto(stream, narrow, 4);
  stream->CloseField();
  EXPECT_EQ(narrow[3], 4.0);
  EXPECT_EQ(narrow[4], -1.0);  // past the length: untouched

  uint8_t bytes[12];
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Bytes"));
  // Ten bytes in a buffer of twelve: the last two are zero from the memset.
  ReadByteArrayInto(stream, bytes, 12);
  stream->CloseField();
  EXPECT_EQ(bytes[9], 10);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[11], 0);
  // A field without an array zeroes the whole buffer.
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Plain"));
  // bytes[0] held 1 from the previous read; a field with no byte array clears it.
  ReadByteArrayInto(stream, bytes, 3);
  stream->CloseField();
  EXPECT_EQ(bytes[0], 0);
  // A null buffer reads nothing and returns 0.
  EXPECT_EQ(ReadByteArrayInto(stream, nullptr, 0), 0);

  ZnxLayerElementArray smoothing(10);
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Ints"));
  // The array made with 10 entries is resized to the three values read.
  ReadIntArrayInto(stream, smoothing);
  stream->CloseField();
  ASSERT_EQ(smoothing.GetCount(), 3);
  int32_t value = 0;
  EXPECT_TRUE(smoothing.GetAt(2, &value, 10));
  EXPECT_EQ(value, 6);
}

TEST(NativeReferenceList, DocumentPathsAndClear) {
  ZnxNativeReferenceList list;
  auto* external = ZnxNew<ZnxNativeReference>();
  external->mExternal = 1;
  external->mDocumentPath = "lib::doc";
  list.Add(external);
  auto* internal = ZnxNew<ZnxNativeReference>();
  internal->mDocumentPath = "other";
  list.Add(internal);
  EXPECT_FALSE(list.IsDocumentPathFree("lib", "doc"));
  // ("", "lib::doc") is not free either, so an empty root compares against the path alone.
  EXPECT_TRUE(list.IsDocumentPathFree("", "other"));  // only external references count
  EXPECT_TRUE(list.IsDocumentPathFree("lib", "x"));
  EXPECT_FALSE(list.IsDocumentPathFree("", "lib::doc"));
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}
