// Every member of the periphery classes (desktop profile, clipboard and desktop, extension
// contexts and sensors, mouse and menus, SoundTransform, shared objects and connections, the
// game pad, the flash.xml shells) called as a careless script calls it: with no arguments, with
// null and undefined, with texts, negative and odd numbers and objects of an unrelated class, and
// on a receiver of the wrong class. No call may crash or hang; the only failures allowed are the
// machine's own Error objects (argument counts, conversions, the members' declared errors).

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

const char* const kPeripheryClasses[] = {
    // the desktop profile's windows, HTML, printing, sampler and security classes
    "flash.display.NativeWindow", "flash.display.NativeWindowInitOptions", "flash.display.NativeMenu",
    "flash.display.NativeMenuItem", "flash.display.Screen", "flash.html.HTMLLoader", "flash.html.HTMLHost",
    "flash.html.HTMLHistoryItem", "flash.html.HTMLWindowCreateOptions", "flash.html.HTMLPDFCapability",
    "flash.net.URLRequestDefaults", "flash.printing.PrintJob", "flash.printing.PrintJobOptions",
    "flash.sampler.Sample", "flash.sampler.NewObjectSample", "flash.sampler.DeleteObjectSample",
    "flash.sampler.StackFrame", "flash.security.XMLSignatureValidator", "flash.security.RevocationCheckSettings",
    "flash.utils.CompressionAlgorithm",
    // its events
    "flash.events.FileListEvent", "flash.events.DRMAuthenticateEvent", "flash.events.DRMErrorEvent",
    "flash.events.DRMStatusEvent", "flash.events.InvokeEvent", "flash.events.BrowserInvokeEvent",
    "flash.events.NativeDragEvent", "flash.events.NativeWindowBoundsEvent", "flash.events.NativeWindowDisplayStateEvent",
    "flash.events.OutputProgressEvent", "flash.events.ScreenMouseEvent", "flash.events.HTMLUncaughtScriptExceptionEvent",
    // clipboard and flash.desktop
    "flash.desktop.Clipboard", "flash.desktop.NativeDragOptions", "flash.desktop.Icon", "flash.desktop.InteractiveIcon",
    "flash.desktop.DockIcon", "flash.desktop.SystemTrayIcon", "flash.desktop.NativeApplication",
    "flash.desktop.NativeDragManager", "flash.desktop.Updater",
    // extension contexts and sensors
    "flash.external.ExtensionContext", "flash.sensors.Accelerometer", "flash.sensors.Geolocation",
    // mouse, cursors, multitouch and context menus
    "flash.ui.Mouse", "flash.ui.MouseCursor", "flash.ui.Multitouch", "flash.ui.MultitouchInputMode",
    "flash.ui.ContextMenu", "flash.ui.ContextMenuItem", "flash.ui.ContextMenuBuiltInItems",
    "flash.ui.ContextMenuClipboardItems",
    // media without the sound classes, stores and connections, the game pad, flash.xml
    "flash.media.SoundTransform", "flash.media.ID3Info", "flash.net.SharedObject", "flash.net.SharedObjectFlushStatus",
    "flash.net.NetConnection", "flash.net.LocalConnection", "flash.net.FileFilter", "flash.net.Responder",
    "flash.net.ObjectEncoding", "calyxa.orl.GamePad", "flash.xml.XMLNodeType", "flash.xml.XMLNode", "flash.xml.XMLDocument",
};

class PeripherySweepTest : public EventsTest {
 protected:
  void TearDown() override {
    keep.clear();
    EventsTest::TearDown();
  }

  // The argument lists every member meets.
  std::vector<std::vector<Value>> ArgumentSets() {
    Value text(vm->MakeString("x"));
    Value stranger = NewObject();
    Value null;
    null.SetNull();
    return {
        {},
        {null},
        {Value()},
        {text},
        {Value(-1.0)},
        {Value(std::nan(""))},
        {stranger},
        {null, null, null},
        {text, Value(-1.0), stranger, null, Value(), Value(1e300), text, stranger, Value(-1.0), Value(0.5), text},
    };
  }
  Value NewObject() {
    GcPtr<Object> object;
    vm->MakeObject(object);
    Value made(object.Get());
    keep.push_back(made);
    return made;
  }

  // Whatever the call left pending is one of the machine's Error objects; cleared.
  void ExpectOnlyErrors(const std::string& what) {
    if (!vm->IsExceptionPending()) return;
    const Value exception = vm->GetException();
    vm->ClearException();
    auto* error = exception.IsObject() ? dynamic_cast<ErrorInstance*>(exception.GetObject()) : nullptr;
    EXPECT_TRUE(error) << what << " threw something other than an Error";
    if (error) ++errors[error->GetErrorID()];
  }

  // Every own member of the traits: methods called, getters read, setters written, each with
  // every argument list; then every native body called on a receiver of the wrong class.
  void Sweep(const std::string& cls, Traits* traits, const Value& holder) {
    const Traits* parent = traits->GetParent();
    const uint64_t first = parent ? parent->GetSlotCount() : 0;
    VTable* table = traits->GetVTable();
    ASSERT_TRUE(table) << cls;
    const Value wrongThis = NewObject();
    for (uint64_t i = first; i < traits->GetSlotCount(); ++i) {
      SlotInfo* slot = traits->GetSlotInfo(i);
      if (!slot || !slot->GetName() || !slot->GetNamespace()) continue;
      const std::string what = cls + "." + static_cast<const char*>(slot->GetName()->text);
      const Multiname name(slot->GetNamespace(), Value(ASString(slot->GetName())));
      const SlotInfo::BindingKind kind = slot->GetKind();
      Object* object = holder.GetObject();
      for (std::vector<Value>& args : ArgumentSets()) {
        Value result;
        if (kind == SlotInfo::Bind_Method) {
          object->CallProperty(name, result, unsigned(args.size()), args.data());
        } else {
          if (kind == SlotInfo::Bind_Getter || kind == SlotInfo::Bind_GetterSetter) object->GetProperty(name, result);
          ExpectOnlyErrors(what + " get");
          object->SetProperty(name, args.empty() ? Value() : args[0]);
        }
        keep.push_back(result);
        ExpectOnlyErrors(what);
        ++calls;
      }
      if (kind < SlotInfo::Bind_Method || slot->GetValuePos() < 0) continue;
      // The bodies themselves on a plain Object.
      for (size_t entry = size_t(slot->GetValuePos()); entry <= size_t(slot->GetValuePos()) + 1 && entry < table->GetSize(); ++entry) {
        const Value body = table->GetEntry(entry);
        if (body.IsUndefined() || body.IsNullObject()) continue;
        for (std::vector<Value>& args : ArgumentSets()) {
          Value result;
          vm->ExecuteValue(body, wrongThis, result, unsigned(args.size()), args.data());
          keep.push_back(result);
          ExpectOnlyErrors(what + " on another receiver");
          ++calls;
        }
        if (kind == SlotInfo::Bind_Method) break;
      }
    }
  }

  std::vector<Value> keep;
  std::map<int32_t, int> errors;
  size_t calls = 0;
};

TEST_F(PeripherySweepTest, EveryMemberTakesWrongArgumentsWithoutHarm) {
  size_t instances = 0;
  for (const char* cls : kPeripheryClasses) {
    Class* c = vm->GetClassTraits(vm->MakeString(cls), nullptr);
    ASSERT_TRUE(c) << cls;
    ASSERT_FALSE(vm->IsExceptionPending()) << cls;
    Sweep(std::string(cls) + " (class)", c->GetClassTraits(), Value(static_cast<Object*>(c)));
    // An instance from the first argument list the constructor takes.
    Value instance;
    for (std::vector<Value>& args : ArgumentSets()) {
      Value made;
      c->Construct(made, unsigned(args.size()), args.data());
      ExpectOnlyErrors(std::string(cls) + " constructor");
      keep.push_back(made);
      if (instance.IsUndefined() && made.IsObject() && made.GetObject()) instance = made;
    }
    if (!instance.IsObject()) continue;
    ++instances;
    Sweep(cls, c->GetClassTraits()->GetInstanceTraits(), instance);
    collector->ForceCollect(nullptr, GcCollector::Force_Full);
  }
  // Most classes make instances, and the sweep reached a good many members.
  EXPECT_GT(instances, std::size(kPeripheryClasses) / 2);
  EXPECT_GT(calls, 5000u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
