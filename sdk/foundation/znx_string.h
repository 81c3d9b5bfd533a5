#pragma once
// The SDK's text type: one pointer to a NUL-terminated byte buffer (UTF-8 by convention, never
// decoded). No length or capacity is stored; every non-empty string owns a block of exactly
// length + 1 bytes, and every empty string points at one shared static zero byte, so empty
// strings never allocate.

#include <cstddef>
#include <cstdint>

class ZnxString {
 public:
  ZnxString() : mText(sEmpty) {}
  ZnxString(const ZnxString& other);
  // Steals the block and leaves the source empty.
  ZnxString(ZnxString&& other) noexcept : mText(other.mText) { other.mText = sEmpty; }
  ZnxString(const char* text);  // NOLINT: implicit by design, texts and strings mix freely
  // Copies exactly count bytes; the caller guarantees that many are readable.
  ZnxString(const char* text, uint64_t count);
  ZnxString(char character, uint64_t count);
  explicit ZnxString(int value);
  explicit ZnxString(float value);
  explicit ZnxString(double value);
  ~ZnxString();

  uint64_t GetLen() const;
  uint64_t Size() const { return GetLen(); }
  bool IsEmpty() const { return !mText || mText == sEmpty || mText[0] == '\0'; }
  char* Buffer() { return mText; }
  const char* Buffer() const { return mText; }
  const char* ConstBuffer() const { return mText; }
  const char* CStr() const { return mText; }
  // Out-of-range indexes give the shared empty text, never the string's own terminator.
  char* operator[](int32_t index);
  const char* operator[](int32_t index) const;
  char GetAt(int32_t index) const;

  ZnxString& operator=(const ZnxString& other);
  ZnxString& operator=(ZnxString&& other) noexcept;
  ZnxString& operator=(const char* text);
  ZnxString& operator=(char character);
  ZnxString& operator=(int value);
  ZnxString& operator=(float value);
  ZnxString& operator=(double value);
  ZnxString& Assign(const char* text, uint64_t count);
  ZnxString& Clear();
  ZnxString& Swap(ZnxString& other);

  ZnxString& operator+=(const ZnxString& other);
  ZnxString& operator+=(char character);
  ZnxString& operator+=(const char* text);
  ZnxString& operator+=(int value);
  ZnxString& operator+=(float value);
  ZnxString& operator+=(double value);
  ZnxString& Append(const char* text, uint64_t count);

  // -1, 0 or 1 by unsigned byte order; null is the empty text.
  int Compare(const char* text) const;
  // ASCII case folding only, as ZnxStricmp.
  int CompareNoCase(const char* text) const;

  ZnxString Upper() const;
  ZnxString Lower() const;

  ZnxString Mid(uint64_t start, uint64_t count) const;
  ZnxString Mid(uint64_t start) const;
  ZnxString Left(uint64_t count) const;
  ZnxString Right(uint64_t count) const;

  int32_t Find(char character, uint64_t start = 0) const;
  int32_t Find(const char* text, uint64_t start = 0) const;
  int32_t ReverseFind(char character) const;
  int32_t FindOneOf(const char* set, uint64_t start = 0) const;

  bool FindAndReplace(const char* pattern, const char* replacement, uint64_t start = 0);
  bool ReplaceAll(const char* pattern, const char* replacement);
  bool ReplaceChar(char from, char to);

  // kind: 0 the end, 1 the start, anything else both sides. A character of 0 means whitespace.
  ZnxString Trim(int kind = 2, char character = 0) const;
  // kind: 0 fill at the end, 1 at the start, 2 both sides; any other kind only truncates.
  ZnxString Pad(int kind, uint64_t length, char fill = ' ') const;

  uint64_t GetTokenCount(const char* delimiters) const;
  ZnxString GetToken(int32_t index, const char* delimiters) const;

  // Gives the string a fresh block of n + 1 bytes for the caller to fill through Buffer().
  bool AllocateBuffer(uint64_t n);
  // Hands the heap block to the caller (free it with ZnxFree); null for an empty string.
  char* DetachBuffer();

 private:
  void SetBytes(const char* bytes, size_t n);
  void AppendBytes(const char* bytes, size_t n);
  ZnxString Sub(uint64_t start, uint64_t count) const;
  void Adopt(char* block);

  static char sEmpty[1];
  char* mText;
};

bool operator==(const ZnxString& a, const ZnxString& b);
bool operator!=(const ZnxString& a, const ZnxString& b);
bool operator<(const ZnxString& a, const ZnxString& b);
bool operator<=(const ZnxString& a, const ZnxString& b);
bool operator>(const ZnxString& a, const ZnxString& b);
bool operator>=(const ZnxString& a, const ZnxString& b);
bool operator==(const ZnxString& a, const char* b);
bool operator!=(const ZnxString& a, const char* b);
bool operator<(const ZnxString& a, const char* b);
bool operator<=(const ZnxString& a, const char* b);
bool operator>(const ZnxString& a, const char* b);
bool operator>=(const ZnxString& a, const char* b);
bool operator==(const char* a, const ZnxString& b);
bool operator!=(const char* a, const ZnxString& b);
bool operator<(const char* a, const ZnxString& b);
bool operator<=(const char* a, const ZnxString& b);
bool operator>(const char* a, const ZnxString& b);
bool operator>=(const char* a, const ZnxString& b);

ZnxString operator+(const ZnxString& a, const ZnxString& b);
ZnxString operator+(const ZnxString& a, const char* b);
ZnxString operator+(const char* a, const ZnxString& b);
ZnxString operator+(const ZnxString& a, char b);
ZnxString operator+(char a, const ZnxString& b);
ZnxString operator+(const ZnxString& a, int b);
ZnxString operator+(int a, const ZnxString& b);
ZnxString operator+(const ZnxString& a, float b);
ZnxString operator+(float a, const ZnxString& b);
ZnxString operator+(const ZnxString& a, double b);

// printf-style text into a buffer of size bytes, cut to size - 1 characters and always
// terminated when size > 0. Returns the number of characters written.
int ZnxSnprintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// True when the character occurs in the set; the terminator is never a member.
bool ZnxIsCharInSet(char character, const char* set);

// Case-insensitive comparison with ASCII folding only (no locale): bytes are compared as
// unsigned after mapping 'A'-'Z' to 'a'-'z', so '_' sorts before letters. Null is the empty
// text. Negative, 0 or positive.
int ZnxStricmp(const char* a, const char* b);
int ZnxStrnicmp(const char* a, const char* b, size_t n);
