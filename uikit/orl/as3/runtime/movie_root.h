#pragma once
// The ActionScript 3 side of one movie, as far as its machine goes: the movie's memory context
// (heap, string manager, collector), the 67 builtin strings made from it, the output sink that
// writes what scripts and the machine print to the movie's log, and the MovieVM, made on first
// need. The host interface, the Stage and the frame steps come with the movie glue.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstdint>

namespace Calyxa {
class ASStringManager;
class Log;
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class GcCollector;
class MovieVM;

class MovieRoot : public RefCountBase {
 public:
  // Log message types of the output kinds.
  static constexpr int32_t kErrorMessage = 0x34000;
  static constexpr int32_t kWarningMessage = 0x24000;
  static constexpr int32_t kInfoMessage = 0x6000;
  static constexpr int32_t kOtherMessage = 0x1000;

  // Keeps a reference to the heap, the string manager (through the builtin strings), the collector
  // and the log (which may be null).
  MovieRoot(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector, Log* log);

  // Makes the VM, destroying an older one first; the new machine runs once. False when memory
  // ran out (there is no VM then). flag is the loader's bit for the bytecode translator.
  bool CreateVM(bool flag = false);
  MovieVM* GetVM() const { return vm_; }
  BuiltinStrings& GetBuiltins() { return builtins_; }
  VMOutput& GetOutput() { return output_; }
  MemoryHeap* GetHeap() const { return heap_; }
  GcCollector* GetCollector() const { return collector_; }

 protected:
  ~MovieRoot() override;

 private:
  // Writes each text with the format "%s": kind 1 as an error, 2 as a warning, 3 as information.
  class LogOutput : public VMOutput {
   public:
    explicit LogOutput(Log* log) : log_(log) {}
    void Output(int kind, const char* text) override;

   private:
    Log* log_;
  };

  MemoryHeap* heap_;
  GcCollector* collector_;
  Log* log_;
  BuiltinStrings builtins_;
  LogOutput output_;
  MovieVM* vm_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3
