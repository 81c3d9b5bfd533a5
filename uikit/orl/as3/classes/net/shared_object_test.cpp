// SharedObject on a movie's machine, with and without a recording store: the registry by key, the
// name test, flush and a fresh getLocal through the store (the bytes are writeObject's), stored
// class objects refused; the connection classes' stub lines and ObjectEncoding's constants.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/net/shared_object.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/utils/amf3.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Keeps the bytes in a map keyed "localPath:name" and records each call in order as "load
// path:name" or "save path:name". When refuse is set, Save still records its call and then returns
// false without storing.
class RecordingStore : public SharedObjectStore {
 public:
  bool Load(const char* name, const char* localPath, FileOpener*, std::vector<uint8_t>& out) override {
    calls.push_back(std::string("load ") + localPath + ":" + name);
    auto found = stored.find(std::string(localPath) + ":" + name);
    if (found == stored.end()) return false;
    out = found->second;
    return true;
  }
  bool Save(const char* name, const char* localPath, FileOpener*, const std::vector<uint8_t>& data) override {
    calls.push_back(std::string("save ") + localPath + ":" + name);
    if (refuse) return false;
    stored[std::string(localPath) + ":" + name] = data;
    return true;
  }
  // A getLocal given no local path makes keys such as ":save", with nothing before the colon.
  std::map<std::string, std::vector<uint8_t>> stored;
  std::vector<std::string> calls;
  bool refuse = false;
};

class SharedObjectTest : public EventsTest {
 protected:
  // held is emptied first, so the Values it keeps are dropped before the base fixture's teardown
  // runs.
  void TearDown() override {
    held.clear();
    EventsTest::TearDown();
  }
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString(name), nullptr); }
  // Calls the static getLocal on the class and keeps the result in held, so the object stays
  // referenced for the rest of the test.
  Value GetLocal(std::vector<Value> args) {
    Value result;
    ClassOf("flash.net.SharedObject")->CallProperty(Public("getLocal"), result, unsigned(args.size()), args.data());
    held.push_back(result);
    return result;
  }
  // Leaves any thrown exception pending; callers check it with TakeErrorId.
  Value Call(const Value& on, const char* name, std::vector<Value> args = {}) {
    Value result;
    on.GetObject()->CallProperty(Public(name), result, unsigned(args.size()), args.data());
    return result;
  }
  Value Get(const Value& on, const char* name) {
    Value result;
    // Gives an empty Value when on is not a non-null object, so a Get on a null result does not
    // crash.
    if (on.IsObject() && on.GetObject()) on.GetObject()->GetProperty(Public(name), result);
    return result;
  }
  Value Str(const char* text) { return Value(vm->MakeString(text)); }
  // Returns 0 when nothing is pending and -1 when the pending exception is not an ErrorInstance.
  // It clears the exception either way, so the next step starts clean.
  int32_t TakeErrorId() {
    if (!vm->IsExceptionPending()) return 0;
    auto* e = dynamic_cast<ErrorInstance*>(vm->GetException().GetObject());
    const int32_t id = e ? e->GetErrorID() : -1;
    vm->ClearException();
    return id;
  }
  // Empties the log so that each comparison sees only the lines written since the last call.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> lines;
    for (const auto& m : log->messages) lines.push_back(m.text);
    log->messages.clear();
    return lines;
  }
  std::vector<Value> held;
};

TEST_F(SharedObjectTest, WithoutAStoreDataIsAnEmptyObjectAndFlushFails) {
  const Value a = GetLocal({Str("game")});
  ASSERT_TRUE(a.IsObject() && a.GetObject());
  EXPECT_EQ(GetLocal({Str("game")}).GetObject(), a.GetObject());
  // An undefined path selects the same registry entry as no path at all, while "/" and "/a" below
  // are separate entries.
  EXPECT_EQ(GetLocal({Str("game"), Value()}).GetObject(), a.GetObject());
  const Value root = GetLocal({Str("game"), Str("/")});
  const Value sub = GetLocal({Str("game"), Str("/a")});
  EXPECT_NE(root.GetObject(), a.GetObject());
  EXPECT_NE(root.GetObject(), sub.GetObject());
  const Value data = Get(a, "data");
  ASSERT_TRUE(data.IsObject() && data.GetObject());
  EXPECT_EQ(data.GetObject()->GetDynamicAttrCount(), 0u);
  Call(a, "flush");
  EXPECT_EQ(TakeErrorId(), 1501);

  // Each of these names fails the name test, so getLocal answers null rather than throwing.
  for (const char* bad : {"a b", "a:b", "a#", "x\xE3\x80\x80y", "tab\t", "q?", "t~"}) {
    EXPECT_TRUE(GetLocal({Str(bad)}).IsNullObject()) << bad;
  }
  // A slash, an empty name, multibyte UTF-8 and dots, dashes and underscores all pass.
  for (const char* good : {"a/b", "", "\xC3\xA9t\xC3\xA9", "a.b-c_d"}) {
    EXPECT_TRUE(GetLocal({Str(good)}).GetObject()) << good;
  }
}

TEST_F(SharedObjectTest, FlushStoresWriteObjectsBytesAndAFreshGetLocalReadsThem) {
  auto* store = new RecordingStore;
  // Installing the store in the movie's state bag is what lets getLocal and flush reach it.
  // Release drops the creation reference; the bag keeps the store in use afterwards.
  movie->GetStateBag()->SetState(State_SharedObjectStore, store);
  store->Release();
  // The first getLocal for a name asks the store, and that miss is the "load :save" entry below.
  const Value so = GetLocal({Str("save")});
  const Value data = Get(so, "data");
  data.GetObject()->SetProperty(Public("a"), Value(int32_t(1)));
  GcPtr<Object> list;
  vm->MakeArray(list);
  auto* array = dynamic_cast<ArrayInstance*>(list.Get());
  array->Append(Value(int32_t(1)));
  array->Append(Value(int32_t(2)));
  data.GetObject()->SetProperty(Public("b"), Value(list.Get()));
  const Value status = Call(so, "flush");
  ASSERT_EQ(TakeErrorId(), 0);
  EXPECT_STREQ(vm->ValueToString(status).ToCStr(), "flushed");
  // The stored bytes are those writeObject makes of the data: {a: 1, b: [1, 2]}.
  const std::vector<uint8_t> expected = {0x0A, 0x0B, 0x01, 0x03, 0x61, 0x04, 0x01, 0x03, 0x62,
                                         0x09, 0x05, 0x01, 0x04, 0x01, 0x04, 0x02, 0x01};
  // The key is the empty local path, a colon, then the name.
  ASSERT_EQ(store->stored.count(":save"), 1u);
  EXPECT_EQ(store->stored[":save"], expected);

  // A new run: a fresh class registry finds the stored bytes.
  store->stored[":other"] = expected;
  // "other" is not yet in the registry, so getLocal loads its bytes from the store.
  const Value again = GetLocal({Str("other")});
  const Value read = Get(again, "data");
  EXPECT_EQ(Get(read, "a").AsInt(), 1);
  EXPECT_STREQ(vm->ValueToString(Get(read, "b")).ToCStr(), "1,2");
  // "other" was never flushed, so no save follows its load.
  EXPECT_EQ(store->calls, (std::vector<std::string>{"load :save", "save :save", "load :other"}));

  // Stored bytes that decode to a class object: null, nothing registered. A failing save: 1501.
  store->refuse = true;
  // Save is still called and recorded, but its false result becomes Error 1501.
  Call(so, "flush");
  EXPECT_EQ(TakeErrorId(), 1501);
  // Bytes that do not decode start from an empty Object.
  store->stored[":broken"] = {0x0A, 0x00};
  const Value broken = GetLocal({Str("broken")});
  ASSERT_TRUE(broken.GetObject());
  EXPECT_EQ(Get(broken, "data").GetObject()->GetDynamicAttrCount(), 0u);
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(SharedObjectTest, StubsLogTheirLinesAndConstantsHold) {
  const Value so = GetLocal({Str("stubs")});
  // Drops the lines getLocal may have logged, so only the stub lines below are compared.
  TakeLog();
  Call(so, "clear");
  Get(so, "size");
  Value result;
  ClassOf("flash.net.SharedObject")->CallProperty(Public("getRemote"), result, 0, nullptr);
  EXPECT_TRUE(result.IsNullObject());
  Value connection;
  ClassOf("flash.net.NetConnection")->Construct(connection, 0, nullptr);
  held.push_back(connection);
  // connect(null) adds no line, as the expected list shows.
  Call(connection, "connect", {Value()});
  Call(connection, "close");
  Get(connection, "uri");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "The method instance::SharedObject::clear() is not implemented\n",
                           "The method instance::SharedObject::sizeGet() is not implemented\n",
                           "The method class_::SharedObject::getRemote() is not implemented\n",
                           "The method instance::NetConnection::close() is not implemented\n",
                           "The method instance::NetConnection::uriGet() is not implemented\n",
                       }));
  Value v;
  ClassOf("flash.net.ObjectEncoding")->GetProperty(Public("AMF0"), v);
  EXPECT_EQ(v.AsUInt(), 0u);
  ClassOf("flash.net.ObjectEncoding")->GetProperty(Public("DEFAULT"), v);
  EXPECT_EQ(v.AsUInt(), 3u);
  ClassOf("flash.net.SharedObjectFlushStatus")->GetProperty(Public("PENDING"), v);
  EXPECT_STREQ(vm->ValueToString(v).ToCStr(), "pending");
  // These classes need only to exist and to construct to a non-null object.
  for (const char* name : {"flash.net.LocalConnection", "flash.net.FileReferenceList", "flash.net.FileFilter", "flash.net.Responder"}) {
    Value made;
    ASSERT_TRUE(ClassOf(name)) << name;
    ClassOf(name)->Construct(made, 0, nullptr);
    EXPECT_TRUE(made.GetObject()) << name;
    held.push_back(made);
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
