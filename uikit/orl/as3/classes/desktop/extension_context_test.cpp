// ExtensionContext over a recording extension handler and without one: one live context per
// ids, dispose and re-create, eleven arguments reaching the handler, the defaults.

#include "uikit/orl/as3/classes/desktop/extension_context.h"
#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/platform_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Records each host callback as one line of text, so a test can compare the order of created, call
// and disposed events. Call returns true, so ExtensionCall reports success.
class RecordingExtensions : public NativeExtensionHandler {
 public:
  // n is the count of values after the function name, not the script's argc.
  bool Call(const char* id, const char* type, const char* function, uint32_t n, const HostValue*, HostValue*) override {
    calls.push_back(std::string("call ") + id + " " + type + " " + function + " " + std::to_string(n));
    return true;
  }
  String GetDirectory(const char* id) override { return String((std::string("/ext/") + id).c_str()); }
  void Dispose(const char* id, const char* type) override { calls.push_back(std::string("disposed ") + id + " " + type); }
  void CreateContext(const char* id, const char* type) override { calls.push_back(std::string("created ") + id + " " + type); }
  void* GetData(const char*, const char*) override { return nullptr; }
  std::vector<std::string> calls;
};

// keep holds every created context, so the collector cannot free it while the test runs. TearDown
// empties it before the base teardown, so contexts are released while the VM still exists.
class ExtensionContextTest : public EventsTest {
 protected:
  void TearDown() override {
    keep.clear();
    EventsTest::TearDown();
  }
  Class* Cls() { return vm->GetClassTraits(vm->MakeString("flash.external.ExtensionContext"), nullptr); }
  // This gives null instead of an object when the id and type already have a live context.
  Value Create(const char* id, const char* type) {
    Value args[2] = {Value(vm->MakeString(id)), Value(vm->MakeString(type))};
    Value result;
    Cls()->CallProperty(Public("createExtensionContext"), result, 2, args);
    keep.push_back(result);
    return result;
  }
  Value Invoke(const Value& on, const char* name, std::vector<Value> args) {
    Value result;
    on.GetObject()->CallProperty(Public(name), result, unsigned(args.size()), args.data());
    return result;
  }
  std::vector<Value> keep;
};

// No handler state is set, so call stays undefined, actionScriptData reads null, and the directory
// comes back empty.
TEST_F(ExtensionContextTest, WithoutAHandlerEverythingAnswersDefaults) {
  const Value context = Create("com.x", "main");
  ASSERT_TRUE(context.GetObject());
  EXPECT_TRUE(Invoke(context, "call", {Value(vm->MakeString("f")), Value(1.0)}).IsUndefined());
  Value data;
  context.GetObject()->GetProperty(Public("actionScriptData"), data);
  EXPECT_TRUE(data.IsNullObject());
  Value dir, id = Value(vm->MakeString("com.x"));
  Cls()->CallProperty(Public("getExtensionDirectory"), dir, 1, &id);
  EXPECT_STREQ(vm->ValueToString(dir).ToCStr(), "");
}

TEST_F(ExtensionContextTest, OneLiveContextPerIdsAndCallsReachTheHandler) {
  auto* handler = new RecordingExtensions;
  movie->GetStateBag()->SetState(State_NativeExtension, handler);
  const Value first = Create("com.x", "main");
  ASSERT_TRUE(first.GetObject());
  // A duplicate create adds no "created" line to the expected calls below.
  EXPECT_TRUE(Create("com.x", "main").IsNullObject());
  EXPECT_TRUE(Create("com.x", "other").GetObject());
  std::vector<Value> args = {Value(vm->MakeString("sum"))};
  // Eleven numbers after "sum" make argc 12, so the handler sees n = 11, as in "call com.x main
  // sum 11".
  for (int i = 0; i < 11; ++i) args.push_back(Value(double(i)));
  Invoke(first, "call", args);
  // dispose frees the ids, so the next create for com.x/main succeeds and gives a different
  // object.
  Invoke(first, "dispose", {});
  const Value again = Create("com.x", "main");
  EXPECT_TRUE(again.GetObject());
  EXPECT_NE(again.GetObject(), first.GetObject());
  Value dir, id = Value(vm->MakeString("com.x"));
  Cls()->CallProperty(Public("getExtensionDirectory"), dir, 1, &id);
  EXPECT_STREQ(vm->ValueToString(dir).ToCStr(), "/ext/com.x");
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"created com.x main", "created com.x other", "call com.x main sum 11",
                                                      "disposed com.x main", "created com.x main"}));
  // The references are dropped before the test gives up its own reference to the handler.
  keep.clear();
  handler->Release();
}

TEST_F(ExtensionContextTest, HostEventsFindOnlyLiveRegisteredContexts) {
  auto* handler = new RecordingExtensions;
  movie->GetStateBag()->SetState(State_NativeExtension, handler);
  const EventId event;
  ASSERT_TRUE(Create("com.x", "main").GetObject());
  // "null" here is a literal string, not a null value, so it is stored as the text null.
  ASSERT_TRUE(Create("com.y", "null").GetObject());
  EXPECT_TRUE(root->DispatchExtensionEvent("com.x", "main", event));
  EXPECT_FALSE(root->DispatchExtensionEvent("com.x", "other", event));
  // An empty type asked for finds a context stored under "null".
  EXPECT_TRUE(root->DispatchExtensionEvent("com.y", "", event));

  // The last reference goes: the context leaves the list and tells the host, and a new one may
  // be made under its ids.
  keep.clear();
  // A full collection runs both contexts' destructors, since keep held their only references. This
  // produces the two disposed lines, in creation order.
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  EXPECT_FALSE(root->DispatchExtensionEvent("com.x", "main", event));
  EXPECT_TRUE(Create("com.x", "main").GetObject());
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"created com.x main", "created com.y null", "disposed com.x main",
                                                      "disposed com.y null", "created com.x main"}));
  keep.clear();
  handler->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
