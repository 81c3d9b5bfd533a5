/*
 * Tests the embedded-file pieces of the native writer. They check how ZnxNativeFileSource and
 * ZnxNativeBlobSource hand out chunks and rewind, and how ZnxEmbeddedFileCollector groups
 * consumers, skips property names and refuses files outside the allowed folders. They also check
 * the "Embedding" section that a binary export writes. The fixture tests rely on NativeWriterScene
 * for the scene, its folder, Export and ReadWrittenFile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/writer/znx_native_embedded_collector.h"
#include "sdk/io/native/writer/znx_native_embedded_sources.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"

namespace {

void EmbeddedWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> EmbeddedPattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Each byte is i * 131 XOR i >> 9, cut to 8 bits: i = 2 gives 262, stored as 6. The i >> 9 term
  // changes every 512 bytes, so blocks 512 apart differ.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
  return bytes;
}

TEST(NativeFileSource, ChunksFollowTheMaximumAndNeverStraddleLoads) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("exact.bin");
  const std::vector<uint8_t> bytes = EmbeddedPattern(0x80000);
  EmbeddedWriteFile(path, bytes);
  const struct {
    int64_t maximum;
    int64_t chunks;
    int64_t load;
  } cases[] = {{0x80000, 1, 0x80000}, {0x100000, 1, 0x80000}, {762, (0x80000 + 761) / 762, 0x80000 / 762 * 762}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    ZnxFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 1, true));
    ZnxNativeFileSource source(&file, static_cast<int64_t>(bytes.size()));
    std::vector<uint8_t> read;
    const void* chunk = nullptr;
    int64_t length = 0;
    int64_t chunks = 0;
    while (source.GetNextChunk(&chunk, &length, c.maximum)) {
      ++chunks;
      // Only a chunk that does not reach the end must have the full length. The final chunk may be
      // shorter.
      if (static_cast<int64_t>(read.size()) + length < static_cast<int64_t>(bytes.size())) {
        EXPECT_EQ(length, std::min<int64_t>(c.maximum, 0x80000));
      }
      read.insert(read.end(), static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + length);
    }
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(source.GetLastLoadSize(), c.load);
    EXPECT_EQ(read, bytes);
    // A null data pointer starts again from the first byte.
    chunk = nullptr;
    ASSERT_TRUE(source.GetNextChunk(&chunk, &length, 16));
    EXPECT_EQ(0, std::memcmp(chunk, bytes.data(), 16));
  }
}

TEST(NativeBlobSource, SecondPassStartsAtTheFirstByte) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxObject* owner = ZnxObject::Create(manager, "Owner");
  ZnxProperty blob = ZnxProperty::Create(owner, ZnxBlobDT, "Data");
  const char text[] = "0123456789";
  ASSERT_TRUE(blob.Set(ZnxBlob(text, 10)));
  ZnxNativeBlobSource source(blob);
  EXPECT_EQ(source.GetSize(), 10);
  // Each pass starts with a null chunk, which rewinds the source. The chunks are 4, 4 and 2 bytes,
  // and the second pass reads the same ten bytes again.
  for (int pass = 0; pass < 2; ++pass) {
    std::string read;
    const void* chunk = nullptr;
    int64_t length = 0;
    while (source.GetNextChunk(&chunk, &length, 4)) read.append(static_cast<const char*>(chunk), length);
    EXPECT_EQ(read, "0123456789");
  }
  manager->Destroy();
}

class NativeEmbeddedFiles : public NativeWriterScene {
 protected:
  // The value may hold several paths joined by '|'. The collector numbers them as parts from 0.
  // The returned property is not needed by the tests.
  ZnxProperty Url(ZnxObject* owner, const char* name, const std::string& text) {
    ZnxProperty property = ZnxProperty::Create(owner, ZnxXRefUrlDT, name);
    property.Set(ZnxString(text.c_str()));
    return property;
  }
};

TEST_F(NativeEmbeddedFiles, CollectorGroupsConsumersSkipsNamesAndRefusesOutsideFiles) {
  const std::string inside = mFolder.WriteFile("maps/wood.png", std::string(100, 'w'));
  ZnxTestFolder elsewhere;
  const std::string outside = elsewhere.Sub("secret.txt");
  EmbeddedWriteFile(outside, EmbeddedPattern(10));
  ZnxObject* first = ZnxObject::Create(static_cast<ZnxObject*>(mScene), "First");
  ZnxObject* second = ZnxObject::Create(static_cast<ZnxObject*>(mScene), "Second");
  Url(first, "A", inside);
  // "missing.png" names no file, so the inside path is recorded for part 1 of "B".
  Url(first, "B", "missing.png|" + inside);
  // The inside path is part 0 of "C". The outside path is refused, not collected.
  Url(second, "C", inside + "|" + outside);
  // This property names the inside file but is dropped by its name through the skip set.
  Url(second, "Skipped", inside);

  // Only mFolder is allowed, so files in the other test folder are refused.
  ZnxEmbeddedFileCollector collector(mManager, "", {"Skipped"}, {mFolder.Sub("")});
  collector.ProcessCollection(mScene);
  // All four references name the same inside file, so they fold into one entry keyed by that path.
  ASSERT_EQ(collector.GetFiles().size(), 1u);
  const ZnxEmbeddedFileCollector::FileEntry& entry = collector.GetFiles().begin()->second;
  ASSERT_EQ(entry.mConsumers.size(), 2u);
  using Uses = std::set<std::pair<std::string, int32_t>>;
  EXPECT_EQ(entry.mConsumers.at(first), (Uses{{"A", 0}, {"B", 1}}));
  EXPECT_EQ(entry.mConsumers.at(second), (Uses{{"C", 0}}));
  ASSERT_EQ(collector.GetRefused().size(), 1u);
  EXPECT_NE(collector.GetRefused().begin()->find("secret.txt"), std::string::npos);
}

TEST_F(NativeEmbeddedFiles, BinaryExportEmbedsOnlyFilesBesideTheScene) {
  const std::string inside = mFolder.Sub("wood.png");
  const std::vector<uint8_t> bytes = EmbeddedPattern(3000);
  EmbeddedWriteFile(inside, bytes);
  ZnxTestFolder elsewhere;
  const std::string outside = elsewhere.Sub("secret.txt");
  EmbeddedWriteFile(outside, EmbeddedPattern(10));
  ZnxObject* holder = ZnxObject::Create(static_cast<ZnxObject*>(mScene), "Holder");
  Url(holder, "Texture", inside);
  Url(holder, "Stolen", outside);

  // The option is set after the writer initialises. The ASCII export below still runs with it on.
  mAfterInitialize = [this] { SetOption("EMBEDDED", true); };
  ASSERT_TRUE(Export("embedded.znx", 0, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* embedding = file.Get("Embedding");
  ASSERT_NE(embedding, nullptr);
  // The file outside the scene's folder is not embedded, so exactly one "File" block is written.
  ASSERT_EQ(embedding->All("File").size(), 1u);
  const WrittenField* entry = embedding->Get("File");
  EXPECT_EQ(entry->Get("Filename")->Value(0), "wood.png");
  ASSERT_NE(entry->Get("Content"), nullptr);
  // The first value of "Content" is the byte count written before its block.
  EXPECT_EQ(entry->Get("Content")->Value(0), "3000");
  const WrittenField* consumer = entry->Get("Consumers")->Get("Consumer");
  ASSERT_NE(consumer, nullptr);
  // The consumer values are the object id, the property name and the part index.
  EXPECT_EQ(consumer->Value(1), "Texture");
  EXPECT_EQ(consumer->Value(2), "0");

  // ASCII files embed nothing; neither does an export with the option off.
  ASSERT_TRUE(Export("embedded.txt.znx", 1, "ZNX201600")) << ExportStatus();
  EXPECT_EQ(ReadWrittenFile(mPath).Get("Embedding"), nullptr);
  // The lambda replaces the earlier one, so this binary export runs with embedding off.
  mAfterInitialize = [this] { SetOption("EMBEDDED", false); };
  ASSERT_TRUE(Export("plain.znx", 0, "ZNX201600")) << ExportStatus();
  EXPECT_EQ(ReadWrittenFile(mPath).Get("Embedding"), nullptr);
}

}  // namespace
