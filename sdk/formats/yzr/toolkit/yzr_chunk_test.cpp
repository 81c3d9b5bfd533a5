// The chunk tree, the chunk data layouts, loading databases (damaged ones too) and the
// key-framer parent names.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_toolkit_test_support.h"

namespace {

using namespace yzr_test;
using YzrChunkTreeTest = YzrToolkitTest;
using YzrChunkDataTest = YzrToolkitTest;
using YzrLoadTest = YzrToolkitTest;

// Follows next links from firstChild, so the ids come back in the order the tree stores them, not
// in the order they were inserted.
std::vector<uint32_t> ChildIds(YzrChunk* parent) {
  std::vector<uint32_t> ids;
  for (YzrChunk* c = parent->firstChild; c; c = c->next) ids.push_back(c->id);
  return ids;
}

TEST_F(YzrChunkTreeTest, InsertKeepsCanonicalOrder) {
  YzrChunk* root = nullptr;
  YzrNewChunkOfId(&root, M3DMAGIC);
  for (uint32_t id : {MDATA, KFDATA, M3D_VERSION}) {
    YzrChunk* child = nullptr;
    YzrInsertChild(root, YzrNewChunkOfId(&child, id));
  }
  // The children were inserted as MDATA, KFDATA, M3D_VERSION but are stored as M3D_VERSION, MDATA,
  // KFDATA, so insertion places a child by its id's rank rather than by its arrival.
  EXPECT_EQ(ChildIds(root), (std::vector<uint32_t>{M3D_VERSION, MDATA, KFDATA}));
  YzrChunk* mdata = root->firstChild->next;
  YzrChunk* a = nullptr;
  YzrChunk* b = nullptr;
  YzrInsertChild(mdata, YzrNewChunkOfId(&a, NAMED_OBJECT));
  YzrInsertChild(mdata, YzrNewChunkOfId(&b, NAMED_OBJECT));
  YzrChunk* scale = nullptr;
  YzrInsertChild(mdata, YzrNewChunkOfId(&scale, MASTER_SCALE));
  // MASTER_SCALE was inserted last but lands first. The two NAMED_OBJECT chunks, which share an
  // id, keep the order they arrived in behind it.
  EXPECT_EQ(mdata->firstChild, scale);
  EXPECT_EQ(scale->next, a);
  EXPECT_EQ(a->next, b);
  // Unranked chunks go last, in the order they came.
  YzrChunk* kfdata = mdata->next;
  YzrChunk* light = nullptr;
  YzrChunk* object = nullptr;
  YzrChunk* light2 = nullptr;
  YzrInsertChild(kfdata, YzrNewChunkOfId(&light, LIGHT_NODE_TAG));
  YzrInsertChild(kfdata, YzrNewChunkOfId(&object, OBJECT_NODE_TAG));
  YzrInsertChild(kfdata, YzrNewChunkOfId(&light2, LIGHT_NODE_TAG));
  // The object node moves ahead of both lights, while the second light stays after the first.
  EXPECT_EQ(ChildIds(kfdata), (std::vector<uint32_t>{OBJECT_NODE_TAG, LIGHT_NODE_TAG, LIGHT_NODE_TAG}));
  EXPECT_EQ(object->next, light);

  YzrChunk* found = nullptr;
  // The search from the root finds a as the first NAMED_OBJECT. Starting the next search at a's
  // successor skips a and finds b.
  YzrFindChunk(root, NAMED_OBJECT, &found);
  EXPECT_EQ(found, a);
  YzrFindNextChunk(a->next, NAMED_OBJECT, &found);
  EXPECT_EQ(found, b);
  // Replacing empties the first chunk of the id and leaves the second alone.
  auto* data = static_cast<YzrNameData*>(YzrAllocChunkData(a));
  data->name = YzrStrDup("A");
  YzrReplaceChild(mdata, NAMED_OBJECT, &found);
  EXPECT_EQ(found, a);
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(a->next, b);
  // Releasing the root frees the whole tree and sets the caller's pointer to null.
  YzrReleaseChunk(&root);
  EXPECT_EQ(root, nullptr);
}

// An initial size of 0 still gives a capacity of 5, and the sixth name raises the capacity to 10.
TEST_F(YzrChunkTreeTest, NameListGrowsByFive) {
  YzrNameList* list = nullptr;
  YzrInitNameList(&list, 0);
  EXPECT_EQ(list->capacity, 5);
  for (int32_t i = 0; i < 6; ++i) YzrAddToNameList(&list, ("n" + std::to_string(i)).c_str());
  EXPECT_EQ(list->count, 6);
  EXPECT_EQ(list->capacity, 10);
  EXPECT_STREQ(list->names[5], "n5");
  YzrReleaseNameList(&list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(YzrChunkDataTest, LayoutsReadAndWriteBack) {
  // Each chunk's bytes are built separately so that the written file can be compared against the
  // bodies alone. substr(6) drops the six-byte header, which YzrWriteChunkData does not write.
  const std::string unknown = YzrTestChunk(0x1234).U32(0x04030201).Bytes();
  const std::string points = PointArray({}).Bytes();
  const std::string smooth = SmoothGroup({1, 2, 4}).Bytes();
  YzrDatabase* db = Load(YzrTestChunk(0x4D4D).Add({YzrTestChunk(0x1234).U32(0x04030201), YzrTestChunk(0x1235),
                                                  PointArray({}), SmoothGroup({1, 2, 4})})
                             .Bytes());
  ASSERT_NE(db, nullptr);
  ASSERT_FALSE(YzrErrorsPending());
  YzrChunk* c = db->root->firstChild;
  auto* raw = static_cast<uint8_t*>(YzrReadChunkData(c));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[3], 4);
  // Chunk 0x1235 has no body, so reading its data gives null instead of an empty record.
  EXPECT_EQ(YzrReadChunkData(c->next), nullptr);
  auto* pointData = static_cast<YzrPointArrayData*>(YzrReadChunkData(c->next->next));
  ASSERT_NE(pointData, nullptr);
  EXPECT_EQ(pointData->count, 0);
  EXPECT_EQ(pointData->points, nullptr);
  auto* smoothData = static_cast<YzrSmoothGroupData*>(YzrReadChunkData(c->next->next->next));
  ASSERT_NE(smoothData, nullptr);
  EXPECT_EQ(smoothData->count, 3);
  EXPECT_EQ(smoothData->groups[2], 4);

  // Written back, each record gives its file bytes again.
  const std::string out = mFolder + "/out.bin";
  YzrFile* target = YzrOpenFile(out.c_str(), "wb");
  ASSERT_NE(target, nullptr);
  for (YzrChunk* chunk = c; chunk; chunk = chunk->next) {
    // destinationSlot directs each write to the file opened above.
    chunk->destinationSlot = target->slot;
    YzrWriteChunkData(chunk);
  }
  YzrCloseFile(target);
  std::string written;
  FILE* f = std::fopen(out.c_str(), "rb");
  for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) written.push_back(char(ch));
  std::fclose(f);
  EXPECT_EQ(written, unknown.substr(6) + points.substr(6) + smooth.substr(6));
}

// Counts the reads that reach the file.
class CountingFile : public ZnxFile {
 public:
  // Every call is counted before it is forwarded, so counting->reads shows how often the chunk
  // data reached the file.
  uint64_t Read(void* buffer, uint64_t size) override {
    ++reads;
    return ZnxFile::Read(buffer, size);
  }
  int32_t reads = 0;
};

TEST_F(YzrChunkDataTest, DataIsReadOnceAndCopiesMoveOrDuplicateIt) {
  YzrDatabase* db = Load(YzrTestChunk(0x4D4D).Add(Name(NAMED_OBJECT, "Box")).Bytes());
  ASSERT_NE(db, nullptr);
  YzrFile* file = YzrGetFileBySlot(db->root->sourceSlot);
  auto* counting = ZnxNew<CountingFile>();
  // The database's file object is swapped for the counting wrapper. The wrapper is opened on the
  // same path first, and then the old object is deleted before the pointer is replaced.
  ASSERT_TRUE(counting->Open(file->name, ZnxFile::kRead, true));
  ZnxDelete(file->file);
  file->file = counting;
  YzrChunk* object = db->root->firstChild;
  void* first = YzrReadChunkData(object);
  const int32_t reads = counting->reads;
  EXPECT_GT(reads, 0);
  // The second read returns the same pointer and makes no new file reads, so the decoded data is
  // kept on the chunk.
  EXPECT_EQ(YzrReadChunkData(object), first);
  EXPECT_EQ(counting->reads, reads);

  // A copy takes the data of a chunk its file can give again; a chunk built in memory is
  // duplicated, and freeing the copy leaves the source's name alone.
  YzrChunk* copy = nullptr;
  // The copy takes over the pointer and the source's data becomes null, so neither chunk frees the
  // data the other holds.
  YzrCopyChunk(object, &copy);
  EXPECT_EQ(copy->data, first);
  EXPECT_EQ(object->data, nullptr);
  // After the tree is loaded, the copy's sourceSlot becomes kYzrNoSlot, which makes the next copy
  // duplicate the data rather than move it.
  YzrLoadChunkTree(copy);
  EXPECT_EQ(copy->sourceSlot, kYzrNoSlot);
  YzrChunk* second = nullptr;
  YzrCopyChunk(copy, &second);
  ASSERT_NE(second->data, nullptr);
  EXPECT_NE(second->data, copy->data);
  YzrReleaseChunk(&second);
  // The name still reads "Box" after the duplicate is released, so the duplicate had its own name
  // storage.
  EXPECT_STREQ(static_cast<YzrNameData*>(copy->data)->name, "Box");
  YzrReleaseChunk(&copy);
}

TEST_F(YzrChunkDataTest, TrackKeysAreBoundedByTheChunk) {
  const std::string track = Track(POS_TRACK_TAG, {{0, 0x0003, {0.5f, 0.25f}, {1, 2, 3}}}).Bytes();
  // The 46 bytes are a 6-byte chunk header, a 14-byte track header, and one key: 4 + 2 bytes, 8
  // bytes for the two floats that flag bits 0x01 and 0x02 select, and 12 bytes for the three
  // values.
  EXPECT_EQ(track.size(), 6u + 14u + (4 + 2 + 8 + 12));
  std::string hostile = Track(POS_TRACK_TAG, {{0, 0, {}, {1, 2, 3}}}).Bytes();
  // Counting past the 6-byte chunk header, the key count sits at body bytes 10 to 13 of the track.
  hostile[6 + 10] = hostile[6 + 11] = hostile[6 + 12] = hostile[6 + 13] = char(0xFF);  // key count 0xFFFFFFFF
  const std::string file = YzrTestChunk(0x4D4D).Raw(hostile.data(), hostile.size()).Raw(track.data(), track.size()).Bytes();
  YzrDatabase* db = Load(file);
  ASSERT_NE(db, nullptr);
  ASSERT_FALSE(YzrErrorsPending());
  auto* bad = static_cast<YzrTrackData*>(YzrReadChunkData(db->root->firstChild));
  ASSERT_NE(bad, nullptr);
  // The hostile track still yields a record, with its key count reset to 0 and ERR_INVALID_CHUNK
  // recorded, rather than a null result.
  EXPECT_EQ(bad->header.keyCount, 0u);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_CHUNK);
  // Errors are cleared so that the good track's read is judged only on its own result.
  YzrClearErrors();
  auto* good = static_cast<YzrTrackData*>(YzrReadChunkData(db->root->firstChild->next));
  ASSERT_NE(good, nullptr);
  ASSERT_EQ(good->header.keyCount, 1u);
  EXPECT_EQ(good->keys[0].continuity, 0.25f);
  EXPECT_EQ(static_cast<float*>(good->values)[2], 3.0f);
}

TEST_F(YzrLoadTest, ParentIdsBecomeParentNames) {
  // Box carries parent 0xFFFF and an INSTANCE_NAME child "A". Lid carries parent 0. Loose carries
  // parent 9, which matches no node.
  const std::string file =
      MeshFile({}, {KfHeader(5, "scene", 100), Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF, {Name(INSTANCE_NAME, "A")}),
                    Node(OBJECT_NODE_TAG, 1, "Lid", 0), Node(OBJECT_NODE_TAG, 2, "Loose", 9)})
          .Bytes();
  YzrDatabase* db = Load(file);
  ASSERT_NE(db, nullptr);
  ASSERT_FALSE(YzrErrorsPending());
  EXPECT_EQ(YzrGetDatabaseKind(db), kYzrMeshFile);
  EXPECT_EQ(YzrGetKfRelease(db), 2);
  EXPECT_EQ(YzrGetM3dRelease(db), 2);
  YzrChunk* kfdata = YzrFindChunkIn(db->root, KFDATA);
  std::vector<std::string> parents;
  for (YzrChunk* node = kfdata->firstChild; node; node = node->next) {
    if (node->id != OBJECT_NODE_TAG) continue;
    char buffer[64];
    YzrGetParentName(YzrFindChildChunk(node, NODE_HDR), buffer);
    parents.push_back(buffer);
  }
  // Lid's parent resolves to Box joined with its instance name, while Box (parent 0xFFFF) and
  // Loose (parent 9) get empty names.
  EXPECT_EQ(parents, (std::vector<std::string>{"", "Box.A", ""}));
  EXPECT_NE(YzrFindNode(db, "Box.A", OBJECT_NODE_TAG), nullptr);
  // Once the instance name is joined on, the node is findable only as "Box.A", not as the bare
  // "Box".
  EXPECT_EQ(YzrFindNode(db, "Box", OBJECT_NODE_TAG), nullptr);
  EXPECT_EQ(YzrCountNodesOfTag(db, OBJECT_NODE_TAG), 3);
}

TEST_F(YzrLoadTest, OtherMagicGivesABareRoot) {
  YzrDatabase* db = Load(YzrTestChunk(0x1111).Add(Name(NAMED_OBJECT, "x")).Bytes());
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(YzrErrorsPending());
  EXPECT_EQ(YzrGetDatabaseKind(db), kYzrNoDatabase);
  // A root that is not one of the recognised magics loads without error, but none of its children
  // are read into the tree.
  EXPECT_EQ(db->root->firstChild, nullptr);
}

// Damaged files: each fails with a toolkit error and leaves nothing open that the test's
// teardown cannot release.
TEST_F(YzrLoadTest, DamagedTreesFailCleanly) {
  const std::string good = MeshFile({MeshObject("Box", {PointArray({{0, 0, 0}})})}).Bytes();
  std::string deep;
  // The loop lays down 100000 six-byte headers, and the next loop overwrites each one with its id
  // and length.
  for (int32_t i = 0; i < 100000; ++i) deep += std::string("\x00\x3D\x00\x00\x00\x00", 6);
  // Each level is an MDATA whose length covers the rest.
  for (int32_t i = 0; i < 100000; ++i) {
    // The length counts every header from this level to the end. For i = 0 it is 600000, covering
    // all levels, and for i = 99999 it is 6, the header alone.
    const uint32_t length = uint32_t((100000 - i) * 6);
    deep[size_t(i) * 6] = char(0x3D);
    deep[size_t(i) * 6 + 1] = char(0x3D);
    // The length is stored low byte first, one byte per shift of 8 bits.
    for (int b = 0; b < 4; ++b) deep[size_t(i) * 6 + 2 + size_t(b)] = char((length >> (8 * b)) & 0xFF);
  }
  // ForceLength(40) gives the MDATA child a declared length that runs past its parent, which is
  // the "child past its parent" case.
  const std::string child = YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).Add(Name(NAMED_OBJECT, "x")).ForceLength(40)).Bytes();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 5)},
      {"child of length 0", YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).ForceLength(0)).Bytes()},
      {"child of length 5", YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).ForceLength(5)).Bytes()},
      {"child past its parent", child},
      {"100000-deep nesting", YzrTestChunk(0x4D4D).Raw(deep.data(), deep.size()).Bytes()},
      {"root past the file", YzrTestChunk(0x4D4D).ForceLength(1000).Bytes()},
      {"header cut", std::string("\x4D\x4D\x10", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Errors are cleared before each case so that every expectation sees only that case's error.
    YzrClearErrors();
    Load(c.bytes);
    EXPECT_TRUE(YzrErrorsPending());
    // Every kind of damage in the list reports the same ERR_CREATING_DATABASE.
    EXPECT_EQ(YzrLastError(), ERR_CREATING_DATABASE);
  }
}

// Each thread has its own errors, files and node list: a damaged file read on one thread never
// fails a good one on the other.
TEST_F(YzrLoadTest, ThreadsKeepTheirOwnToolkitState) {
  const std::string good = Write("good.yzr", MeshFile({MeshObject("Box", {PointArray({{0, 0, 0}})})}).Bytes());
  const std::string bad = Write("bad.yzr", YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).ForceLength(5)).Bytes());
  // Each thread alternates good and bad files 200 times. It counts a success only for a good load
  // that left no error and produced exactly one mesh, so a full run counts 100.
  auto run = [&](int32_t* successes) {
    for (int32_t i = 0; i < 200; ++i) {
      YzrClearErrors();
      YzrDatabase* db = nullptr;
      YzrInitDatabase(&db);
      // The opened file goes straight into the load, and a bad iteration leaves errors pending on
      // this thread only.
      YzrLoadDatabase(YzrOpenFile((i % 2 ? bad : good).c_str(), "rb"), db);
      if (i % 2 == 0 && !YzrErrorsPending() && YzrGetMeshCount(db) == 1) ++*successes;
      YzrReleaseDatabase(&db);
      YzrClearErrors();
      // Closing all files each round clears this thread's file slots before the next load.
      YzrCloseAllFiles();
    }
  };
  int32_t first = 0, second = 0;
  std::thread a(run, &first);
  std::thread b(run, &second);
  a.join();
  b.join();
  // Each thread reaches 100, so the other thread's bad loads never spoiled a good load here.
  EXPECT_EQ(first, 100);
  EXPECT_EQ(second, 100);
}

}  // namespace
