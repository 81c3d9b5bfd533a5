#pragma once
// Events that SDK objects emit. Event types are small integers handed out at run time by name
// from a process-wide registry, so any module can define an event type without a central
// table. The codes depend on the order in which types are first used in a run and are never
// written to files.

#include <atomic>
#include <cstdint>

class ZnxEventBase {
 public:
  virtual ~ZnxEventBase() = default;
  virtual int32_t GetTypeCode() const = 0;
  virtual const char* GetTypeText() const = 0;

  // The code of an event type name: the same code for the same name, and the next free code
  // (2 for the first name ever asked) for a new one.
  static int32_t LookUpTypeCode(const char* name);
  static int32_t RegisterTypeName(const char* name) { return LookUpTypeCode(name); }
};

// Base of a typed event class Derived, which provides
//   static constexpr const char* kTypeName = "...";
// The code is asked from the registry the first time it is needed and kept.
template <typename Derived>
class ZnxEvent : public ZnxEventBase {
 public:
  static int32_t GetStaticTypeCode() {
    int32_t code = sTypeCode.load(std::memory_order_relaxed);
    if (code == 0) {
      // Two threads that ask first both get the registry's one code for the name.
      code = LookUpTypeCode(Derived::kTypeName);
      sTypeCode.store(code, std::memory_order_relaxed);
    }
    return code;
  }
  int32_t GetTypeCode() const override { return GetStaticTypeCode(); }
  const char* GetTypeText() const override { return Derived::kTypeName; }

 private:
  static inline std::atomic<int32_t> sTypeCode{0};
};
