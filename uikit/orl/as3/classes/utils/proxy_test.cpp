#include "uikit/orl/as3/classes/utils/proxy.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3 {
namespace {

// The getdescendants instruction (x..name) on objects that are not XML: a Proxy hands the name to
// its getDescendants hook (the base class's own body raises Error 2093, which names the hook a
// subclass left out); any other object is refused with TypeError 1016.
using ProxyTest = Testing::VMTest;

TEST_F(ProxyTest, DescendantsOfAProxyGoToItsHook) {
  ClassTraits* traits = vm->GetClassTraitsForType(kProxyType);
  ASSERT_TRUE(traits);
  Value proxy;
  traits->GetInstanceTraits()->GetClass()->Construct(proxy, 0, nullptr);
  ASSERT_TRUE(proxy.IsObject() && dynamic_cast<ProxyInstance*>(proxy.GetObject()));
  const Multiname name(vm->GetPublicNamespace(), StrValue("item"));
  Value out;
  EXPECT_FALSE(vm->GetXMLSupport()->GetDescendants(proxy, name, out));
  EXPECT_EQ(TakeErrorId(), 2093);

  EXPECT_FALSE(vm->GetXMLSupport()->GetDescendants(NewObject(), name, out));
  EXPECT_EQ(TakeErrorId(), 1016);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
