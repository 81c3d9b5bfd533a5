#pragma once
// The one object through which native scene files are read and written: a tree of named
// fields with typed values, in a binary or an ASCII container, divided into sections.
//
// Input files are untrusted. Every record is checked against its parent and the file before
// anything is allocated for it; a damaged file leaves "File is corrupted %s" (code 7) in the
// status and never makes the stream read or allocate beyond what the file holds.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/native/znx_file_header_info.h"

class ZnxStatus;
class ZnxFile;
#include "sdk/foundation/znx_stream.h"
struct ZnxFieldStreamState;
struct ZnxFieldValues;

class ZnxFieldStream {
 public:
  // wide: 64-bit record headers (files from version 7500 on).
  ZnxFieldStream(ZnxStatus* status, bool wide);
  virtual ~ZnxFieldStream();
  ZnxFieldStream(const ZnxFieldStream&) = delete;
  ZnxFieldStream& operator=(const ZnxFieldStream&) = delete;

  // Writes the current field's raw values to a file; see the definition for the rules.
  virtual bool ExtractEmbeddedFile(ZnxString& path, ZnxString& relativeName, const char* targetFolder,
                                   bool* written);

  // ---- Opening for reading
  bool OpenFile(const char* path, void* userData = nullptr, bool checksum = false, bool openFirstSection = true,
                ZnxFileHeaderInfo* info = nullptr);
  bool OpenFileLenient(const char* path, void* userData = nullptr, bool checksum = false,
                       bool openFirstSection = true, ZnxFileHeaderInfo* info = nullptr);
  bool OpenStream(ZnxUserStream* stream, void* streamData, void* userData = nullptr, bool checksum = false,
                  bool openFirstSection = true, ZnxFileHeaderInfo* info = nullptr);
  bool OpenMemory(const void* buffer, int64_t size, void* userData = nullptr, bool checksum = false,
                  bool openFirstSection = true, ZnxFileHeaderInfo* info = nullptr);
  bool OpenZnxFile(ZnxFile* file, void* userData = nullptr, bool checksum = false, bool openFirstSection = true,
                   ZnxFileHeaderInfo* info = nullptr);
  // Writes a pending section footer, closes the stream and resets the state. With both
  // arguments a memory stream hands back its block.
  bool Close(void** memoryBlock = nullptr, int64_t* memorySize = nullptr);

  // Reading a folder "<name>.znd" beside the file instead of the file itself (the data then
  // comes from "Project.txt" or "Project.bin" inside it). Off unless the caller asks.
  void SetSideDataRedirect(bool on);

  // ---- Header (container)
  bool ReadHeader(bool strict, bool checksum, bool openFirstSection, ZnxFileHeaderInfo* info);
  bool ReadBinaryMagic();
  bool ReadAsciiHeader();
  bool ReadHeaderExtension(int64_t* position, ZnxFileHeaderInfo* info);
  bool WriteBinaryMagic();
  bool WriteAsciiHeader();
  bool WriteHeaderExtension(const ZnxFileHeaderInfo* info);
  bool WriteFooter(int64_t sectionStart, int32_t version);
  bool ReadFooter(int64_t end, int64_t* sectionStart, int32_t* version);
  static int32_t NormalizeVersion(int32_t version);
  static void SplitVersionNumber(int32_t version, int32_t* major, int32_t* minor, int32_t* revision);

  // ---- Accessors
  bool IsBinary() const;
  bool IsEncrypted() const;
  bool IsWide() const;
  int32_t GetFileVersion() const;
  bool IsVersion2000OrLater() const;
  ZnxString GetFileName() const;
  void SetCacheSize(int32_t kib);
  int32_t GetCacheSize() const;
  void SetVersion7Mode(bool on);
  bool IsVersion7Mode() const;
  void SetCrossReferenceManager(void* manager);
  void* GetCrossReferenceManager() const;
  void SetNoDefinitionsFlag(bool on);
  bool GetNoDefinitionsFlag() const;
  // Reading: the most bytes the compressed arrays of one file may inflate to, all together.
  // A file's own budget is 256 times its size, at least 64 MiB and at most this cap (2 GiB
  // unless set); past it the read is corrupted, before anything is allocated.
  void SetInflatedArrayCap(int64_t bytes);
  int64_t GetInflatedArrayCap() const;
  // That budget for the file open for reading: a reader checks sizes that a file declares
  // (grid dimensions, counts) against it before it allocates for them.
  int64_t GetArrayBudget();
  bool WasMediaExtracted() const;
  ZnxStatus* GetStatus() const;

  // ---- Sections
  bool OpenFirstSection() { return OpenSection(0); }
  bool OpenSection(int32_t index);
  int32_t GetSectionCount() const;
  int32_t GetEmbeddedSectionCount() const;
  bool OpenEmbeddedSection(int32_t index) { return OpenSection(index + 1); }
  int32_t GetCurrentSectionIndex() const;
  int32_t GetCurrentSectionVersion() const;
  int32_t GetEmbeddedVersion(int32_t index) const;
  int64_t GetSectionStart(int32_t index) const;
  void ResetSection();
  bool CloseSection();
  bool AppendSection(bool replaceLast);

  bool WritePassword(const char* password);
  bool HasPassword() const;
  bool CheckPassword(const char* password);

  // ---- Navigation
  int32_t GetFieldNameCount() const;
  const char* GetFieldName(int32_t index) const;
  int32_t GetFieldCount(const char* name) const;
  bool OpenField(const char* name);
  bool OpenFieldOccurrence(const char* name, int32_t occurrence);
  bool OpenFieldAt(int32_t nameIndex, int32_t occurrence);
  void CloseField();
  void RewindBlock();
  bool HasBlock() const;
  bool EnterBlock();
  bool LeaveBlock();
  int32_t GetBlockDepth() const;
  int32_t GetValueCount() const;
  int32_t GetRemainingValueCount() const;
  char GetValueType() const;

  // ---- Typed reads: value form, then field form.
  char ReadChar();
  int8_t ReadByte();
  uint8_t ReadUnsignedByte();
  int16_t ReadShort();
  uint16_t ReadUnsignedShort();
  int32_t ReadInt();
  uint32_t ReadUInt();
  bool ReadBool();
  int64_t ReadInt64();
  uint64_t ReadUInt64();
  float ReadFloat();
  double ReadDouble();
  // Valid until the next string, array or decoded raw read of this occurrence.
  const char* ReadString();
  const void* ReadRaw(int32_t* length);
  ZnxTime ReadTime();
  void ReadTimeSpan(ZnxTime* start, ZnxTime* stop);
  void ReadFloats(float* values, int32_t count);
  void ReadDoubles(double* values, int32_t count);
  void ReadInts(int32_t* values, int32_t count);

  char ReadCharField(const char* name, char def = 0);
  int8_t ReadByteField(const char* name, int8_t def = 0);
  uint8_t ReadUnsignedByteField(const char* name, uint8_t def = 0);
  int16_t ReadShortField(const char* name, int16_t def = 0);
  uint16_t ReadUnsignedShortField(const char* name, uint16_t def = 0);
  int32_t ReadIntField(const char* name, int32_t def = 0);
  uint32_t ReadUIntField(const char* name, uint32_t def = 0);
  bool ReadBoolField(const char* name, bool def = false);
  int64_t ReadInt64Field(const char* name, int64_t def = 0);
  uint64_t ReadUInt64Field(const char* name, uint64_t def = 0);
  float ReadFloatField(const char* name, float def = 0.0f);
  double ReadDoubleField(const char* name, double def = 0.0);
  const char* ReadStringField(const char* name, const char* def = "");
  const void* ReadRawField(const char* name, int32_t* length);
  ZnxTime ReadTimeField(const char* name);
  void ReadTimeSpanField(const char* name, ZnxTime* start, ZnxTime* stop);
  void ReadFloatsField(const char* name, float* values, int32_t count, const float* def = nullptr);
  void ReadDoublesField(const char* name, double* values, int32_t count, const double* def = nullptr);

  // Arrays: pointer and count; count 0 and a pointer to an empty array when the value is not
  // an array of that type or cannot be decoded. type 0 uses the element type's own byte.
  const bool* ReadBoolArray(int32_t* count, char type = 0);
  const int8_t* ReadCharArray(int32_t* count, char type = 0);
  const uint8_t* ReadUnsignedCharArray(int32_t* count, char type = 0);
  const int16_t* ReadShortArray(int32_t* count, char type = 0);
  const uint16_t* ReadUnsignedShortArray(int32_t* count, char type = 0);
  const int32_t* ReadIntArray(int32_t* count, char type = 0);
  const uint32_t* ReadUnsignedIntArray(int32_t* count, char type = 0);
  const float* ReadFloatArray(int32_t* count, char type = 0);
  const double* ReadDoubleArray(int32_t* count, char type = 0);
  const int64_t* ReadInt64Array(int32_t* count, char type = 0);
  const uint64_t* ReadUnsignedInt64Array(int32_t* count, char type = 0);
  // The same arrays inflated or copied straight into the caller's memory, with the same
  // checks: once the value's count is known and checked, place(context, count) gives room for
  // count values, or null to refuse. The values placed, or null with count 0 when the value is
  // no such array, is refused or cannot be decoded (its room may then hold part of it).
  using ArrayPlacer = void* (*)(void* context, int64_t count);
  int32_t* PlaceIntArray(int32_t* count, ArrayPlacer place, void* context, char type = 0);
  double* PlaceDoubleArray(int32_t* count, ArrayPlacer place, void* context, char type = 0);

  // ---- Creating
  bool CreateFile(const char* path, void* userData, int32_t version, bool binary, bool encrypted);
  bool CreateStream(ZnxUserStream* stream, void* streamData, void* userData, int32_t version, bool binary,
                    bool encrypted);
  bool CreateMemory(void* buffer, int64_t size, void* userData, bool binary, bool encrypted, ZnxFileHeaderInfo* info);
  bool FinishCreate();
  bool BeginHeaderExtension();
  bool EndHeaderExtension();
  bool StartFirstSection();
  bool CreateFileWithHeader(const char* path, void* userData, bool binary, bool encrypted,
                            const ZnxFileHeaderInfo* info);
  bool CreateStreamWithHeader(ZnxUserStream* stream, void* streamData, void* userData, bool binary, bool encrypted,
                              const ZnxFileHeaderInfo* info);
  bool CreateFileAsGiven(const char* path, void* userData, bool binary, bool encrypted, ZnxFileHeaderInfo* info);

  // ---- Writing
  void BeginField(const char* name);
  void EndField();
  void BeginBlock();
  void EndBlock();
  void BeginObject(const char* name, const char* value, const char* type);
  void EndObject();
  void WriteComment(const char* text);

  void WriteChar(char value);
  void WriteBool(bool value);
  void WriteByte(int8_t value);
  void WriteUnsignedByte(uint8_t value);
  void WriteShort(int16_t value);
  void WriteUnsignedShort(uint16_t value);
  void WriteInt(int32_t value);
  void WriteUInt(uint32_t value);
  void WriteInt64(int64_t value);
  void WriteUInt64(uint64_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);
  void WriteString(const char* text);
  void WriteZnxString(const ZnxString& text);
  void WriteTime(const ZnxTime& time);
  void WriteTimeSpan(const ZnxTime& start, const ZnxTime& stop);
  void WriteRaw(const void* bytes, int64_t length);
  void WriteFloats(const float* values, int32_t count);
  void WriteDoubles(const double* values, int32_t count);

  void WriteCharField(const char* name, char value);
  void WriteBoolField(const char* name, bool value);
  void WriteByteField(const char* name, int8_t value);
  void WriteUnsignedByteField(const char* name, uint8_t value);
  void WriteShortField(const char* name, int16_t value);
  void WriteUnsignedShortField(const char* name, uint16_t value);
  void WriteIntField(const char* name, int32_t value);
  void WriteUIntField(const char* name, uint32_t value);
  void WriteInt64Field(const char* name, int64_t value);
  void WriteUInt64Field(const char* name, uint64_t value);
  void WriteFloatField(const char* name, float value);
  void WriteDoubleField(const char* name, double value);
  void WriteStringField(const char* name, const char* text);
  void WriteTimeField(const char* name, const ZnxTime& time);
  void WriteTimeSpanField(const char* name, const ZnxTime& start, const ZnxTime& stop);
  void WriteRawField(const char* name, const void* bytes, int64_t length);
  void WriteFloatsField(const char* name, const float* values, int32_t count);
  void WriteDoublesField(const char* name, const double* values, int32_t count);

  // count elements of `components` scalars each, `stride` bytes apart (0: packed).
  void WriteBoolArray(int64_t count, const bool* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteCharArray(int64_t count, const int8_t* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteUnsignedCharArray(int64_t count, const uint8_t* data, int32_t components = 1, int64_t stride = 0,
                              char type = 0);
  void WriteShortArray(int64_t count, const int16_t* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteUnsignedShortArray(int64_t count, const uint16_t* data, int32_t components = 1, int64_t stride = 0,
                               char type = 0);
  void WriteIntArray(int64_t count, const int32_t* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteUnsignedIntArray(int64_t count, const uint32_t* data, int32_t components = 1, int64_t stride = 0,
                             char type = 0);
  void WriteFloatArray(int64_t count, const float* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteDoubleArray(int64_t count, const double* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteInt64Array(int64_t count, const int64_t* data, int32_t components = 1, int64_t stride = 0, char type = 0);
  void WriteUnsignedInt64Array(int64_t count, const uint64_t* data, int32_t components = 1, int64_t stride = 0,
                               char type = 0);

  int64_t GetRawSizeLimit() const;
  void SetCompression(bool on);
  bool IsCompressionActive() const;
  void SetCompressionThreshold(int64_t bytes);
  int64_t GetCompressionThreshold() const;
  void SetCompressionLevel(int32_t level);
  int32_t GetCompressionLevel() const;

  // ---- Embedded files, folders and paths
  bool EmbedFile(const char* path, const char* alternativePath);
  ZnxString GetMediaFolder(bool create, const char* baseFolder = nullptr);
  void SetStoredMediaFolder(const char* folder);
  ZnxString GetStoredMediaFolder() const;
  ZnxString GetTemplatesFolder(const char* dottedName, bool create);
  ZnxString GetSideDataFolder(bool create);
  ZnxString GetFullPath(const char* name) const;
  ZnxString GetRelativeToFile(const char* path) const;
  ZnxString GetRelativeFolderPath(const char* path) const;
  static ZnxString GetTempFileName(const char* path);
  static bool ReplaceWithTempFile(const char* path, char* message, int32_t messageSize);

 private:
  // The ".znm" folder inside a cross-reference project: project / checksum of the scene path /
  // name.znm, each created; empty when it cannot be made.
  ZnxString ProjectMediaFolder(const class ZnxXRefManager* xref, const char* project) const;
  bool OpenPrepared(bool strict, bool checksum, bool openFirstSection, ZnxFileHeaderInfo* info);
  bool OpenPath(const char* path, bool strict, bool checksum, bool openFirstSection, ZnxFileHeaderInfo* info);
  bool CreatePrepared(int32_t version, bool binary, bool encrypted);
  bool WriteHeaderSteps(const ZnxFileHeaderInfo* info);
  bool ParseBlock(int64_t start, bool topLevel, struct ZnxFieldBlock** out);
  // A large binary block of a stream open for reading only is parsed lazily: its records'
  // places and names in one pass, their values when opened. Unsuited: it holds large lists.
  enum class LazyParse { kParsed, kCorrupt, kUnsuited };
  static constexpr int64_t kLazyBlockBytes = 65536;
  static constexpr int64_t kLazyListBytes = 4096;
  LazyParse ParseLazyBlock(struct ZnxFieldBlock* block, int64_t start, int64_t limit);
  // The values of a block's record (index in file order) of the entry; null when a lazy record
  // cannot be read back, reported as corrupted.
  ZnxFieldValues* OpenRecord(struct ZnxFieldBlock* b, int32_t entry, int32_t record);
  bool OpenEntryOccurrence(struct ZnxFieldBlock* b, int32_t entry, int32_t occurrence);
  bool CheckSectionAuthenticity(struct ZnxFieldBlock* top);
  void ReadPasswordRecord(struct ZnxFieldBlock* top);
  void Corrupted();
  // Counts an array about to be inflated against the file's budget; false, with the status
  // set, when it would go past.
  bool ChargeInflatedArray(int64_t bytes);
  ZnxFieldValues* Current() const;
  bool NextValue(int64_t* index) const;
  bool ValueBytes(int64_t index, void* out, int32_t size) const;
  const char* ValueText(int64_t index) const;
  template <typename T>
  const T* ReadArrayOf(int32_t* count, char wanted, char type, ArrayPlacer place = nullptr, void* context = nullptr);
  bool WriteAllowed();
  bool WriteBytes(const void* bytes, int64_t size);
  bool WriteNumber(uint64_t value);
  void PatchPending(int32_t level, int64_t endOffset);
  void WriteNullRecord();
  void WriteScalar(char type, const void* payload, int32_t size, const char* text, bool isString);
  void WriteAsciiText(const char* text, bool isString);
  void WriteStoredString(const char* bytes, int64_t length);
  void WriteArray(char type, char defaultType, int32_t elementSize, int64_t count, const void* data,
                  int32_t components, int64_t stride, int32_t kind);
  void CloseWrittenSection();
  void WriteAuthenticityRecords();
  bool ExtractTo(const ZnxString& folder, const ZnxString& incoming, ZnxString* target, bool* written);

  ZnxStatus* mStatus;
  ZnxFieldStreamState* mState;
};
