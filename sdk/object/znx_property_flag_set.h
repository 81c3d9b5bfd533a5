#pragma once
// Property flags as a page holds them: besides the flag bits, which bits were set locally.
// Bits outside the mask are inherited from the page this page inherits from.

#include <cstdint>

class ZnxPropertyFlagSet {
 public:
  ZnxPropertyFlagSet() = default;
  // Every bit of flags is given locally, set or clear.
  explicit ZnxPropertyFlagSet(uint32_t flags) : mValues(flags), mMask(flags) {}

  bool SetFlag(uint32_t bits, bool state) {
    mMask |= bits;
    mValues = state ? (mValues | bits) : (mValues & ~bits);
    return true;
  }
  bool ModifyFlags(uint32_t maskBits, uint32_t valueBits) {
    mMask |= maskBits;
    mValues = valueBits | (mValues & ~maskBits);
    return true;
  }

  uint32_t GetFlags() const { return mValues; }
  uint32_t GetMask() const { return mMask; }
  // The inherited flags outside the mask, combined with the local values.
  uint32_t GetMergedFlags(uint32_t inherited) const { return (inherited & ~mMask) | mValues; }
  bool IsInherited(uint32_t bits) const { return (mMask & bits) == 0; }
  void Override(uint32_t bits) { mMask |= bits; }
  void Revert(uint32_t bits) { mMask &= ~bits; }
  bool Equal(const ZnxPropertyFlagSet& other, uint32_t bits) const {
    return (mValues & bits) == (other.mValues & bits);
  }

 private:
  uint32_t mValues = 0;
  uint32_t mMask = 0;
};
