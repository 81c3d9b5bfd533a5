// A DoABC tag's code reaching the movie's machine.

#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl::AS3 {

namespace {

// The parsed file keeps the blob whose bytes it indexes.
class BlobAbcFile : public AbcFile {
 public:
  BlobAbcFile(AbcDataBlob* blob, const char* key) : AbcFile(blob->Bytes, blob->Size, key), blob_(blob) { blob_->AddRef(); }

 protected:
  ~BlobAbcFile() override { blob_->Release(); }

 private:
  AbcDataBlob* blob_;
};

}  // namespace

String MovieRoot::MakeAbcFileKey(const AbcDataBlob& blob) {
  String key = blob.URL;
  if (!blob.Name.IsEmpty()) {
    key.AppendText("[");
    key.AppendString(blob.Name);
    key.AppendText("]");
  }
  return key;
}

bool MovieRoot::ExecuteAbc(AbcDataBlob* blob, DisplayObject* sprite) {
  if (!blob) return false;
  if (!vm_ && !CreateVM()) return false;
  VM& vm = *vm_;
  const String key = MakeAbcFileKey(*blob);
  // The code is defined in the domain of the clip whose frame holds it: the front domain for the
  // main movie, the domain its Loader chose for a loaded one.
  ScriptCompanion* part = sprite ? ScriptCompanion::Of(sprite) : nullptr;
  VMAppDomain* domain = part ? part->GetAppDomain() : vm.GetFrontDomain();
  if (!domain) domain = vm.GetFrontDomain();
  GcPtr<VMAbcFile> file = vm.FindAbcFile(key.ToCStr(), domain);
  bool result = true;
  if (!file) {
    auto* abc = new (heap_) BlobAbcFile(blob, key.ToCStr());
    if (!abc) return false;
    AbcReader reader;
    if (!reader.ReadFile(*abc)) {
      abc->Release();
      return false;
    }
    file = vm.LoadAbcFile(abc, domain, false);
    abc->Release();
    if (vm.IsExceptionPending()) {
      vm.OutputAndIgnoreException();
      result = false;
    }
  }
  if (file && abcFiles_.PushBack(file)) {
    // Side by side with the file, or neither.
    if (!abcFileDefs_.PushBack(sprite ? sprite->GetResourceMovieDef() : nullptr)) {
      abcFiles_.Resize(abcFileDefs_.GetSize());
      result = false;
    }
  } else if (file) {
    result = false;
  }
  return result;
}

MovieDefImpl* MovieRoot::GetAbcFileMovieDef(const VMAbcFile* file) const {
  for (size_t i = 0; file && i < abcFiles_.GetSize(); ++i) {
    // The list keeps the definitions const only because it never changes them.
    if (abcFiles_[i].Get() == file) return const_cast<MovieDefImpl*>(abcFileDefs_[i]);
  }
  return nullptr;
}

}  // namespace Calyxa::Orl::AS3
