#pragma once
// A movie's profile statistics: timed markers (named or numbered units of work, nested) kept as
// a tree per root marker, summed on request into a statistics bag. The root-level markers of
// the script object interface (ids 22 to 70) gather under one group record, id 21. Every
// operation takes the object's lock; another thread may wait for the marker stack to come back
// to a given depth.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/event.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {
class StatBag;
}

namespace Calyxa::Orl {

class MovieDefImpl;

class ProfileStats : public RefCountBase {
 public:
  static constexpr uint32_t kKindMarker = 1;
  static constexpr int32_t kGroupId = 21;
  static constexpr int32_t kFirstNamedId = 72;

  struct Descriptor {
    String Name;
    int32_t Value = 0;
    void* UserData = nullptr;
    int32_t Minimum = 0;
    int32_t SecondValue = 0;
  };

  // A timed unit of work and the markers that ended inside it.
  class Marker : public RefCountBase {
   public:
    uint64_t Key = 0;  // kind << 32 | id
    uint64_t Start = 0;
    uint64_t End = 0;
    int32_t Sequence = 0;
    ArrayBuf<Marker*> Children;
    // What the code inside the marker works for, while it is on the stack.
    void* ContextData = nullptr;
    int32_t ContextCount = 0;

    uint32_t GetId() const { return uint32_t(Key); }
    uint64_t GetDuration() const { return End >= Start ? End - Start : 0; }

   protected:
    ~Marker() override;
  };

  static uint64_t MakeKey(uint32_t kind, uint32_t id) { return uint64_t(kind) << 32 | id; }

  ProfileStats();

  // Pushes a marker of kind 1. With id -1 the name picks the id: a name seen for the first time
  // gets the next free one (72 upward).
  virtual void BeginMarker(const char* name, int32_t id, uint64_t start);
  // Ends the marker on top of the stack, whatever it is.
  virtual void EndTopMarker(uint64_t duration);
  virtual void AddCounterA(int32_t n);
  virtual void AddCounterB(int32_t n);
  // Sums the ended markers into `bag` when there is one; `reset` then forgets them.
  virtual void GetStats(StatBag* bag, bool reset);
  virtual void SetMovieInfo(const MovieDefImpl* movieDef);
  // Keeps the file name of the path ('/' and '\' both separate).
  virtual void SetMovieName(const char* path);

  // Ends the marker of kind 1 and that id only when it is on top of the stack.
  void EndMarker(int32_t id, uint64_t duration);
  // The context of the marker on top of the stack (nothing without one); it becomes the current
  // context, as the top marker's context does whenever the stack changes.
  void SetMarkerContext(void* userData, int32_t count);
  void GetCurrentContext(void** userData, int32_t* count);
  // Adds a descriptor unless its key has one. With `update` a new one takes the current
  // context's data and count; an existing one takes the current data, and its minimum becomes
  // the smaller non-zero one of its minimum and the current count.
  void RegisterDescriptor(uint32_t kind, uint32_t id, const char* name, int32_t value, int32_t secondValue,
                          bool update);
  // A copy of the descriptor; false when the key has none.
  bool GetDescriptor(uint32_t kind, uint32_t id, Descriptor* out);
  // Waits until ending a marker leaves the stack at `depth` or deeper, or the time-out
  // (milliseconds) passes; true when released by a marker.
  bool WaitForDepth(int32_t depth, int32_t milliseconds);

  // ---- queries ----
  size_t GetStackDepth();
  size_t GetRootCount();
  // The root record at `index` with a reference, or null.
  Marker* GetRoot(size_t index);
  // The id a name was given; -1 for a name never seen.
  int32_t GetNameId(const char* name);
  bool HasDescriptor(uint32_t kind, uint32_t id);
  uint32_t GetInstanceNumber() const { return instance_; }
  String GetMovieName();
  int32_t GetCounterA();
  int32_t GetCounterB();

  struct MovieInfo {
    int32_t Version = 0;
    float Width = 0, Height = 0, FrameRate = 0;
    int32_t FrameCount = 0;
  };
  MovieInfo GetMovieInfo();

 protected:
  ~ProfileStats() override;

 private:
  // Adds the descriptor unless its key has one.
  void RegisterDescriptor(uint32_t kind, uint32_t id, const char* name);
  void RefreshCurrentContext();
  void EndMarkerLocked(uint64_t key, uint64_t duration);
  void ClearRoots();

  HashTable<uint64_t, Descriptor, IntHash8> descriptors_;
  HashTable<String, int32_t, StringHashNoCase> names_;
  int32_t nextNameId_ = kFirstNamedId;
  ArrayBuf<Marker*> stack_;
  ArrayBuf<Marker*> roots_;
  int32_t sequence_ = 0;
  int32_t stopDepth_ = -1;
  Event wakeUp_;
  uint32_t instance_;
  String movieName_;
  MovieInfo info_;
  int32_t counterA_ = 0, counterB_ = 0;
  Lock lock_;
  // The top marker's context, readable without the main lock.
  Lock contextLock_;
  void* contextData_ = nullptr;
  int32_t contextCount_ = 0;
};

}  // namespace Calyxa::Orl
