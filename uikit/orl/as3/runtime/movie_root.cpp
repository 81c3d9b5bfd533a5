#include "uikit/orl/as3/runtime/movie_root.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/gc_collector.h"

namespace Calyxa::Orl::AS3 {

MovieRoot::MovieRoot(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector, Log* log)
    : heap_(heap), collector_(collector), log_(log), builtins_(strings), output_(log) {
  heap_->AddRef();
  collector_->AddRef();
  if (log_) log_->AddRef();
  // The setting the movie root hands its sink.
  output_.Setting = 3;
}

MovieRoot::~MovieRoot() {
  delete vm_;
  vm_ = nullptr;
  // A final collection frees what the scripts left in cycles before the context goes.
  collector_->ForceCollect(nullptr, GcCollector::Force_Full);
  if (log_) log_->Release();
  collector_->Release();
  heap_->Release();
}

bool MovieRoot::CreateVM(bool flag) {
  delete vm_;
  vm_ = nullptr;
  output_.Flag = flag ? 1 : 0;
  vm_ = MovieVM::Create(heap_, this, &output_, &builtins_, collector_);
  return vm_ != nullptr;
}

void MovieRoot::LogOutput::Output(int kind, const char* text) {
  int32_t type = kOtherMessage;
  switch (kind) {
    case VMOutput::Kind_Error:
      type = kErrorMessage;
      break;
    case VMOutput::Kind_Warning:
      type = kWarningMessage;
      break;
    case VMOutput::Kind_Info:
      type = kInfoMessage;
      break;
    default:
      break;
  }
  if (log_) Log::LogMessageById(log_, LogMessageId{type}, "%s", text);
}

}  // namespace Calyxa::Orl::AS3
