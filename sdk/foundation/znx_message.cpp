/*
 * Implements the attribute bag behind SDK messages and the log messages built on it. Every value
 * goes in through SetBytes, which stores the Base64 text of its bytes under a name and ignores
 * later values for that name. Every getter comes back through Decode, which turns the text into a
 * zeroed block with a NUL after the bytes, so GetString and the number getters can read it as C
 * text. Log messages add factories that fill class name, raw text and key. They also add a
 * process-wide table of level names, created on first registration and deleted with its last
 * entry, and ExpandText, which translates the text and fills brace placeholders from the
 * attributes.
 */
#include "sdk/foundation/znx_message.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_base64.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_translation_table.h"

// ---- messages ------------------------------------------------------------------------------

ZnxMessage* ZnxMessage::Create(const char* className) { return ZnxNew<ZnxMessage>(className); }

// The class name is an ordinary attribute; a default-constructed message has none, so its
// GetClassName is empty and IsA is false.
ZnxMessage::ZnxMessage(const char* className) { SetString(kClassAttribute, className); }

ZnxMessage::~ZnxMessage() = default;

void ZnxMessage::Destroy() { ZnxDelete(this); }

ZnxMessage& ZnxMessage::SetBytes(const char* name, const void* data, int32_t length) {
  // Rejects a null name, a negative length and null data with bytes to copy; null data is accepted
  // when the length is 0.
  if (!name || length < 0 || (!data && length > 0)) return *this;
  if (mAttributes.Find(name)) return *this;
  ZnxString encoded;
  ZnxBase64::EncodeToString(data, length, encoded);
  mAttributes.Insert(name, encoded);
  return *this;
}

ZnxMessage& ZnxMessage::SetString(const char* name, const char* text) {
  if (!text) text = "";
  const size_t length = strlen(text);
  // Rejected at INT32_MAX and above because the added terminator would no longer fit an int32_t
  // length.
  if (length >= INT32_MAX) return *this;
  // The terminating NUL travels with the text.
  return SetBytes(name, text, static_cast<int32_t>(length + 1));
}

ZnxMessage& ZnxMessage::SetInt(const char* name, int32_t value) {
  char text[16];
  // The end passed to to_chars leaves the last byte free, so the NUL always has room; INT32_MIN
  // needs 11 of the 15 usable characters.
  const auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = '\0';
  return SetString(name, text);
}

ZnxMessage& ZnxMessage::SetDouble(const char* name, double value) {
  char text[32];
  // Without a precision to_chars writes the shortest text that reads back to the same double. On
  // failure result.ptr is the end given, so the NUL still lands in the reserved byte.
  const auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = '\0';
  return SetString(name, text);
}

bool ZnxMessage::Decode(const char* name, ZnxAutoFreePtr& bytes, int32_t& count) const {
  if (!name) return false;
  const auto* node = mAttributes.Find(name);
  if (!node) return false;
  const ZnxString& encoded = node->GetValue();
  const uint64_t length = encoded.GetLen();
  if (length > INT32_MAX) return false;
  // One spare byte terminates the bytes, so that text readers can stop at the end.
  const int32_t room = static_cast<int32_t>(length / 4 * 3);
  // Calloc zeroes the block, so the byte after the decoded ones is NUL whatever count turns out to
  // be.
  bytes.Reset(ZnxCalloc(static_cast<size_t>(room) + 1, 1));
  count = ZnxBase64::Decode(encoded.CStr(), static_cast<int32_t>(length), bytes.Get(), room);
  // Only a non-negative count from the decoder counts as success.
  return count >= 0;
}

bool ZnxMessage::HasAttribute(const char* name) const {
  return name && mAttributes.Find(name) != nullptr;
}

bool ZnxMessage::GetString(const char* name, ZnxString& text) const {
  ZnxAutoFreePtr bytes;
  int32_t count = 0;
  if (!Decode(name, bytes, count)) return false;
  // Up to the first NUL: texts carry theirs, raw bytes may carry none or several.
  text = bytes.As<const char>();
  return true;
}

bool ZnxMessage::GetInt(const char* name, int32_t& value) const {
  ZnxString text;
  if (!GetString(name, text)) return false;
  // Reads the leading integer of the text, so "42abc" gives 42; the bounds passed are the int32_t
  // range.
  value = static_cast<int32_t>(ZnxLeadingInteger(text.CStr(), INT32_MIN, INT32_MAX));
  return true;
}

bool ZnxMessage::GetDouble(const char* name, double& value) const {
  ZnxString text;
  if (!GetString(name, text)) return false;
  value = ZnxLeadingDouble(text.CStr());
  return true;
}

bool ZnxMessage::GetBool(const char* name, bool& value) const {
  ZnxString text;
  if (!GetString(name, text)) return false;
  // Exact and case-sensitive: "TRUE" or "1" give false, yet the call still returns true.
  value = text == "true";
  return true;
}

bool ZnxMessage::GetBytes(const char* name, void*& block, int32_t& length) const {
  ZnxAutoFreePtr bytes;
  int32_t count = 0;
  if (!Decode(name, bytes, count)) return false;
  // The block passes to the caller, who must free it.
  block = bytes.Release();
  length = count;
  return true;
}

ZnxString ZnxMessage::GetClassName() const {
  ZnxString name;
  // The result is ignored: a message without a class attribute gives the empty name.
  GetString(kClassAttribute, name);
  return name;
}

bool ZnxMessage::IsA(const char* name) const {
  if (!name) return false;
  ZnxString className;
  if (!GetString(kClassAttribute, className)) return false;
  // Tries the whole name first, then each ':'-separated part. For "ZnxLogMsg:Warning", "Warning"
  // matches the second part, while "ZnxLog" fails because its 6 characters differ from the first
  // part's 9.
  if (className == name) return true;
  const size_t wanted = strlen(name);
  const char* part = className.CStr();
  for (;;) {
    const char* colon = strchr(part, ':');
    const size_t length = colon ? static_cast<size_t>(colon - part) : strlen(part);
    if (length == wanted && strncmp(part, name, length) == 0) return true;
    // The last part has no colon after it, so its length is the rest of the string and the loop
    // ends there.
    if (!colon) return false;
    part = colon + 1;
  }
}

// ---- level names ---------------------------------------------------------------------------

namespace {

// Orders the level keys and compares them with C strings in either order.
struct LevelLess {
  bool operator()(const ZnxString& a, const ZnxString& b) const { return a < b; }
  bool operator()(const ZnxString& a, const char* b) const { return a < b; }
  bool operator()(const char* a, const ZnxString& b) const { return a < b; }
};
using LevelMap = ZnxMap<ZnxString, ZnxString, LevelLess>;

// Lives while it holds an entry, so that a process that ends between manager periods leaves
// nothing behind.
LevelMap* sLevels = nullptr;

// Class names of the SDK's log kinds with their levels; kinds not listed here, such as
// PluginError, show "LOG" unless registered separately.
constexpr const char* kDefaultLevels[][2] = {
    {"ZnxLogMsg", "LOG"},
    {"ZnxLogMsg:Debug", "DEBUG"},
    {"ZnxLogMsg:Info", "INFO"},
    {"ZnxLogMsg:Warning", "WARNING"},
    {"ZnxLogMsg:Fatal", "FATAL"},
    {"ZnxLogMsg:Error", "ERROR"},
    {"ZnxLogMsg:Progress", "PROGRESS"},
    {"ZnxLogMsg:BeginOp", "BEGIN-OP"},
    {"ZnxLogMsg:EndOp", "END-OP"},
    {"ZnxLogMsg:Journal", "JOURNAL"},
};

}  // namespace

void ZnxLogMsg::RegisterLevelName(const char* className, const char* levelName) {
  if (!className) return;
  // The map is created on first registration; UnregisterLevelName deletes it again when its last
  // entry goes.
  if (!sLevels) sLevels = ZnxNew<LevelMap>();
  auto [node, inserted] = sLevels->Insert(className, ZnxString(levelName ? levelName : ""));
  // Unlike message attributes, a second registration replaces the level; a null level is kept as
  // the empty text.
  if (node && !inserted) node->GetValue() = levelName ? levelName : "";
}

void ZnxLogMsg::UnregisterLevelName(const char* className) {
  if (!sLevels || !className) return;
  if (auto* node = sLevels->Find(className)) sLevels->Remove(node);
  // Deleting the emptied map lets GetLevelName answer "LOG" through its null check.
  if (sLevels->IsEmpty()) {
    ZnxDelete(sLevels);
    sLevels = nullptr;
  }
}

void ZnxLogMsg::RegisterDefaultLevelNames() {
  // Each entry goes through RegisterLevelName, so names already registered get their default level
  // again.
  for (const auto& entry : kDefaultLevels) RegisterLevelName(entry[0], entry[1]);
}

void ZnxLogMsg::UnregisterDefaultLevelNames() {
  for (const auto& entry : kDefaultLevels) UnregisterLevelName(entry[0]);
}

const char* ZnxLogMsg::GetLevelName() const {
  if (sLevels) {
    const ZnxString className = GetClassName();
    // Only the full class name is looked up; "ZnxLogMsg:Debug:Extra" would not borrow the Debug
    // level.
    if (const auto* node = sLevels->Find(className)) return node->GetValue().CStr();
  }
  return "LOG";
}

// ---- log messages --------------------------------------------------------------------------

ZnxLogMsg* ZnxLogMsg::Create(const char* className) { return ZnxNew<ZnxLogMsg>(className); }

// Raw text and key are always set, null becoming the empty text, so kMessageId is present on every
// factory message even without a key.
ZnxLogMsg* ZnxLogMsg::CreateKind(const char* className, const char* text, const char* key) {
  ZnxLogMsg* message = Create(className);
  message->SetString(kRawMessage, text ? text : "");
  message->SetString(kMessageId, key ? key : "");
  return message;
}

ZnxLogMsg* ZnxLogMsg::CreateDebug(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:Debug", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateInfo(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:Info", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateWarning(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:Warning", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateFatal(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:Fatal", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateError(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:Error", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateError(const ZnxStatus& status, const char* key) {
  return CreateKind("ZnxLogMsg:Error", status.GetErrorString(), key);
}
ZnxLogMsg* ZnxLogMsg::CreateProgress(const char* text, double progress, const char* key) {
  ZnxLogMsg* message = CreateKind("ZnxLogMsg:Progress", text, key);
  message->SetDouble("progress", progress);
  return message;
}
ZnxLogMsg* ZnxLogMsg::CreateBeginOp(const char* text, const char* key, double granularity,
                                    double initialCompleteness) {
  ZnxLogMsg* message = CreateKind("ZnxLogMsg:BeginOp", text, key);
  message->SetDouble("granularity", granularity);
  message->SetDouble("initial_completeness", initialCompleteness);
  return message;
}
ZnxLogMsg* ZnxLogMsg::CreateEndOp(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:EndOp", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateJournal(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:Journal", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateInvalidImages(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:InvalidImages", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateOOPRendererCrash(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:ZnxOOPRendererCrash", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateInsufficientDisk(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:InsufficientDisk", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreateInsufficientMemory(const char* text, const char* key) {
  return CreateKind("ZnxLogMsg:InsufficientMemory", text, key);
}
ZnxLogMsg* ZnxLogMsg::CreatePluginError(const char* text, uint32_t errorCode, const char* key) {
  ZnxLogMsg* message = CreateKind("ZnxLogMsg:PluginError", text, key);
  // The code is unsigned; its text keeps every value, where an int would wrap above 2^31.
  char digits[16];
  // A uint32_t needs at most 10 digits, well within the 15 usable bytes; 0xFFFFFFF0 becomes
  // "4294967280".
  const auto result = std::to_chars(digits, digits + sizeof digits - 1, errorCode);
  *result.ptr = '\0';
  message->SetString(kMessageCode, digits);
  return message;
}

// ---- expansion -----------------------------------------------------------------------------

namespace {

// Copies bytes into the buffer while counting its free space; a write that uses the last
// byte turns it into the terminator and stops the expansion.
class BoundedWriter {
 public:
  // mFree starts at the whole size, terminator included; ExpandText only builds a writer for a
  // size above 0.
  BoundedWriter(char* buffer, int32_t size) : mBuffer(buffer), mFree(size) {}

  bool Put(char c) {
    // A write that brings the free count to zero is overwritten by the terminator. With size 5 and
    // "abcde", 'e' lands at index 4 and becomes NUL, leaving "abcd" and false.
    mBuffer[mUsed++] = c;
    if (--mFree == 0) {
      mBuffer[mUsed - 1] = '\0';
      return false;
    }
    return true;
  }
  bool Put(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      if (!Put(text[i])) return false;
    }
    return true;
  }
  // Reached only while at least one byte is free, so mUsed is below the size: "abcd" with size 5
  // ends with its NUL at index 4 and true.
  void Finish() { mBuffer[mUsed] = '\0'; }

 private:
  char* mBuffer;
  int32_t mFree;
  int32_t mUsed = 0;
};

// The table's translation of a non-empty text that has an entry, else null.
const char* Lookup(const ZnxTranslationTable* table, const char* text) {
  // The empty text is never looked up, so a message without a key goes straight to its raw text.
  if (!table || !text || !*text || !table->HasEntry(text)) return nullptr;
  return table->Translate(text);
}

}  // namespace

bool ZnxLogMsg::ExpandText(char* buffer, int32_t size, const ZnxTranslationTable* table) const {
  // Bad buffers and missing or empty raw texts return false before anything is written, leaving
  // the buffer as it was.
  if (!buffer || size <= 0) return false;
  ZnxString raw;
  if (!GetString(kRawMessage, raw) || raw.IsEmpty()) return false;

  const char* text = raw.CStr();
  if (table) {
    ZnxString key;
    GetString(kMessageId, key);
    // The key's translation wins; the raw text's own entry is the fallback, and without either the
    // raw text is expanded as it stands.
    const char* translated = Lookup(table, key.CStr());
    if (!translated) translated = Lookup(table, raw.CStr());
    if (translated) text = translated;
  }

  BoundedWriter out(buffer, size);
  // Braces after the last closing one cannot open a placeholder; knowing where it is keeps a
  // text full of lone braces from being searched again for each of them.
  const char* lastClose = strrchr(text, '}');
  for (const char* at = text; *at;) {
    // An escaped brace gives a literal '{' and skips both characters, so \{name} is copied as text
    // and never substituted; any other backslash is copied unchanged.
    if (at[0] == '\\' && at[1] == '{') {
      if (!out.Put('{')) return false;
      at += 2;
      continue;
    }
    if (*at == '{' && lastClose && at < lastClose) {
      // The name runs to the first '}' after the brace, so in "{a{b}" it is "a{b".
      const char* close = strchr(at + 1, '}');
      if (close) {
        const ZnxString name(at + 1, static_cast<uint64_t>(close - at - 1));
        ZnxString value;
        bool written;
        // Values are translated through the table too; Lookup returns null when there is no table.
        if (GetString(name.CStr(), value)) {
          const char* shown = Lookup(table, value.CStr());
          if (!shown) shown = value.CStr();
          written = out.Put(shown, strlen(shown));
        } else {
          // An absent attribute leaves the placeholder in the output, braces and all.
          written = out.Put(at, static_cast<size_t>(close - at + 1));
        }
        if (!written) return false;
        at = close + 1;
        continue;
      }
    }
    // Any character that opens no placeholder, including a '{' past the last '}', is copied one at
    // a time.
    if (!out.Put(*at)) return false;
    ++at;
  }
  // Reached with at least one free byte left, since every Put that filled the buffer returned
  // false and ended the expansion.
  out.Finish();
  return true;
}

// ---- time stamp ----------------------------------------------------------------------------

char* ZnxLogTimeStamp(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return buffer;
  // The empty string is the answer whenever the time cannot be formatted.
  buffer[0] = '\0';
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (!localtime_r(&now.tv_sec, &local)) return buffer;
  // strftime returns 0 when the 19 characters and the NUL do not fit, and the buffer's contents
  // are then unspecified, hence the reset; a 5-byte buffer yields the empty string.
  if (strftime(buffer, static_cast<size_t>(size), "%Y-%m-%d %H:%M:%S", &local) == 0) {
    buffer[0] = '\0';
  }
  return buffer;
}
