/*
 * Finds the definition an import bound by asking the bound movie's bind data for this tag's
 * sequence number.
 */
#include "uikit/orl/import_tag.h"

#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

MovieDefImpl* ImportTag::GetImportedDefAddRef(MovieDefImpl* boundDef) const {
  return boundDef ? boundDef->GetBindData()->GetImportedDefAddRef(sequenceNumber_) : nullptr;
}

}  // namespace Calyxa::Orl
