/*
 * Tests the reader state's construction defaults, its ownership of the objects it creates, object
 * registration by file id, document-path reading in both forms, array copies with zero padding and
 * truncation, and how the header info holds what the scene-info callback returns; a last test
 * covers the reference list's document-path check. StreamFixture writes fields into a memory block
 * in version-7 mode, closes the writer and reopens the block for reading. Each test then points
 * the state's stream at that fixture.
 */
#include "sdk/io/native/znx_native_reader_b_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_reader_b_header_info.h"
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
  // The writer starts from a one-byte allocated block and a header claiming file version 7500.
  // Close hands the written block and its size to the fixture, which opens it for reading and
  // frees it in the destructor.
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
  // The reading stream is closed before the block it reads from is freed.
  ~StreamFixture() {
    mStream.Close();
    ZnxFree(mBlock);
  }
  ZnxFieldStream* Get() { return &mStream; }

 private:
  ZnxStatus mStatus;
  // Declared after mStatus because it takes that member's address, and members are built in
  // declaration order.
  ZnxFieldStream mStream{&mStatus, true};
  void* mBlock = nullptr;
};

class ReaderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // The state gets only a manager and a status, with no importer and no reader; the tests below
    // need nothing more.
    mState = new ZnxNativeReaderBState(mManager, nullptr, nullptr, &mStatus);
  }
  void TearDown() override {
    // Each test's stream fixture is already destroyed by the time TearDown runs, so the pointer is
    // cleared before the state is deleted and nothing reaches a closed stream.
    mState->mStream = nullptr;
    delete mState;
    mManager->Destroy();
  }
  ZnxManager* mManager = nullptr;
  ZnxStatus mStatus;
  ZnxNativeReaderBState* mState = nullptr;
};

}  // namespace

// The constructor already creates the temporary global settings object, and without document
// information no copy can be made.
TEST_F(ReaderStateTest, InitialValues) {
  EXPECT_EQ(mState->mStream, nullptr);
  EXPECT_EQ(mState->mManager, mManager);
  ASSERT_NE(mState->mTempGlobalSettings, nullptr);
  EXPECT_STREQ(mState->mTempGlobalSettings->GetName(), "TempGlobalSettings");
  EXPECT_TRUE(mState->mNodesByName.IsCaseSensitive());
  EXPECT_TRUE(mState->mReadStatisticsOnOpen);
  EXPECT_FALSE(mState->mReadGlobalSettingsOnOpen);
  EXPECT_TRUE(mState->mProgressQuiet);
  EXPECT_FALSE(mState->mCancelled);
  EXPECT_FALSE(mState->mHasCameraResolution);
  EXPECT_EQ(mState->MakeDocumentInfoCopy(), nullptr);
}

TEST_F(ReaderStateTest, OwnedObjectsGoWithTheState) {
  auto* state = new ZnxNativeReaderBState(mManager, nullptr, nullptr, &mStatus);
  // This count already includes the temporary global settings object that the constructor created.
  const int32_t withState = mManager->GetObjectCount();  // its temporary global settings
  state->mDocumentInfo = ZnxDocumentInfo::Create(mManager, "info");
  state->mTemplates.Insert(ZnxNode::ClassId.GetRecord(),
                           ZnxNode::Create(mManager, "ZnxNode_TemplateObject"));
  ASSERT_NE(state->MakeDocumentInfoCopy(), nullptr);
  ASSERT_NE(state->MakeDocumentInfoCopy(), nullptr);  // replaces the first copy
  // The three new objects are the document info, the template node and a single copy, because the
  // second copy replaced and removed the first.
  EXPECT_EQ(mManager->GetObjectCount(), withState + 3);
  delete state;
  // Deleting the state removes four objects: the settings, the info, the template and the copy.
  // That takes the count from withState + 3 down to withState - 1.
  EXPECT_EQ(mManager->GetObjectCount(), withState - 1);
}

// The first registration wins on each side. Id 7 keeps first, yet second still gets id 7 because
// it had no id yet, and a later id -5 does not change second's id.
TEST_F(ReaderStateTest, RegisterAndForgetObjects) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxNode* first = ZnxNode::Create(mManager, "first");
  ZnxNode* second = ZnxNode::Create(mManager, "second");
  mState->RegisterObject(7, first);
  mState->RegisterObject(7, second);  // the id keeps its first object
  EXPECT_EQ(mState->FindObject(7), first);
  int64_t id = 0;
  EXPECT_TRUE(mState->FindId(second, &id));
  EXPECT_EQ(id, 7);
  EXPECT_TRUE(mState->RegisterDocumentObject(-5, second, scene));
  EXPECT_TRUE(scene->GetRootProperty().IsConnectedSource(second));
  EXPECT_TRUE(mState->FindId(second, &id));
  EXPECT_EQ(id, 7);
  // Without a document the connection fails and the call returns false, but id 9 has already been
  // registered.
  EXPECT_FALSE(mState->RegisterDocumentObject(9, first, nullptr));

  ZnxNode* stranger = ZnxNode::Create(mManager, "stranger");
  mState->ForgetObject(stranger);
  EXPECT_EQ(mState->mObjectsById.GetCount(), 3);  // 9 was registered before the refusal
  mState->ForgetObject(first);
  EXPECT_EQ(mState->FindObject(7), nullptr);
  EXPECT_FALSE(mState->FindId(first, &id));
  EXPECT_EQ(mState->FindObject(-5), second);
}

// In the value form, one "DocumentPath" field carries every name. The first value becomes first,
// the last value becomes last, and path joins all of them with "::".
TEST_F(ReaderStateTest, DocumentPathInBothForms) {
  StreamFixture values([](ZnxFieldStream& w) {
    w.BeginField("DocumentPath");
    w.WriteString("outer");
    w.WriteString("middle");
    w.WriteString("inner");
    w.EndField();
  });
  mState->mStream = values.Get();
  ZnxString first, path, last;
  mState->ReadDocumentPath(first, path, last);
  EXPECT_STREQ(first.CStr(), "outer");
  EXPECT_STREQ(path.CStr(), "outer::middle::inner");
  EXPECT_STREQ(last.CStr(), "inner");

  // In the chain form, each "Document" field holds a name and a block with the next one. After the
  // read, the block depth is back where it started and the following field can still be read.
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
  mState->mStream = chain.Get();
  const int32_t depth = chain.Get()->GetBlockDepth();
  mState->ReadDocumentPath(first, path, last);
  EXPECT_STREQ(first.CStr(), "a");
  EXPECT_STREQ(path.CStr(), "a::b");
  EXPECT_STREQ(last.CStr(), "b");
  EXPECT_EQ(chain.Get()->GetBlockDepth(), depth);
  EXPECT_EQ(chain.Get()->ReadIntField("After"), 3);
}

// Shows the copy rule: the first min(length, array length) elements are copied, and the rest up to
// length are zeroed.
TEST_F(ReaderStateTest, ArraysArePaddedWithZerosAndNeverOverrun) {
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
  mState->mStream = stream;
  double wide[16];
  std::fill(std::begin(wide), std::end(wide), -1.0);
  ASSERT_TRUE(stream->OpenField("Doubles"));
  // The field holds 10 values and the length is 16, so elements 0 to 9 get 1 to 10 and elements 10
  // to 15 become 0.
  mState->ReadDoubles(16, wide);
  stream->CloseField();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(wide[i], i < 10 ? i + 1.0 : 0.0) << i;
  double narrow[5] = {-1, -1, -1, -1, -1};
  // Rewinding the block lets the same field be opened again for the next case.
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Doubles"));
  // With a length of 4, under the array's 10, only four elements are written and narrow[4] keeps
  // -1.
  mState->ReadDoubles(4, narrow);
  stream->CloseField();
  EXPECT_EQ(narrow[3], 4.0);
  EXPECT_EQ(narrow[4], -1.0);  // past the length: untouched

  uint8_t bytes[12];
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Bytes"));
  // With 10 stored bytes and a length of 12, bytes 10 and 11 are zeroed over their earlier 0xEE.
  mState->ReadBytes(12, bytes);
  stream->CloseField();
  EXPECT_EQ(bytes[9], 10);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[11], 0);
  // A field without an array zeroes the whole buffer.
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Plain"));
  mState->ReadBytes(3, bytes);
  stream->CloseField();
  EXPECT_EQ(bytes[0], 0);
  // A length of 0 writes nothing, so a null buffer is accepted.
  mState->ReadBytes(0, nullptr);

  ZnxLayerElementArray smoothing(10);
  stream->RewindBlock();
  ASSERT_TRUE(stream->OpenField("Ints"));
  // The layer-element array ends up with as many entries as the field's int array, three here.
  mState->ReadIntsInto(smoothing);
  stream->CloseField();
  ASSERT_EQ(smoothing.GetCount(), 3);
  int32_t value = 0;
  EXPECT_TRUE(smoothing.GetAt(2, &value, 10));
  EXPECT_EQ(value, 6);
}

// Each ReadExtraFields call holds whatever the state's scene-info callback returns and destroys
// what it held before. Reset drops the held info, and with no callback nothing is held, yet the
// call still succeeds.
TEST_F(ReaderStateTest, HeaderInfoHoldsWhatTheSceneInfoReaderGives) {
  mState->mSceneInfoReader = [](ZnxNativeReaderBState& state) {
    return ZnxDocumentInfo::Create(state.mManager, "read");
  };
  ZnxNativeReaderBHeaderInfo info(mState);
  EXPECT_TRUE(info.ReadExtraFields(nullptr));
  ASSERT_NE(info.mHeldDocumentInfo, nullptr);
  EXPECT_TRUE(info.ReadExtraFields(nullptr));  // the first one is destroyed
  ASSERT_NE(info.mHeldDocumentInfo, nullptr);
  info.Reset();
  EXPECT_EQ(info.mHeldDocumentInfo, nullptr);
  mState->mSceneInfoReader = nullptr;
  EXPECT_TRUE(info.ReadExtraFields(nullptr));
  EXPECT_EQ(info.mHeldDocumentInfo, nullptr);
}

// The check joins path and name with "::", or uses the name alone when the path is empty. It then
// looks for an external reference with exactly that path, so "", "lib::doc" is taken while "lib",
// "x" is free.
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
  EXPECT_TRUE(list.IsDocumentPathFree("", "other"));  // only external references count
  EXPECT_TRUE(list.IsDocumentPathFree("lib", "x"));
  EXPECT_FALSE(list.IsDocumentPathFree("", "lib::doc"));
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}
