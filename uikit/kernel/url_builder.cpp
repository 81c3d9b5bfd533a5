#include "uikit/kernel/url_builder.h"

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/string_buffer.h"

namespace Calyxa {

namespace {

bool UrlIsSeparator(char c) { return c == '/' || c == '\\'; }

struct UrlComponent {
  const char* start;
  size_t size;  // with its separator
};

}  // namespace

void URLBuilder::DefaultBuildURL(String* out, const LocationInfo& location) {
  const String& name = location.FileName;
  const String& parent = location.ParentPath;
  if (parent.IsEmpty() || String::HasAbsolutePath(name.ToCStr())) {
    *out = name;
    return;
  }
  String joined = parent;
  if (!UrlIsSeparator(parent.ToCStr()[parent.GetSize() - 1])) joined.AppendText("/", 1);
  joined.AppendString(name);

  const char* text = joined.ToCStr();
  const size_t size = joined.GetSize();
  ArrayBuf<UrlComponent> kept;
  size_t begin = 0;
  for (size_t i = 0; i < size; ++i) {
    if (!UrlIsSeparator(text[i])) continue;
    const size_t length = i - begin;  // without the separator
    const char* start = text + begin;
    if (length == 2 && start[0] == '.' && start[1] == '.') {
      const size_t count = kept.GetSize();
      // An empty first component is the root: nothing lies above it.
      const bool atRoot = count == 1 && kept[0].start == text && kept[0].size == 1;
      // A climb past the first component stops there, as at the root: a movie's relative
      // names never reach above the folder its parent path starts from.
      if (count > 0 && !atRoot) kept.Resize(count - 1);
    } else if (!(length == 1 && start[0] == '.')) {
      kept.PushBack(UrlComponent{start, length + 1});
    }
    begin = i + 1;
  }

  StringBuffer result;
  for (size_t i = 0; i < kept.GetSize(); ++i) result.AppendText(kept[i].start, ptrdiff_t(kept[i].size));
  if (begin < size) result.AppendText(text + begin, ptrdiff_t(size - begin));
  *out = result;
}

}  // namespace Calyxa
