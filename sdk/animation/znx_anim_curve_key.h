#pragma once
// The key that the curve interface hands out: a time and a key implementation holding the
// value and attributes. Implementations are made, copied and released through three
// process-wide hooks that the class registration installs before any curve exists.

#include "sdk/foundation/znx_time.h"

class ZnxAnimCurveKeyImpl;

class ZnxAnimCurveKeyBase {
 public:
  ZnxAnimCurveKeyBase() = default;
  explicit ZnxAnimCurveKeyBase(ZnxTime time) : mTime(time) {}
  virtual ~ZnxAnimCurveKeyBase() = default;
  virtual ZnxTime GetTime() const { return mTime; }
  virtual void SetTime(ZnxTime time) { mTime = time; }

 protected:
  ZnxTime mTime;
};

class ZnxAnimCurveKey : public ZnxAnimCurveKeyBase {
 public:
  using CreateHook = ZnxAnimCurveKeyImpl* (*)();
  using CopyHook = ZnxAnimCurveKeyImpl* (*)(const ZnxAnimCurveKeyImpl* source);
  using ReleaseHook = void (*)(ZnxAnimCurveKeyImpl* implementation);

  // Null hooks leave keys without implementation.
  static void SetImplementationHooks(CreateHook create, CopyHook copy, ReleaseHook release);

  // A key with a fresh implementation from the create hook.
  explicit ZnxAnimCurveKey(ZnxTime time = ZnxTime());
  // Each copy takes its own implementation through the copy hook.
  ZnxAnimCurveKey(const ZnxAnimCurveKey& other);
  ZnxAnimCurveKey& operator=(const ZnxAnimCurveKey& other);
  // Releases the implementation through the release hook.
  ~ZnxAnimCurveKey() override;

  ZnxTime GetTime() const override { return mTime; }
  void SetTime(ZnxTime time) override { mTime = time; }

  // Null when no hook made one.
  ZnxAnimCurveKeyImpl* GetImpl() const { return mImpl; }

 private:
  ZnxAnimCurveKeyImpl* mImpl = nullptr;
};
