// libFuzzer target: reads arbitrary bytes as an XLIFF translation file and looks every entry
// up again.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_translation_table.h"

// The input is put in a file and read back by its path; a file that did not open ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile file(data, size);
  if (!file.IsOpen()) return 0;
  ZnxTranslationTable* table = ZnxTranslationTable::Create("fr");
  if (!table) return 0;
  // Entries are walked only after a successful read; one that cannot be fetched is skipped, and
  // each other is looked up by its identifier, or by its source text when the identifier is empty.
  if (table->ReadXliff(file.Path())) {
    for (int32_t i = 0; i < table->GetEntryCount(); ++i) {
      ZnxString identifier, source, target;
      if (!table->GetEntryAt(i, &identifier, &source, &target)) continue;
      table->Translate(identifier.IsEmpty() ? source.CStr() : identifier.CStr());
    }
  }
  ZnxTranslationTable::Destroy(table);
  ZnxFree(table);
  return 0;
}
