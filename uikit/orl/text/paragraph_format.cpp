/*
 * Implements ParagraphFormat's copying, tab stop storage, merging, intersection, equality and
 * hashing. Tab stops live in one heap block: a count word followed by that many 32-bit stops. Each
 * format holds its own block: assignment copies the stops and destruction frees them. Each
 * optional property has a presence bit in flags_. Merge lets the other format's present properties
 * override a copy of this one, while Intersection keeps only properties present and equal in both.
 * A format made for an allocator tells that allocator when it is destroyed.
 */
#include "uikit/orl/text/paragraph_format.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/text/format_hash.h"
#include "uikit/orl/text/text_allocator.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

// One word for the count plus one per stop: 3 stops take 16 bytes.
size_t ParagraphTabBlockBytes(uint32_t count) { return sizeof(uint32_t) * (size_t(count) + 1); }

TabStopBlock* ParagraphNewTabBlock(uint32_t count) {
  auto* block = static_cast<TabStopBlock*>(GlobalHeap->Alloc(ParagraphTabBlockBytes(count)));
  if (block) block->Count = count;
  return block;
}

// Two nulls, or the same block, match; one null never matches a block. Otherwise the counts and
// then the stops are compared.
bool ParagraphSameTabs(const TabStopBlock* a, const TabStopBlock* b) {
  if (a == b) return true;
  if (!a || !b || a->Count != b->Count) return false;
  return std::memcmp(a->Stops(), b->Stops(), sizeof(uint32_t) * a->Count) == 0;
}

}  // namespace

ParagraphFormat::ParagraphFormat(const ParagraphFormat& other, TextAllocator* allocator)
    : RefCountBaseNTS(), allocator_(allocator) {
  *this = other;
  // operator= copies the source's allocator too, so the given one is put back afterwards.
  allocator_ = allocator;
}

ParagraphFormat& ParagraphFormat::operator=(const ParagraphFormat& other) {
  if (this == &other) return *this;
  allocator_ = other.allocator_;
  blockIndent_ = other.blockIndent_;
  indent_ = other.indent_;
  leading_ = other.leading_;
  leftMargin_ = other.leftMargin_;
  rightMargin_ = other.rightMargin_;
  flags_ = other.flags_;
  SetTabStops(other.tabStops_);
  return *this;
}

ParagraphFormat::~ParagraphFormat() {
  if (allocator_) allocator_->OnParagraphFormatDestroyed(this);
  FreeTabStops();
}

bool ParagraphFormat::SetTabStops(const TabStopBlock* block) {
  if (!block) {
    FreeTabStops();
    return true;
  }
  // A block of the same count is reused. A fresh block is allocated before the old one is freed,
  // so a refusal keeps the old stops.
  if (!tabStops_ || tabStops_->Count != block->Count) {
    TabStopBlock* fresh = ParagraphNewTabBlock(block->Count);
    if (!fresh) return false;
    FreeTabStops();
    tabStops_ = fresh;
  }
  std::memcpy(tabStops_->Stops(), block->Stops(), sizeof(uint32_t) * block->Count);
  return true;
}

// The new stops are left unset; SetTabStop fills them.
bool ParagraphFormat::AllocTabStops(uint32_t count) {
  FreeTabStops();
  tabStops_ = ParagraphNewTabBlock(count);
  return tabStops_ != nullptr;
}

void ParagraphFormat::FreeTabStops() {
  if (tabStops_) GlobalHeap->Free(tabStops_);
  tabStops_ = nullptr;
}

const uint32_t* ParagraphFormat::GetTabStops(uint32_t* count) const {
  // `count` may be null.
  if (count) *count = tabStops_ ? tabStops_->Count : 0;
  return tabStops_ ? tabStops_->Stops() : nullptr;
}

void ParagraphFormat::SetTabStop(uint32_t index, uint32_t value) {
  // An index past the count is ignored.
  if (tabStops_ && index < tabStops_->Count) tabStops_->Stops()[index] = value;
}

void ParagraphFormat::InitByDefaultValues() {
  blockIndent_ = 0;
  indent_ = 0;
  leading_ = 0;
  leftMargin_ = 0;
  rightMargin_ = 0;
  // Only the display and reserved bits survive. Every other flag is cleared, and then alignment is
  // marked present.
  flags_ = uint16_t((flags_ & (Present_Display | DisplayMask | ReservedMask)) | Present_Align);
  FreeTabStops();
}

ParagraphFormat* ParagraphFormat::Merge(const ParagraphFormat& o) const {
  // The result is a free-standing copy with no allocator, which the caller releases.
  ParagraphFormat* r = new (GlobalHeap) ParagraphFormat(*this, nullptr);
  if (!r) return nullptr;
  if (o.IsPresent(Present_Align)) r->SetAlignment(o.GetAlignment());
  if (o.IsPresent(Present_Bullet)) r->SetBullet(o.IsBullet());
  if (o.IsPresent(Present_BlockIndent)) r->SetBlockIndent(o.blockIndent_);
  if (o.IsPresent(Present_Indent)) r->SetIndent(o.indent_);
  if (o.IsPresent(Present_Leading)) r->SetLeading(o.leading_);
  if (o.IsPresent(Present_LeftMargin)) r->SetLeftMargin(o.leftMargin_);
  if (o.IsPresent(Present_RightMargin)) r->SetRightMargin(o.rightMargin_);
  if (o.IsPresent(Present_TabStops)) {
    // Present but empty tab stops, or a refused copy, clear the stops and drop their presence bit.
    if (o.tabStops_ && o.tabStops_->Count > 0 && r->SetTabStops(o.tabStops_)) {
      r->flags_ |= Present_TabStops;
    } else {
      r->FreeTabStops();
      r->flags_ &= uint16_t(~Present_TabStops);
    }
  }
  if (o.IsPresent(Present_Display)) r->SetDisplay(o.GetDisplay());
  return r;
}

ParagraphFormat* ParagraphFormat::Intersection(const ParagraphFormat& o) const {
  ParagraphFormat* r = new (GlobalHeap) ParagraphFormat();
  if (!r) return nullptr;
  const auto both = [&](uint16_t bit) { return IsPresent(bit) && o.IsPresent(bit); };
  if (both(Present_Align) && GetAlignment() == o.GetAlignment()) r->SetAlignment(GetAlignment());
  if (both(Present_Bullet) && IsBullet() == o.IsBullet()) r->SetBullet(IsBullet());
  if (both(Present_BlockIndent) && blockIndent_ == o.blockIndent_) r->SetBlockIndent(blockIndent_);
  if (both(Present_Indent) && indent_ == o.indent_) r->SetIndent(indent_);
  if (both(Present_Leading) && leading_ == o.leading_) r->SetLeading(leading_);
  if (both(Present_LeftMargin) && leftMargin_ == o.leftMargin_) r->SetLeftMargin(leftMargin_);
  if (both(Present_RightMargin) && rightMargin_ == o.rightMargin_) r->SetRightMargin(rightMargin_);
  // Tab stops survive only when both formats hold non-empty, equal blocks and the copy succeeds.
  if (both(Present_TabStops) && tabStops_ && tabStops_->Count > 0 && ParagraphSameTabs(tabStops_, o.tabStops_) &&
      r->SetTabStops(tabStops_)) {
    r->flags_ |= Present_TabStops;
  }
  if (both(Present_Display) && GetDisplay() == o.GetDisplay()) r->SetDisplay(GetDisplay());
  return r;
}

bool ParagraphFormat::operator==(const ParagraphFormat& o) const {
  // The flags carry the presence bits, so equal formats must have the same properties present. The
  // allocator is not compared.
  return flags_ == o.flags_ && blockIndent_ == o.blockIndent_ && indent_ == o.indent_ && leading_ == o.leading_ &&
         leftMargin_ == o.leftMargin_ && rightMargin_ == o.rightMargin_ && ParagraphSameTabs(tabStops_, o.tabStops_);
}

uint64_t ParagraphFormat::GetHash() const {
  uint64_t h = 0;
  // Tab stops seed the hash at 5381. The other present values are then XORed in at their own
  // shifts, so formats that compare equal always hash equally.
  if (IsPresent(Present_TabStops) && tabStops_) {
    h = 5381;
    // The block's bytes in memory order (count word first), taken from the last.
    const auto* bytes = reinterpret_cast<const uint8_t*>(tabStops_);
    h = HashBytesBackward(bytes, ParagraphTabBlockBytes(tabStops_->Count), h);
  }
  if (IsPresent(Present_BlockIndent)) h ^= blockIndent_;
  if (IsPresent(Present_Indent)) h ^= uint64_t(int64_t(indent_)) << 8;
  if (IsPresent(Present_Leading)) h ^= uint64_t(int64_t(leading_)) << 12;
  if (IsPresent(Present_LeftMargin)) h ^= uint64_t(leftMargin_) << 16;
  if (IsPresent(Present_RightMargin)) h ^= uint64_t(rightMargin_) << 18;
  const uint64_t f = flags_;
  // The bullet adds 1 only when it is both present and on.
  const uint64_t b = ((f & Present_Bullet) && (f & BulletOn)) ? 1 : 0;
  uint64_t k = ((f >> 8) & 6) | (f << 9) | b;
  k ^= (f >> 1) & 0xC00;
  return h ^ k;
}

ParagraphFormat::Align ParagraphFormat::FromDefinitionAlign(uint8_t code) {
  // Codes 1 to 3 map to right, center and justify; any other code, 0 included, gives left.
  switch (code) {
    case 1: return Align_Right;
    case 2: return Align_Center;
    case 3: return Align_Justify;
    default: return Align_Left;
  }
}

}  // namespace Calyxa::Orl
