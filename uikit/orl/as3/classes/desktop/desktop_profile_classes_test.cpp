// The desktop-profile classes that do no work: their constants, option objects' start values
// and stub lines.

#include "uikit/orl/as3/classes/desktop/desktop_profile_classes.h"
#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Adds class lookup, construction and property helpers over the events fixture, with each check
// stated by class and member name as the scripts would write them.
class DesktopProfileTest : public EventsTest {
 protected:
  // Drops the constructed values before the base fixture's own teardown runs, so nothing held here
  // outlives that teardown.
  void TearDown() override {
    keep.clear();
    EventsTest::TearDown();
  }
  // The second argument is passed as null; a name the VM does not know gives a null class, which
  // Static checks for.
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString(name), nullptr); }
  Value Static(const char* cls, const char* member) {
    Value v;
    EXPECT_TRUE(ClassOf(cls)) << cls;
    // The guard keeps a missing class from being dereferenced, so one bad row fails its own
    // expectation and the loop goes on.
    if (ClassOf(cls)) ClassOf(cls)->GetProperty(Public(member), v);
    return v;
  }
  // Constructs with no arguments and does not check the class, so the name must resolve; each
  // result is kept alive in keep until TearDown.
  Value Make(const char* cls) {
    Value made;
    ClassOf(cls)->Construct(made, 0, nullptr);
    keep.push_back(made);
    return made;
  }
  // The caller must pass an object value; GetObject is dereferenced without a check.
  Value Get(const Value& on, const char* member) {
    Value v;
    on.GetObject()->GetProperty(Public(member), v);
    return v;
  }
  // Goes through the VM's own string conversion, so undefined reads "undefined", null reads "null"
  // and the int 3201 reads "3201".
  std::string Text(const Value& v) { return vm->ValueToString(v).ToCStr(); }
  std::vector<Value> keep;
};

// Checks every static constant by its string form, then the start values of two option classes.
TEST_F(DesktopProfileTest, ConstantsAndOptionObjects) {
  struct Row {
    const char* cls;
    const char* name;
    const char* text;
  };
  const Row rows[] = {
      {"flash.display.FocusDirection", "BOTTOM", "bottom"},
      {"flash.display.FocusDirection", "NONE", "none"},
      {"flash.display.FocusDirection", "TOP", "top"},
      {"flash.display.NativeWindowDisplayState", "MAXIMIZED", "maximized"},
      {"flash.display.NativeWindowDisplayState", "MINIMIZED", "minimized"},
      {"flash.display.NativeWindowDisplayState", "NORMAL", "normal"},
      {"flash.display.NativeWindowResize", "BOTTOM", "B"},
      {"flash.display.NativeWindowResize", "BOTTOM_LEFT", "BL"},
      {"flash.display.NativeWindowResize", "BOTTOM_RIGHT", "BR"},
      {"flash.display.NativeWindowResize", "LEFT", "L"},
      {"flash.display.NativeWindowResize", "NONE", ""},
      {"flash.display.NativeWindowResize", "RIGHT", "R"},
      {"flash.display.NativeWindowResize", "TOP", "T"},
      {"flash.display.NativeWindowResize", "TOP_LEFT", "TL"},
      {"flash.display.NativeWindowResize", "TOP_RIGHT", "TR"},
      {"flash.display.NativeWindowSystemChrome", "NONE", "none"},
      {"flash.display.NativeWindowSystemChrome", "STANDARD", "standard"},
      {"flash.display.NativeWindowType", "LIGHTWEIGHT", "lightweight"},
      {"flash.display.NativeWindowType", "NORMAL", "normal"},
      {"flash.display.NativeWindowType", "UTILITY", "utility"},
      {"flash.html.HTMLPDFCapability", "ERROR_CANNOT_LOAD_READER", "3204"},
      {"flash.html.HTMLPDFCapability", "ERROR_INSTALLED_READER_NOT_FOUND", "3201"},
      {"flash.html.HTMLPDFCapability", "ERROR_INSTALLED_READER_TOO_OLD", "3202"},
      {"flash.html.HTMLPDFCapability", "ERROR_PREFERRED_READER_TOO_OLD", "3203"},
      {"flash.html.HTMLPDFCapability", "STATUS_OK", "0"},
      {"flash.printing.PrintJobOrientation", "LANDSCAPE", "landscape"},
      {"flash.printing.PrintJobOrientation", "PORTRAIT", "portrait"},
      {"flash.security.ReferencesValidationSetting", "NEVER", "never"},
      {"flash.security.ReferencesValidationSetting", "VALID_IDENTITY", "validIdentity"},
      {"flash.security.ReferencesValidationSetting", "VALID_OR_UNKNOWN_IDENTITY", "validOrUnknownIdentity"},
      {"flash.security.RevocationCheckSettings", "ALWAYS_REQUIRED", "undefined"},
      {"flash.security.RevocationCheckSettings", "BEST_EFFORT", "undefined"},
      {"flash.security.RevocationCheckSettings", "NEVER", "undefined"},
      {"flash.security.RevocationCheckSettings", "REQUIRED_IF_AVAILABLE", "undefined"},
      {"flash.security.SignatureStatus", "INVALID", "invalid"},
      {"flash.security.SignatureStatus", "UNKNOWN", ""},
      {"flash.security.SignatureStatus", "VALID", "valid"},
      {"flash.security.SignerTrustSettings", "CODE_SIGNING", "codeSigning"},
      {"flash.security.SignerTrustSettings", "PLAYLIST_SIGNING", "playlistSigning"},
      {"flash.security.SignerTrustSettings", "SIGNING", "signing"},
      {"flash.utils.CompressionAlgorithm", "DEFLATE", "deflate"},
      {"flash.utils.CompressionAlgorithm", "ZLIB", "zlib"},
  };
  // Each row is one static read; the class and member are streamed into the failure text so a bad
  // row names itself.
  for (const Row& row : rows) {
    const Value v = Static(row.cls, row.name);
    EXPECT_EQ(Text(v), row.text) << row.cls << "." << row.name;
    // The text "undefined" would also match a string constant holding that word, so these rows
    // also check the value's kind.
    if (std::string(row.text) == "undefined") {
      EXPECT_TRUE(v.IsUndefined()) << row.cls << "." << row.name;
    }
  }
  // Text alone cannot tell the int 0 from the string "0", so the kind of one PDF constant is
  // checked directly.
  EXPECT_EQ(Static("flash.html.HTMLPDFCapability", "STATUS_OK").GetKind(), Value::Kind_Int);

  const Value options = Make("flash.html.HTMLWindowCreateOptions");
  EXPECT_TRUE(Get(options, "scrollBarsVisible").ToBoolean());
  for (const char* flag : {"fullscreen", "locationBarVisible", "menuBarVisible", "resizable", "statusBarVisible", "toolBarVisible"}) {
    EXPECT_FALSE(Get(options, flag).ToBoolean()) << flag;
  }
  // Unset numbers start as NaN, and NaN never equals itself, so isnan is used in place of
  // EXPECT_EQ.
  for (const char* number : {"x", "y", "width", "height"}) EXPECT_TRUE(std::isnan(Get(options, number).AsNumber())) << number;
  // Option objects are plain writable fields, unlike the sampler records, so a written 12.5 reads
  // back unchanged.
  options.GetObject()->SetProperty(Public("x"), Value(12.5));
  EXPECT_EQ(Get(options, "x").AsNumber(), 12.5);
  EXPECT_FALSE(Get(Make("flash.printing.PrintJobOptions"), "printAsBitmap").ToBoolean());
}

// Checks that stub methods and getters each log one report and answer undefined, NaN or false, and
// that the remaining classes construct.
TEST_F(DesktopProfileTest, StubsLogAndAnswerDefaults) {
  const Value window = Make("flash.display.NativeWindow");
  // Clearing after construction counts only the three calls below, whatever the constructor logs.
  log->messages.clear();
  Value result;
  window.GetObject()->CallProperty(Public("activate"), result, 0, nullptr);
  EXPECT_TRUE(result.IsUndefined());
  EXPECT_TRUE(std::isnan(Get(window, "width").AsNumber()));
  const Value job = Make("flash.printing.PrintJob");
  job.GetObject()->CallProperty(Public("start"), result, 0, nullptr);
  EXPECT_FALSE(result.ToBoolean());
  // A getter reports under its own name followed by "()", so reading width yields "width()"
  // between the two method calls.
  ASSERT_EQ(log->messages.size(), 3u);
  EXPECT_EQ(log->messages[0].text, "The method activate() is not implemented\n");
  EXPECT_EQ(log->messages[1].text, "The method width() is not implemented\n");
  EXPECT_EQ(log->messages[2].text, "The method start() is not implemented\n");
  // These classes are only checked for giving back an object; none of their members is called.
  for (const char* name : {"flash.display.NativeMenu", "flash.display.NativeMenuItem", "flash.display.Screen", "flash.html.HTMLHost",
                           "flash.html.HTMLHistoryItem", "flash.net.URLRequestDefaults", "flash.security.XMLSignatureValidator",
                           "flash.display.NativeWindowInitOptions"}) {
    EXPECT_TRUE(Make(name).GetObject()) << name;
  }
}

// Checks that each stub getter answers the default of its declared type: an empty string, null,
// false or 0.
TEST_F(DesktopProfileTest, StubGettersAnswerTheirDeclaredTypesDefault) {
  struct Row {
    const char* cls;
    const char* getter;
    const char* text;
  };
  const Row rows[] = {
      {"flash.display.NativeWindow", "title", ""},         {"flash.display.NativeWindow", "bounds", "null"},
      {"flash.display.NativeWindow", "closed", "false"},   {"flash.display.NativeMenu", "numItems", "0"},
      {"flash.display.NativeMenuItem", "label", ""},       {"flash.display.Screen", "colorDepth", "0"},
      {"flash.html.HTMLHistoryItem", "url", ""},           {"flash.html.HTMLHost", "windowRect", "null"},
      {"flash.printing.PrintJob", "orientation", ""},      {"flash.security.XMLSignatureValidator", "useSystemTrustStore", "false"},
      {"flash.html.HTMLLoader", "historyLength", "0"},     {"flash.display.NativeWindowInitOptions", "type", ""},
  };
  for (const Row& row : rows) {
    const Value made = Make(row.cls);
    // Cleared after Make and before the read, so exactly one message, the getter's, is expected.
    log->messages.clear();
    const Value v = Get(made, row.getter);
    EXPECT_EQ(Text(v), row.text) << row.cls << "." << row.getter;
    // ASSERT stops this row before messages[0] is read from an empty log.
    ASSERT_EQ(log->messages.size(), 1u) << row.cls << "." << row.getter;
    EXPECT_EQ(log->messages[0].text, std::string("The method ") + row.getter + "() is not implemented\n");
  }
}

// Checks that HTMLLoader passes a Sprite type check while each member it declares reports.
TEST_F(DesktopProfileTest, HTMLLoaderIsASpriteWhoseMembersReport) {
  const Value loader = Make("flash.html.HTMLLoader");
  ASSERT_TRUE(loader.IsObject());
  // The check goes by type name, so it holds whenever Sprite is anywhere in the loader's base
  // chain.
  EXPECT_TRUE(vm->IsOfTypeName(loader, vm->MakeString("flash.display.Sprite"), nullptr));
  log->messages.clear();
  EXPECT_TRUE(std::isnan(Get(loader, "width").AsNumber()));
  EXPECT_EQ(Text(Get(loader, "location")), "");
  EXPECT_FALSE(Get(loader, "loaded").ToBoolean());
  EXPECT_TRUE(Get(loader, "htmlHost").IsNullObject());
  Value result;
  Value html(vm->MakeString("<p>x</p>"));
  loader.GetObject()->CallProperty(Public("loadString"), result, 1, &html);
  // Four getters and one method give five reports in order: width, location, loaded, htmlHost,
  // loadString; only the ends are checked.
  ASSERT_EQ(log->messages.size(), 5u);
  EXPECT_EQ(log->messages[0].text, "The method width() is not implemented\n");
  EXPECT_EQ(log->messages[4].text, "The method loadString() is not implemented\n");
}

// Checks that each sampler record field holds its start value and refuses writes, and that the
// object getter and toString report.
TEST_F(DesktopProfileTest, SampleRecordsHoldTheirStartValuesReadOnly) {
  struct Field {
    const char* cls;
    const char* name;
    const char* text;  // the value's text
  };
  const Field fields[] = {
      {"flash.sampler.Sample", "stack", "null"},          {"flash.sampler.Sample", "time", "0"},
      {"flash.sampler.NewObjectSample", "stack", "null"}, {"flash.sampler.NewObjectSample", "time", "0"},
      {"flash.sampler.NewObjectSample", "id", "0"},       {"flash.sampler.NewObjectSample", "type", "null"},
      {"flash.sampler.DeleteObjectSample", "id", "0"},    {"flash.sampler.DeleteObjectSample", "size", "0"},
      {"flash.sampler.DeleteObjectSample", "time", "0"},  {"flash.sampler.StackFrame", "line", "0"},
      {"flash.sampler.StackFrame", "file", "null"},       {"flash.sampler.StackFrame", "name", "null"},
  };
  for (const Field& f : fields) {
    const Value made = Make(f.cls);
    ASSERT_TRUE(made.IsObject()) << f.cls;
    EXPECT_EQ(Text(Get(made, f.name)), f.text) << f.cls << "." << f.name;
    // A write to a record field fails and leaves a pending error, unlike the writable option
    // fields above.
    EXPECT_FALSE(made.GetObject()->SetProperty(Public(f.name), Value(1.0))) << f.cls << "." << f.name;
    // TakeErrorId takes the pending error, so the next row starts without one.
    EXPECT_EQ(TakeErrorId(), 1074) << f.cls << "." << f.name;
    // Reading again shows the failed write of 1.0 left the start value in place.
    EXPECT_EQ(Text(Get(made, f.name)), f.text) << f.cls << "." << f.name;
  }
  // The type check by name shows NewObjectSample is a Sample, so it shares Sample's stack and time
  // fields.
  EXPECT_TRUE(vm->IsOfTypeName(Make("flash.sampler.NewObjectSample"), vm->MakeString("flash.sampler.Sample"), nullptr));
  log->messages.clear();
  // Unlike the record fields, object is a stub getter: it reports and answers undefined.
  EXPECT_TRUE(Get(Make("flash.sampler.NewObjectSample"), "object").IsUndefined());
  Value result;
  Make("flash.sampler.StackFrame").GetObject()->CallProperty(Public("toString"), result, 0, nullptr);
  EXPECT_EQ(Text(result), "");
  ASSERT_EQ(log->messages.size(), 2u);
  EXPECT_EQ(log->messages[0].text, "The method object() is not implemented\n");
  EXPECT_EQ(log->messages[1].text, "The method toString() is not implemented\n");
}

// Checks that IURIDereferencer is an interface whose member sits in a namespace named after the
// interface and whose body is the shared report.
TEST_F(DesktopProfileTest, URIDereferencerIsAnInterfaceNamedInItsOwnNamespace) {
  Class* iface = ClassOf("flash.security.IURIDereferencer");
  ASSERT_TRUE(iface);
  InstanceTraits* traits = iface->GetClassTraits()->GetInstanceTraits();
  ASSERT_TRUE(traits);
  EXPECT_TRUE(traits->IsInterface());
  // The namespace URI is the package and interface name joined by a colon; the member is looked up
  // there and not in the package namespace.
  const GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, "flash.security:IURIDereferencer");
  ASSERT_TRUE(ns);
  uint64_t index = 0;
  // The index out-parameter is filled by the lookup but not used afterwards.
  const SlotInfo* slot = traits->FindSlotInNamespace(vm->MakeString("dereference").GetNode(), *ns.Get(), &index);
  ASSERT_TRUE(slot);
  // Its body is the shared report, which names the namespace before the member.
  const Value body = traits->GetVTable()->GetEntry(size_t(slot->GetValuePos()));
  log->messages.clear();
  Value result;
  // The body is run with a default Value as receiver and no arguments, since the report does not
  // depend on either.
  vm->ExecuteValue(body, Value(), result, 0, nullptr);
  ASSERT_EQ(log->messages.size(), 1u);
  // The name is the namespace URI, then "::", then the member, followed by "()".
  EXPECT_EQ(log->messages[0].text, "The method flash.security:IURIDereferencer::dereference() is not implemented\n");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
