#pragma once
// Strategies that rewrite object names into a convention and back, and make clashing names
// unique in a way that can be undone.
//
// ZnxNameCounter numbers repeats: Cube, Cube1, Cube2. ZnxRenamingStrategy converts
// separators, replaces characters other formats cannot carry, prefixes a leading digit with
// "_", and marks clashes with "_ncl1_" (exact), "_ncl2_" (case only) and "_NSclash" (name
// space); decoding restores the names. Names are those of ZnxObjectName: the strategy reads
// and writes its current name and name space.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"

class ZnxNode;

// A name handed out and how many times it has been seen again.
struct ZnxNameUse {
  explicit ZnxNameUse(const char* name) : mName(name) {}
  ZnxString mName;
  int32_t mCount = 0;
};

class ZnxNameRewriter {
 public:
  virtual ~ZnxNameRewriter() = default;
  // Forgets every name seen.
  virtual void Clear() = 0;
  // Rewrites the name; true when it changed it.
  virtual bool Rename(ZnxObjectName& name) = 0;
  // A new strategy of the same kind with nothing seen (ZnxDelete it), or null.
  virtual ZnxNameRewriter* Clone() const = 0;
};

class ZnxNameCounter : public ZnxNameRewriter {
 public:
  ZnxNameCounter() = default;
  ~ZnxNameCounter() override;
  ZnxNameCounter(const ZnxNameCounter&) = delete;
  ZnxNameCounter& operator=(const ZnxNameCounter&) = delete;

  void Clear() override;
  // A name seen before becomes that name followed by how often it was seen again; numbered
  // names are not recorded themselves.
  bool Rename(ZnxObjectName& name) override;
  ZnxNameRewriter* Clone() const override;

 private:
  ZnxArray<ZnxNameUse*> mUses;
  ZnxMap<ZnxString, ZnxNameUse*> mByName;
};

// Owns a list of name records and finds them by exact name and, when asked, without regard
// to ASCII case (the first record of each folded name answers).
class ZnxNameUseTable {
 public:
  ZnxNameUseTable() = default;
  ~ZnxNameUseTable() { Clear(); }
  ZnxNameUseTable(const ZnxNameUseTable&) = delete;
  ZnxNameUseTable& operator=(const ZnxNameUseTable&) = delete;

  ZnxNameUse* Add(const char* name);
  ZnxNameUse* FindExact(const char* name) const;
  ZnxNameUse* FindFolded(const char* name) const;
  int32_t GetCount() const { return mUses.GetCount(); }
  void Clear();

 private:
  ZnxArray<ZnxNameUse*> mUses;
  ZnxMap<ZnxString, ZnxNameUse*> mExact;
  ZnxMap<ZnxString, ZnxNameUse*> mFolded;
};

class ZnxRenamingStrategy : public ZnxNameRewriter {
 public:
  enum Direction : int32_t { eEncode = 0, eDecode = 1 };
  enum Pass : int32_t { eNoPass = 0, eExactClashPass = 1, eCaseClashPass = 2 };

  // The second argument has no effect.
  explicit ZnxRenamingStrategy(int32_t direction, bool unused = false);
  ~ZnxRenamingStrategy() override = default;

  void Clear() override {}
  bool Rename(ZnxObjectName& name) override;
  ZnxNameRewriter* Clone() const override { return nullptr; }

  virtual const ZnxString& GetNameSpacePart() const { return mNameSpacePart; }
  virtual void SetSourceSeparator(const char* separator);
  virtual void SetTargetSeparator(const char* separator);
  virtual void SetCaseSensitive(bool on) { mCaseSensitive = on; }
  virtual void SetReplaceInvalidCharacters(bool on) { mReplaceInvalid = on; }
  virtual void SetPrefixDigits(bool on) { mPrefixDigits = on; }

  // Gives a name-space piece that repeats one of an ancestor's pieces below the first a
  // "_NSclash" number, for the node and its subtree.
  virtual bool ResolveNameSpaceClashes(ZnxNode* node, bool clearCounters);
  virtual bool RemoveNameSpaceClashSuffixes(ZnxNode* node);
  // The distinct name-space pieces of the node's ancestors, nearest first; the array owns
  // the strings (its Clear frees them).
  virtual void CollectAncestorNameSpaces(ZnxNode* node, ZnxArray<ZnxString*>& pieces);
  virtual bool ReplaceNameSpacePiece(ZnxNode* node, const char* piece, const char* newPiece);
  virtual bool ConvertName(ZnxObjectName& name);
  virtual bool RestoreName(ZnxObjectName& name);
  virtual ZnxString& ReplaceInvalidCharacters(ZnxString& name, const char* replacement,
                                              bool keepNameSpace);

  // Changing the pass forgets the names used so far.
  void SetPass(int32_t pass);
  int32_t GetPass() const { return mPass; }
  int32_t GetDirection() const { return mDirection; }

 private:
  char Separator() const { return mTargetSeparator.IsEmpty() ? ':' : mTargetSeparator.GetAt(0); }
  void ConvertSeparators(ZnxString& text) const;
  // Sets the node's name and the name space before its last separator.
  void StoreNodeName(ZnxNode* node, const ZnxString& name) const;

  int32_t mDirection;
  int32_t mPass = eNoPass;
  ZnxNameUseTable mUsedNames;
  ZnxNameUseTable mNameSpaceCounters;
  bool mCaseSensitive = false;
  bool mReplaceInvalid = true;
  bool mPrefixDigits = false;
  ZnxString mNameSpacePart;
  ZnxString mSourceSeparator{":"};
  ZnxString mTargetSeparator{":"};
};

// The text after its first "::", or the whole text when there is none.
ZnxString ZnxStripNameSpacePrefix(const char* text);
