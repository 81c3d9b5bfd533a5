#pragma once
// Messages that the SDK sends to its listeners while it imports, exports and processes: a bag
// of named attributes with a class name ("ZnxLogMsg:Error" ...). Values are kept as Base64
// text of their bytes, so any byte sequence fits. The log messages add a text template with
// placeholders in braces, a localisation key and a level name shown in written log lines.

#include <cstdint>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"

class ZnxStatus;
class ZnxTranslationTable;

class ZnxMessage {
 public:
  static ZnxMessage* Create(const char* className);

  ZnxMessage() = default;
  explicit ZnxMessage(const char* className);
  ZnxMessage(const ZnxMessage&) = delete;
  ZnxMessage& operator=(const ZnxMessage&) = delete;

  // Runs the destructor and gives the memory back with ZnxFree: for messages from Create and
  // the factories only.
  virtual void Destroy();
  virtual ~ZnxMessage();
  virtual ZnxString GetTypeName() const { return "ZnxMessage"; }

  // Setters keep the first value of a name: setting a present name changes nothing.
  ZnxMessage& SetString(const char* name, const char* text);
  ZnxMessage& SetBytes(const char* name, const void* data, int32_t length);
  // Numbers are kept as their text ("C" conventions, doubles with round-trip precision).
  ZnxMessage& SetInt(const char* name, int32_t value);
  ZnxMessage& SetDouble(const char* name, double value);

  // Getters answer false and leave their outputs untouched when the name is absent.
  bool GetString(const char* name, ZnxString& text) const;
  bool GetInt(const char* name, int32_t& value) const;
  bool GetDouble(const char* name, double& value) const;
  // True exactly when the text is "true".
  bool GetBool(const char* name, bool& value) const;
  // A new ZnxMalloc block (the caller frees it) with the bytes, and their number.
  bool GetBytes(const char* name, void*& block, int32_t& length) const;
  bool HasAttribute(const char* name) const;

  // True when the class name is the name or one of its ':'-separated parts is.
  bool IsA(const char* name) const;
  ZnxString GetClassName() const;

  static constexpr const char* kClassAttribute = "ZnxMessageClass";

 private:
  struct ByteLess {
    bool operator()(const ZnxString& a, const ZnxString& b) const { return a < b; }
    bool operator()(const ZnxString& a, const char* b) const { return a < b; }
    bool operator()(const char* a, const ZnxString& b) const { return a < b; }
  };
  // Decoded bytes of a present attribute in a fresh block, NUL after the last byte; false
  // when absent or undecodable.
  bool Decode(const char* name, ZnxAutoFreePtr& bytes, int32_t& count) const;

  ZnxMap<ZnxString, ZnxString, ByteLess> mAttributes;
};

class ZnxLogMsg : public ZnxMessage {
 public:
  static constexpr const char* kRawMessage = "ZnxLogMsgRawMessage";
  static constexpr const char* kMessageId = "ZnxLogMsgID";
  static constexpr const char* kMessageCode = "ZnxLogMsgMessageCode";

  static ZnxLogMsg* Create(const char* className);
  ZnxLogMsg() = default;
  explicit ZnxLogMsg(const char* className) : ZnxMessage(className) {}

  ZnxString GetTypeName() const override { return "ZnxLogMsg"; }
  // Expands the text into buffer (size bytes, terminator included); true when it all fit.
  // With a table, the key (else the raw text) and the placeholder values are translated.
  virtual bool ExpandText(char* buffer, int32_t size, const ZnxTranslationTable* table) const;
  // The level registered for the class name, "LOG" when there is none.
  virtual const char* GetLevelName() const;

  static void RegisterLevelName(const char* className, const char* levelName);
  static void UnregisterLevelName(const char* className);
  // The ten level names of the SDK's log kinds, in and out in one step.
  static void RegisterDefaultLevelNames();
  static void UnregisterDefaultLevelNames();

  // Factories: a null text or key is stored as the empty text.
  static ZnxLogMsg* CreateDebug(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateInfo(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateWarning(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateFatal(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateError(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateError(const ZnxStatus& status, const char* key = nullptr);
  static ZnxLogMsg* CreateProgress(const char* text, double progress, const char* key = nullptr);
  static ZnxLogMsg* CreateBeginOp(const char* text, const char* key, double granularity,
                                  double initialCompleteness);
  static ZnxLogMsg* CreateEndOp(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateJournal(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateInvalidImages(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateOOPRendererCrash(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateInsufficientDisk(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreateInsufficientMemory(const char* text, const char* key = nullptr);
  static ZnxLogMsg* CreatePluginError(const char* text, uint32_t errorCode,
                                      const char* key = nullptr);

 private:
  static ZnxLogMsg* CreateKind(const char* className, const char* text, const char* key);
};

// The current local time as "%Y-%m-%d %H:%M:%S" (callers give 20 bytes); returns buffer.
char* ZnxLogTimeStamp(char* buffer, int32_t size);
