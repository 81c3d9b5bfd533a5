#pragma once
// The top-level Domain class: a script's handle on one of the machine's application domains,
// through which it makes child domains, looks classes up by name and loads more ABC code, from a
// file beside the running code or from a ByteArray's bytes.

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class ASString;
}

namespace Calyxa::Orl::AS3 {

class VMAppDomain;

class DomainInstance : public ObjectInstance {
 public:
  // The largest ABC file load reads.
  static constexpr int64_t kMaxFileBytes = int64_t(64) << 20;

  // Over the machine's current domain, with the folder of the code it loaded last.
  explicit DomainInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // new Domain(parent): a child of the parent Domain's domain, else of the current one.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  VMAppDomain* GetDomain() const { return domain_.Get(); }
  void SetDomain(VMAppDomain* domain);
  const String& GetBaseDirectory() const { return baseDirectory_; }

  // load(path): true when the file's ABC data was read and handed to this domain. TypeError 1507
  // for a null path, Error 1500 for a file that cannot be opened or lies outside the base folder.
  bool Load(const ASString& path, bool isNull);
  // loadBytes: the bytes are copied; bad data loads nothing and raises nothing.
  void LoadBytes(const uint8_t* bytes, size_t length);

  // The folder part of a file name: up to and including its last "/" or "\", or empty.
  static String DirectoryOf(const char* name);
  // The file a script's relative name means in the base folder; false for a name that would
  // leave it (absolute, or with a ".." part). A drive-letter name ("C:\x\y.abc") keeps only
  // its file name, since no such drive exists here.
  static bool ConfineToFolder(const char* name, const String& base, String& out);

 private:
  // Reads the data into a file that keeps its own copy of the bytes and hands it to the domain.
  // The file takes the bytes (allocated on the machine's heap) whatever the outcome.
  bool LoadData(uint8_t* bytes, size_t length, const char* name);
  void TakeLastLoadedDirectory();

  GcPtr<VMAppDomain> domain_;
  String baseDirectory_;
};

}  // namespace Calyxa::Orl::AS3
