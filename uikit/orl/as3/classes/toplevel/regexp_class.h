#pragma once
// RegExp: regular expressions compiled and run by PCRE2 on the UTF-8 bytes of the subject. What
// scripts see (lastIndex, a match's index) counts characters, as every String method does: a
// script cuts the subject at those positions with substr and slice. The match start and length
// that the String pattern methods read are byte offsets. The String pattern methods drive its
// exec step. Subjects may hold any bytes: a text with a lone
// surrogate or a malformed sequence is matched around them, never read as UTF-8 it is not.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstddef>
#include <cstdint>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace Calyxa {
class ASString;
class StringBuffer;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class RegExpInstance : public Instance {
 public:
  // The flags beside global, as the letters i, m, s and x set them.
  enum Flag : uint32_t { Flag_IgnoreCase = 1, Flag_Multiline = 2, Flag_DotAll = 4, Flag_Extended = 8 };

  explicit RegExpInstance(InstanceTraits* traits) : Instance(traits) {}
  ~RegExpInstance() override;
  RegExpInstance(const RegExpInstance&) = delete;
  RegExpInstance& operator=(const RegExpInstance&) = delete;

  // new RegExp(pattern, flags): a pattern that does not compile leaves an instance that never
  // matches; a RegExp pattern with flags given raises TypeError 1100.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The exec step: from lastIndex when global (else from 0), the match Array with its groups,
  // index and input in out, and true. False, with null in out, when nothing matched (lastIndex
  // stays) or memory ran short (MemoryError pending).
  bool Exec(const ASString& subject, Value& out);
  // The exec step without the match Array: lastIndex moves as exec moves it, and the match's
  // byte range is the match start and length. True when it matched.
  bool Advance(const ASString& subject) { return Step(subject) != 0; }
  // One search in text from byte offset start, without a match object: the match's byte range,
  // also kept as the instance's match start and length. False when nothing matched.
  bool Find(const char* text, size_t size, size_t start, size_t& matchStart, size_t& matchEnd);
  // The byte range of group n (1 up) of the last match; false when it took no part.
  bool GetGroup(int n, size_t& from, size_t& to) const;
  // The number of groups the pattern has (0 when it did not compile).
  int GetGroupCount() const;

  const String& GetSource() const { return source_; }
  bool IsGlobal() const { return global_; }
  void SetGlobal(bool global) { global_ = global; }
  // In characters.
  int32_t GetLastIndex() const { return lastIndex_; }
  void SetLastIndex(int32_t index) { lastIndex_ = index; }
  int32_t GetMatchStart() const { return matchStart_; }
  int32_t GetMatchLength() const { return matchLength_; }
  bool HasFlag(Flag flag) const { return (flags_ & flag) != 0; }
  // "/source/flags".
  bool AppendText(StringBuffer& out) const;
  // The letters g, i, m, s and x of the flags that are set, in that order.
  void AppendFlags(StringBuffer& out) const;

 private:
  // The PCRE2 match with the instance's pattern: its pair count, or 0 when it did not match.
  int Run(const char* text, size_t size, size_t start);
  // The exec step's search and lastIndex move: Run's pair count.
  int Step(const ASString& subject);
  // The byte offset of a character index of the subject; false past its end. The walk starts
  // where the last step left off when that was in the same subject, so that an exec loop walks
  // its subject once.
  bool ByteOfChar(const ASString& subject, int64_t chars, size_t& bytes) const;
  // The character index of a byte offset on a character boundary, counted from the last step's
  // start when the offset lies past it.
  int64_t CharOfByte(const char* text, size_t size, size_t bytes) const;
  void Compile();
  // A match's input: the subject up to its first NUL (the subject itself when it holds none).
  Value InputOf(const ASString& subject);
  // Adds a property per named group to a match Array.
  bool AddNamedGroups(Object& match, const char* text, int pairs);

  pcre2_real_code_8* code_ = nullptr;
  pcre2_real_match_data_8* matchData_ = nullptr;
  int32_t matchStart_ = -1;
  int32_t matchLength_ = 0;
  int matchPairs_ = 0;  // the pairs of the last match
  String source_;
  bool global_ = false;
  int32_t lastIndex_ = 0;  // characters
  // Where the last step started and ended, in both units, on cursorSubject_ (held).
  ASStringNode* cursorSubject_ = nullptr;
  size_t startBytes_ = 0;
  int64_t startChars_ = 0;
  size_t endBytes_ = 0;
  int64_t endChars_ = 0;
  uint32_t flags_ = 0;
  bool namedGroups_ = false;
  bool jitTried_ = false;
  // The subject InputOf measured last and its input, each held.
  ASStringNode* inputSubject_ = nullptr;
  ASStringNode* inputText_ = nullptr;
};

class RegExpClass : public Class {
 public:
  explicit RegExpClass(ClassTraits* traits) : Class(traits) {}
  // RegExp called as a function: the text of the RegExp new would make.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

// The RegExp instance behind a value, or null.
RegExpInstance* AsRegExp(const Value& v);

// Bytes of the UTF-8 character at pos, at least one (also at the end and on a malformed
// sequence): how far a search steps past an empty match.
size_t CharBytesAt(const char* text, size_t size, size_t pos);

extern const ClassTypeRecord kRegExpType;
extern const ClassInfoRecord kRegExpClassInfo;

}  // namespace Calyxa::Orl::AS3
