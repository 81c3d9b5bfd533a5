// Values and native methods as text for people: the debug form of any value, and the printed
// name of a native method of the class library.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstdio>
#include <cstring>

namespace Calyxa::Orl::AS3 {

// Each case fills the empty builtin string and returns at once. Primitive kinds go through
// ToString, and thunk and closure kinds print fixed labels. Index kinds print as decimal text
// after a label. Kinds not listed fall to the default case and come back empty.
ASString Value::ToDebugString(BuiltinStrings& builtins) const {
  ASString out(builtins.Get(BuiltinStrings::Str_Empty));
  char number[32];
  switch (GetKind()) {
    case Kind_Undefined:
    case Kind_Boolean:
    case Kind_Int:
    case Kind_UInt:
    case Kind_Number:
      // Primitives: their string conversion cannot fail.
      ToString(out);
      return out;
    case Kind_ThunkFunction:
      out.AssignText("thunk");
      return out;
    case Kind_MethodInd:
      std::snprintf(number, sizeof number, "%u", GetIndex());
      out.AssignText("Method ind: ");
      out.AppendText(number, std::strlen(number));
      return out;
    case Kind_VTableInd:
      // The index is reinterpreted as int32_t, so an index with the top bit set prints as
      // negative; for example, 0xFFFFFFFF prints "VTable ind: -1".
      std::snprintf(number, sizeof number, "%d", int32_t(GetIndex()));
      out.AssignText("VTable ind: ");
      out.AppendText(number, std::strlen(number));
      return out;
    case Kind_String:
      if (IsNullString()) {
        out.AssignText("null");
      } else {
        out = AsString();
      }
      return out;
    case Kind_Namespace: {
      const Namespace* ns = GetNamespace();
      out.AssignText(NamespaceKindName(ns ? ns->GetKind() : 0xFF));
      // The URI is added after a single space only when it is non-empty, so a namespace with an
      // empty URI prints its kind name alone.
      if (ns && !ns->GetUri().IsEmpty()) {
        out.AppendText(" ", 1);
        out.Append(ns->GetUri());
      }
      return out;
    }
    case Kind_Object: {
      Object* object = GetObject();
      if (!object) {
        out.AssignText("null");
        return out;
      }
      Traits* traits = object->GetTraits();
      // Every function object prints the same fixed text whatever its name. Any other object
      // prints "[class Name]" when its traits are class traits and "[object Name]" otherwise.
      if (traits->GetTypeCode() == Traits::Type_Function) {
        out.AssignText("function Function() {}");
        return out;
      }
      out.AssignText(traits->IsClassTraits() ? "[class " : "[object ");
      out.Append(traits->GetName());
      out.AppendText("]", 1);
      return out;
    }
    case Kind_ThunkClosure:
      out.AssignText("ThunkClosure");
      return out;
    case Kind_VTableIndClosure:
      out.AssignText("VTableIndClosure");
      return out;
    default:
      // The traits kinds print nothing.
      return out;
  }
}

// The result is built as prefix, separator, name, "()". A null or empty namespace, or the vector
// namespace, gets no prefix. The AS3 and proxy URIs shorten to "AS3" and "flash_proxy", and any
// other URI is used as it is. Example: the AS3 namespace, name "push" and dotted false give
// "AS3::push()". A null name with the AS3 namespace gives "AS3::()".
ASString MethodThunkEntry::GetDisplayName(VM& vm, bool dotted) const {
  ASString out = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (ns && *ns && std::strcmp(ns, "__AS3__.vec") != 0) {
    const char* prefix = std::strcmp(ns, kAS3NamespaceURI) == 0      ? "AS3"
                         : std::strcmp(ns, kProxyNamespaceURI) == 0 ? "flash_proxy"
                                                                    : ns;
    out.AssignText(prefix);
    out.AppendText(dotted ? "." : "::", dotted ? 1 : 2);
  }
  if (name) out.AppendText(name, std::strlen(name));
  out.AppendText("()", 2);
  return out;
}

}  // namespace Calyxa::Orl::AS3
