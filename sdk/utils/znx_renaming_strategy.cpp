/*
 * Rewrites object names as they are written and read. ZnxRenamingStrategy encodes a name by
 * converting separators, replacing characters and suffixing repeats, recording each result in a
 * ZnxNameUseTable, and decodes by stripping those suffixes. SetPass picks which clash kinds are
 * handled and empties the table when the pass changes. A second group of methods renames
 * name-space pieces that repeat within a node hierarchy, and removes those renamings again.
 * ZnxNameCounter is a simpler rewriter that appends a bare count to repeated names.
 */
#include "sdk/utils/znx_renaming_strategy.h"

#include <cstring>
#include <unordered_set>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_name_escaping.h"
#include "sdk/scene/znx_node.h"

namespace {

// Exact, case and name-space clashes each get their own tag, and decoding searches for these tags
// to know what to strip.
constexpr const char kExactClashTag[] = "_ncl1_";
constexpr const char kCaseClashTag[] = "_ncl2_";
constexpr const char kNameSpaceClash[] = "_NSclash";
// Hierarchies from files may be deep or malformed; walks stop after this many nodes.
constexpr int32_t kMaxWalk = 1 << 24;

bool IsNameDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters and digits count, so bytes of 0x80 and above are treated as invalid.
bool IsAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Null reads as empty; case-insensitive look-ups key on this lower-cased form.
ZnxString Folded(const char* text) { return ZnxString(text ? text : "").Lower(); }

// Clearing a string-pointer array frees its strings.
void DeletePieces(ZnxArray<ZnxString*>& pieces) { pieces.Clear(); }

bool ContainsPiece(const ZnxArray<ZnxString*>& pieces, const ZnxString& piece) {
  for (const ZnxString* p : pieces) {
    if (*p == piece) return true;
  }
  return false;
}

// Visits the node and its subtree depth first, children in order, the node before them.
// The visitor answers whether to descend into the node's children.
template <typename Visit>
void WalkSubtree(ZnxNode* node, Visit visit) {
  if (!node) return;
  ZnxArray<ZnxNode*> stack;
  stack.Add(node);
  // A hierarchy that loops would otherwise be walked round until the cap.
  std::unordered_set<ZnxNode*> seen;
  int32_t visited = 0;
  while (!stack.IsEmpty() && visited++ < kMaxWalk) {
    ZnxNode* at = stack.RemoveLast();
    // A node reached a second time is dropped, and a visitor answering false keeps that node's
    // children off the stack. The cap counts every pop, duplicates included.
    if (!seen.insert(at).second || !visit(at)) continue;
    for (int32_t i = at->GetChildCount(false) - 1; i >= 0; --i) {
      if (ZnxNode* child = at->GetChild(i)) stack.Add(child);
    }
  }
}

}  // namespace

// ---- name counter ---------------------------------------------------------------------------

ZnxNameCounter::~ZnxNameCounter() { ZnxNameCounter::Clear(); }

void ZnxNameCounter::Clear() {
  for (ZnxNameUse* use : mUses) ZnxDelete(use);
  mUses.Clear();
  mByName.Clear();
}

// A repeated name becomes the recorded first spelling followed by its raised count, with no
// separator, and the call returns true. A new name is recorded unchanged and the call returns
// false. Only first spellings are recorded, never the renamed results.
bool ZnxNameCounter::Rename(ZnxObjectName& name) {
  ZnxString current(name.GetCurrentName());
  if (auto* node = mByName.Find(current)) {
    ZnxNameUse* use = node->GetValue();
    ++use->mCount;
    name.SetCurrentName((use->mName + ZnxString(use->mCount)).CStr());
    return true;
  }
  ZnxNameUse* use = ZnxNew<ZnxNameUse>(current.CStr());
  mUses.Add(use);
  mByName.Insert(current, use);
  return false;
}

// The clone starts with no names recorded.
ZnxNameRewriter* ZnxNameCounter::Clone() const { return ZnxNew<ZnxNameCounter>(); }

// ---- name records ---------------------------------------------------------------------------

ZnxNameUse* ZnxNameUseTable::Add(const char* name) {
  // Adds with no duplicate test; the same name added twice makes two records, and the table owns
  // and later frees each one.
  ZnxNameUse* use = ZnxNew<ZnxNameUse>(name);
  mUses.Add(use);
  mExact.Insert(use->mName, use);
  mFolded.Insert(Folded(name), use);
  return use;
}

ZnxNameUse* ZnxNameUseTable::FindExact(const char* name) const {
  auto* node = mExact.Find(ZnxString(name));
  return node ? node->GetValue() : nullptr;
}

ZnxNameUse* ZnxNameUseTable::FindFolded(const char* name) const {
  auto* node = mFolded.Find(Folded(name));
  return node ? node->GetValue() : nullptr;
}

void ZnxNameUseTable::Clear() {
  for (ZnxNameUse* use : mUses) ZnxDelete(use);
  mUses.Clear();
  mExact.Clear();
  mFolded.Clear();
}

// ---- renaming strategy ----------------------------------------------------------------------

ZnxRenamingStrategy::ZnxRenamingStrategy(int32_t direction, bool unused) : mDirection(direction) {
  (void)unused;
}

bool ZnxRenamingStrategy::Rename(ZnxObjectName& name) {
  return mDirection == eEncode ? ConvertName(name) : RestoreName(name);
}

void ZnxRenamingStrategy::SetSourceSeparator(const char* separator) { mSourceSeparator = separator; }
void ZnxRenamingStrategy::SetTargetSeparator(const char* separator) { mTargetSeparator = separator; }

// Switching pass starts a fresh table, so names from another pass neither clash nor count; setting
// the same pass again keeps the table.
void ZnxRenamingStrategy::SetPass(int32_t pass) {
  if (pass != mPass) mUsedNames.Clear();
  mPass = pass;
}

void ZnxRenamingStrategy::ConvertSeparators(ZnxString& text) const {
  // One pass over the text: a target that contains the source must not be replaced again.
  if (mSourceSeparator != mTargetSeparator && !mSourceSeparator.IsEmpty()) {
    text.ReplaceAll(mSourceSeparator.CStr(), mTargetSeparator.CStr());
  }
}

// Unless keepNameSpace is set, the text before the last separator is cleaned on its own, kept in
// mNameSpacePart and cut from the name; with no separator, mNameSpacePart is emptied. Then every
// byte that is neither the separator nor an ASCII letter or digit becomes the replacement's first
// character, or '_' when the replacement is null or empty. With ':' as separator, "a b:c-d" kept
// whole becomes "a_b:c_d".
ZnxString& ZnxRenamingStrategy::ReplaceInvalidCharacters(ZnxString& name, const char* replacement,
                                                         bool keepNameSpace) {
  char separator = Separator();
  if (!keepNameSpace) {
    int32_t a = name.ReverseFind(separator);
    if (a < 0) {
      mNameSpacePart.Clear();
    } else {
      ZnxString space = name.Left(static_cast<uint64_t>(a));
      mNameSpacePart = ReplaceInvalidCharacters(space, replacement, true);
      name = name.Mid(static_cast<uint64_t>(a) + 1);
    }
  }
  char with = (replacement && *replacement) ? replacement[0] : '_';
  char* text = name.Buffer();
  for (uint64_t i = 0, n = name.GetLen(); i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (text[i] != separator && (c >= 0x80 || !IsAlnum(c))) text[i] = with;
  }
  return name;
}

// Returns true when a clash suffix was added. Every result, renamed or not, is recorded, so a
// later object that already bears a generated name clashes with it.
bool ZnxRenamingStrategy::ConvertName(ZnxObjectName& name) {
  ZnxString text(name.GetCurrentName());
  ConvertSeparators(text);
  if (mReplaceInvalid) ReplaceInvalidCharacters(text, "_", true);
  // A name starting with a digit gets a leading underscore: "3d" becomes "_3d".
  if (mPrefixDigits && !text.IsEmpty() && IsNameDigit(text.GetAt(0))) text = "_" + text;
  bool result = false;

  ZnxNameUse* exact = mUsedNames.FindExact(text.CStr());
  // The exact look-up is made first, so a name with an exact match never takes the case suffix.
  // The case step is skipped in the exact pass, and the exact step in the case pass.
  if (!mCaseSensitive && mPass != eExactClashPass && !exact) {
    if (ZnxNameUse* folded = mUsedNames.FindFolded(text.CStr())) {
      const ZnxString& reference = folded->mName;
      uint32_t upperToLower = 0;
      uint32_t lowerToUpper = 0;
      const char* r = reference.CStr();
      const char* n = text.CStr();
      // Only positions present in both strings are compared. A differing position is marked in
      // upperToLower when the recorded spelling has a capital there, and in lowerToUpper
      // otherwise. Recorded "Box" against "BOX": positions 1 and 2 differ, giving lowerToUpper 6
      // and upperToLower 0.
      for (uint64_t i = 0, length = reference.GetLen(); i < length && n[i]; ++i) {
        if (r[i] == n[i]) continue;
        // Positions 32 apart share a bit; or-ing keeps them from carrying into a neighbour's.
        uint32_t weight = 1u << (i % 32);
        if (r[i] >= 'A' && r[i] <= 'Z') {
          upperToLower |= weight;
        } else {
          lowerToUpper |= weight;
        }
      }
      // The recorded spelling plus the masks replaces the name, and decoding uses the masks to
      // rebuild the original case.
      text = reference + ZnxFormatCaseClashSuffix(upperToLower, lowerToUpper);
      result = true;
    }
  }
  if (mPass != eCaseClashPass && exact) {
    ++exact->mCount;
    // The count lives in the record of the first spelling; raising it from 1 to 2 turns "Cube"
    // into "Cube_ncl1_2".
    text = exact->mName + kExactClashTag + ZnxString(exact->mCount);
    result = true;
  }
  name.SetCurrentName(text.CStr());
  int32_t last = text.ReverseFind(Separator());
  // With no separator in the result, the name space is left as it was.
  if (last >= 0) name.SetNameSpace(text.Left(static_cast<uint64_t>(last)).CStr());
  mUsedNames.Add(text.CStr());
  return result;
}

bool ZnxRenamingStrategy::RestoreName(ZnxObjectName& name) {
  // A name-space part left from the previous name must not be put in front of this one.
  mNameSpacePart.Clear();
  ZnxString text(name.GetCurrentName());
  ConvertSeparators(text);
  bool result = false;

  // The cut is made at the exact tag, or at the last '(' when the text has one. When a ')' follows
  // the cut, any non-digit between them keeps the text whole. A cut at position 0 is refused, so
  // the name is never emptied. "Cube_ncl1_2" gives "Cube".
  if (text.Find(kExactClashTag) >= 0) {
    int32_t cut = text.Find(kExactClashTag);
    if (text.Find('(') >= 0) cut = text.ReverseFind('(');
    int32_t close = text.ReverseFind(')');
    bool keep = false;
    if (close >= 0 && cut < close) {
      for (int32_t i = cut + 1; i < close; ++i) {
        if (!IsNameDigit(text.GetAt(i))) keep = true;
      }
    }
    if (!keep && cut >= 1) {
      text = text.Left(static_cast<uint64_t>(cut));
      result = true;
    }
  }
  // The masks after the case tag are read before the text is cut back to the recorded spelling,
  // and are then applied to restore the original case.
  int32_t p = text.Find(kCaseClashTag);
  if (p >= 0) {
    uint32_t upperToLower = 0;
    uint32_t lowerToUpper = 0;
    ZnxReadCaseClashMasks(text, p, upperToLower, lowerToUpper);
    text = text.Left(static_cast<uint64_t>(p));
    ZnxApplyCaseClashMasks(text, p, upperToLower, lowerToUpper);
    result = true;
  }
  // Here the name space is split off into mNameSpacePart, cleaned apart from the rest, and joined
  // back below with the target separator.
  if (mReplaceInvalid) ReplaceInvalidCharacters(text, "_", false);
  if (!mNameSpacePart.IsEmpty()) {
    name.SetCurrentName((mNameSpacePart + mTargetSeparator + text).CStr());
    name.SetNameSpace(mNameSpacePart.CStr());
  } else {
    name.SetCurrentName(text.CStr());
  }
  return result;
}

// ---- name-space clashes ---------------------------------------------------------------------

void ZnxRenamingStrategy::StoreNodeName(ZnxNode* node, const ZnxString& name) const {
  // The name space is recomputed from the name every time: the part before the last separator, or
  // empty.
  node->SetName(name.CStr());
  int32_t last = name.ReverseFind(Separator());
  node->SetNameSpace(last >= 0 ? name.Left(static_cast<uint64_t>(last)).CStr() : "");
}

// Each ancestor's name space is split at every separator, and each distinct piece is added once as
// a new string the caller frees. An ancestor with no name space adds the empty piece.
void ZnxRenamingStrategy::CollectAncestorNameSpaces(ZnxNode* node, ZnxArray<ZnxString*>& pieces) {
  char separator = Separator();
  int32_t steps = 0;
  for (ZnxNode* at = node ? node->GetParent() : nullptr; at && steps < kMaxWalk;
       at = at->GetParent(), ++steps) {
    ZnxString space(at->GetNameSpace());
    for (;;) {
      int32_t last = space.ReverseFind(separator);
      ZnxString piece = last >= 0 ? space.Mid(static_cast<uint64_t>(last) + 1) : space;
      if (!ContainsPiece(pieces, piece)) pieces.Add(ZnxNew<ZnxString>(piece));
      if (last < 0) break;
      space = space.Left(static_cast<uint64_t>(last));
    }
  }
}

bool ZnxRenamingStrategy::ReplaceNameSpacePiece(ZnxNode* node, const char* piece, const char* newPiece) {
  bool replaced = false;
  // Every node of the subtree is stored again, replaced or not, so its name space follows its
  // name.
  WalkSubtree(node, [&](ZnxNode* at) {
    ZnxString name(at->GetName());
    if (name.FindAndReplace(piece, newPiece)) replaced = true;
    StoreNodeName(at, name);
    return true;
  });
  return replaced;
}

// Own name-space pieces that also appear on an ancestor are dropped as inherited. Of what remains,
// a piece met for the first time is only recorded, and the first piece is never renamed. Any other
// repeat becomes the piece plus "_NSclash" plus its raised count, in the node's name and across
// every child's subtree. With clearCounters set, the counters are emptied before and after, so
// counts do not carry over between calls.
bool ZnxRenamingStrategy::ResolveNameSpaceClashes(ZnxNode* node, bool clearCounters) {
  if (clearCounters) mNameSpaceCounters.Clear();
  bool result = false;
  WalkSubtree(node, [&](ZnxNode* at) {
    ZnxArray<ZnxString*> ancestors;
    CollectAncestorNameSpaces(at, ancestors);
    ZnxArray<ZnxString*> own = at->SplitNameSpace(Separator());
    for (const ZnxString* a : ancestors) {
      for (int32_t i = 0; i < own.GetCount();) {
        if (*own[i] == *a) {
          // Removed pieces are no longer in the array, so they are freed here, not by
          // DeletePieces.
          ZnxDelete(own.RemoveAt(i));
        } else {
          ++i;
        }
      }
    }
    // The search starts past the first piece, which is never renamed, and moves past each renamed
    // piece so the next replacement lands further right.
    uint64_t offset = own.IsEmpty() ? 0 : own[0]->GetLen();
    for (int32_t k = 0; k < own.GetCount(); ++k) {
      const ZnxString& e = *own[k];
      ZnxNameUse* counter = mNameSpaceCounters.FindExact(e.CStr());
      if (!counter) {
        mNameSpaceCounters.Add(e.CStr());
        continue;
      }
      if (k == 0) continue;
      ++counter->mCount;
      ZnxString renamed = e + kNameSpaceClash + ZnxString(counter->mCount);
      mNameSpaceCounters.Add(renamed.CStr());
      ZnxString name(at->GetName());
      if (offset <= name.GetLen()) name.FindAndReplace(e.CStr(), renamed.CStr(), offset);
      StoreNodeName(at, name);
      offset += renamed.GetLen();
      result = true;
      for (int32_t c = 0; c < at->GetChildCount(false); ++c) {
        ReplaceNameSpacePiece(at->GetChild(c), e.CStr(), renamed.CStr());
      }
    }
    DeletePieces(own);
    DeletePieces(ancestors);
    return true;
  });
  if (clearCounters) mNameSpaceCounters.Clear();
  return result;
}

bool ZnxRenamingStrategy::RemoveNameSpaceClashSuffixes(ZnxNode* node) {
  bool result = false;
  WalkSubtree(node, [&](ZnxNode* at) {
    ZnxString name(at->GetName());
    bool found = false;
    // Each _NSclash and its count, up to the next target separator, is cut out, and the loop
    // repeats until none is left. "Ns_NSclash2:Ball" with target ':' becomes "Ns:Ball".
    for (int32_t b = name.Find(kNameSpaceClash); b >= 0; b = name.Find(kNameSpaceClash)) {
      found = true;
      int32_t end = name.Find(mTargetSeparator.CStr(), static_cast<uint64_t>(b));
      if (end < 0) {
        // A suffix with no separator after it is not one this strategy wrote: leave the node
        // and its subtree as they are.
        return false;
      }
      name = name.Left(static_cast<uint64_t>(b)) + name.Mid(static_cast<uint64_t>(end));
      StoreNodeName(at, name);
    }
    if (found) result = true;
    return true;
  });
  return result;
}

// ---- helpers ----------------------------------------------------------------------------------

ZnxString ZnxStripNameSpacePrefix(const char* text) {
  // Only the first "::" counts, so "a::b::c" gives "b::c". Text without one is returned whole, and
  // null gives an empty string.
  if (!text) return ZnxString();
  const char* after = std::strstr(text, "::");
  return ZnxString(after ? after + 2 : text);
}
