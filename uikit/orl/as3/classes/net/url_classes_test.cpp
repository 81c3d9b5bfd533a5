// The request classes as scripts use them: URLRequest's defaults and header check, URLVariables'
// decoding and encoding (the escapes and separators of the form text), the constant classes.

#include "uikit/orl/as3/classes/net/url_classes.h"
#include "uikit/orl/as3/classes/net/url_loader.h"
#include "uikit/orl/as3/classes/net/url_variables_codec.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Decoded(const std::string& text) {
  // Collects every pair the codec reports, in order, and accepts each one so decoding always runs
  // to the end.
  Pairs out;
  DecodeUrlVariables(text.data(), text.size(), [&](const std::string& n, const std::string& v) {
    out.emplace_back(n, v);
    return true;
  });
  return out;
}

TEST(UrlVariablesCodecTest, DecodesSeparatorsAndEscapes) {
  struct Case {
    const char* text;
    Pairs pairs;
  };
  // Expected pairs for each text. An empty segment between '&'s still yields an empty pair, '+'
  // stays literal, "\r" becomes "\n", a trailing '&' adds nothing, and "" yields no pairs.
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1&&b", {{"a", "1"}, {"", ""}, {"b", ""}}},
      {"a=x%26y", {{"a", "x&y"}}},
      {"a=%4", {{"a", "\x04"}}},
      {"a=%zz", {{"a", "z"}}},
      {"a=%00b", {{"a", "b"}}},
      {"a=1+2", {{"a", "1+2"}}},
      {"name=%C3%A9", {{"name", "\xC3\xA9"}}},
      {"a=%E9", {{"a", "\xC3\xA9"}}},           // a byte that is not UTF-8 is its character
      // Leads past F4 start no sequence, however many continuation bytes follow.
      {"a=%FD%80%AB", {{"a", "\xC3\xBD\xC2\x80\xC2\xAB"}}},
      {"a=%F5%80%80%80", {{"a", "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"}}},
      {"a=%F4%8F%BF%BF", {{"a", "\xF4\x8F\xBF\xBF"}}},  // U+10FFFF, the last character
      {"a=b=c%3D", {{"a", "b=c="}}},
      {"a=1\r2&", {{"a", "1\n2"}}},
      {"a=%", {{"a", ""}}},
      {"=x", {{"", "x"}}},
      {"&", {{"", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decoded(c.text), c.pairs);
  }
  // A store that refuses stops the decoding.
  int calls = 0;
  // The callback returns 1<2, which is true, on the first pair and 2<2, which is false, on the
  // second, so the third pair is never reported and the count stays at 2.
  DecodeUrlVariables("a=1&b=2&c=3", 11, [&](const std::string&, const std::string&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

TEST(UrlVariablesCodecTest, EscapesNamesAndValuesWithTheirSets) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  // Each text is escaped with both sets. Only the Name set leaves !'()*-. unescaped and escapes
  // '@', while both sets keep '_' and escape '&' and '='. Both turn "é" into the single byte %E9
  // but keep the three UTF-8 bytes of "€".
  const Case cases[] = {
      {"a b.c", "a%20b.c", "a%20b%2Ec"},
      {"\xC3\xA9", "%E9", "%E9"},
      {"\xE2\x82\xAC", "%E2%82%AC", "%E2%82%AC"},
      {"!'()*-._~", "!'()*-._~", "%21%27%28%29%2A%2D%2E_%7E"},
      {"x@y&z=", "x%40y%26z%3D", "x@y%26z%3D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string name, value;
    AppendUrlEscaped(name, c.text, std::strlen(c.text), UrlEscapeSet::Name);
    AppendUrlEscaped(value, c.text, std::strlen(c.text), UrlEscapeSet::Value);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(value, c.value);
  }
}

class UrlClassesTest : public Testing::VMTest {
 protected:
  // Drops the fixture's last constructed value before the base teardown runs.
  void TearDown() override {
    made.SetUndefined();
    VMTest::TearDown();
  }
  Value Construct(const char* className, std::vector<Value> args = {}) {
    // Clears the previous result first, so a construction that fails reads as undefined instead of
    // the previous object.
    made.SetUndefined();
    vm->ConstructByName(Str(className), nullptr, made, unsigned(args.size()), args.data());
    return made;
  }
  Value Get(const Value& object, const char* name) {
    Value out;
    object.GetObject()->GetProperty(Public(name), out);
    return out;
  }
  std::string Text(const Value& v) {
    ASString s = vm->GetBuiltin(0);
    // "<error>" marks a conversion that raised, so a failed conversion can never equal an expected
    // string.
    return v.ToString(s) ? s.ToCStr() : "<error>";
  }
  Value Call(const Value& object, const char* name, std::vector<Value> args = {}) {
    Value result;
    object.GetObject()->CallProperty(Public(name), result, unsigned(args.size()), args.data());
    return result;
  }
  Value made;
};

TEST_F(UrlClassesTest, ANewRequestAndItsFields) {
  const Value request = Construct("flash.net.URLRequest");
  ASSERT_TRUE(request.IsObject() && request.GetObject());
  EXPECT_EQ(Text(Get(request, "url")), "");
  EXPECT_EQ(Text(Get(request, "method")), "GET");
  EXPECT_EQ(Text(Get(request, "contentType")), "");
  EXPECT_TRUE(Get(request, "data").IsUndefined());
  // A fresh request's header list is an empty array, whose text is "".
  EXPECT_EQ(Text(Get(request, "requestHeaders")), "");
  request.GetObject()->SetProperty(Public("method"), StrValue("put"));
  EXPECT_EQ(Text(Get(request, "method")), "put");
  // The constructor converts null to the text "null" instead of storing null.
  EXPECT_EQ(Text(Get(Construct("flash.net.URLRequest", {Value::GetNull()}), "url")), "null");

  // Headers: an array with anything else in it is ignored, null is stored.
  Value withHeader = Construct("flash.net.URLRequest", {StrValue("http://127.0.0.1/x")});
  const Value header = Construct("flash.net.URLRequestHeader", {StrValue("X-A"), StrValue("1")});
  EXPECT_EQ(Text(Get(header, "name")) + ":" + Text(Get(header, "value")), "X-A:1");
  GcPtr<Object> list;
  vm->MakeArray(list);
  // Element 0 is a real URLRequestHeader, so the setter accepts the list and stores that very
  // object.
  list->SetProperty(Multiname(vm->GetPublicNamespace(), Value(int32_t(0))), header);
  withHeader.GetObject()->SetProperty(Public("requestHeaders"), Value(list.Get()));
  EXPECT_EQ(Get(withHeader, "requestHeaders").GetObject(), list.Get());
  GcPtr<Object> bad;
  vm->MakeArray(bad);
  // A string element makes the whole array ineligible. The setter returns without throwing, and
  // the earlier list stays in place.
  bad->SetProperty(Multiname(vm->GetPublicNamespace(), Value(int32_t(0))), StrValue("X-B: 2"));
  withHeader.GetObject()->SetProperty(Public("requestHeaders"), Value(bad.Get()));
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Get(withHeader, "requestHeaders").GetObject(), list.Get());
  withHeader.GetObject()->SetProperty(Public("requestHeaders"), Value::GetNull());
  EXPECT_TRUE(Get(withHeader, "requestHeaders").IsNullObject());
}

TEST_F(UrlClassesTest, VariablesDecodeIntoPropertiesAndEncodeBack) {
  Value variables = Construct("flash.net.URLVariables", {StrValue("a=x%26y&b=1+2&name=%C3%A9")});
  ASSERT_TRUE(AsURLVariables(variables));
  EXPECT_EQ(Text(Get(variables, "a")), "x&y");
  EXPECT_EQ(Text(Get(variables, "b")), "1+2");
  EXPECT_EQ(Text(Get(variables, "name")), "\xC3\xA9");
  // Decoding into an existing object overwrites a and leaves b and name as they were.
  Call(variables, "decode", {StrValue("a=replaced")});
  EXPECT_EQ(Text(Get(variables, "a")), "replaced");

  Value q = Construct("flash.net.URLVariables");
  q.GetObject()->SetProperty(Public("q"), StrValue("a b.c"));
  EXPECT_EQ(Text(Call(q, "toString")), "q=a%20b%2Ec");
  q.GetObject()->SetProperty(Public("e"), StrValue("\xC3\xA9\xE2\x82\xAC"));
  // Encoding follows property order. A Latin-1 character becomes one %XX byte, while "€" keeps all
  // three of its UTF-8 bytes.
  EXPECT_EQ(Text(Call(q, "toString")), "q=a%20b%2Ec&e=%E9%E2%82%AC");

  // The constructor decodes the text of its argument: null gives a variable named "null".
  Value fromNull = Construct("flash.net.URLVariables", {Value::GetNull()});
  EXPECT_EQ(Text(Call(fromNull, "toString")), "null=");
}

TEST_F(UrlClassesTest, ConstantClasses) {
  // Both constant classes must be found by their qualified names before any of their values can be
  // read.
  Class* methods = vm->GetClassTraits(Str("flash.net.URLRequestMethod"), nullptr);
  Class* formats = vm->GetClassTraits(Str("flash.net.URLLoaderDataFormat"), nullptr);
  ASSERT_TRUE(methods && formats);
  Value out;
  methods->GetProperty(Public("OPTIONS"), out);
  EXPECT_EQ(Text(out), "OPTIONS");
  formats->GetProperty(Public("VARIABLES"), out);
  EXPECT_EQ(Text(out), "variables");
  // URLStream's members do nothing but say so.
  const Value stream = Construct("flash.net.URLStream");
  ASSERT_TRUE(stream.IsObject() && stream.GetObject());
  Call(stream, "readInt");
  EXPECT_FALSE(vm->IsExceptionPending());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3

namespace Calyxa::Orl::AS3 {
namespace {

TEST(URLLoaderMethodTest, MethodCodes) {
  // Matching ignores case: "post", "put" and "Delete" still get codes 2 to 4. HEAD, OPTIONS and
  // the empty string all give 0.
  const std::pair<const char*, int> cases[] = {{"GET", 1}, {"post", 2}, {"put", 3}, {"Delete", 4}, {"HEAD", 0}, {"OPTIONS", 0}, {"", 0}};
  for (auto [method, code] : cases) EXPECT_EQ(URLLoaderInstance::MethodCode(method), code) << method;
}

TEST_F(UrlClassesTest, LoaderCompletionsByDataFormat) {
  Value loader = Construct("flash.net.URLLoader");
  URLLoaderInstance* l = AsURLLoader(loader);
  ASSERT_TRUE(l);
  EXPECT_EQ(Text(Get(loader, "dataFormat")), "text");
  // The NUL at index 3 ends the text, so the text format yields "a=1" even though five bytes are
  // passed.
  const uint8_t text[] = {'a', '=', '1', 0, 'x'};
  EXPECT_FALSE(l->IsBinary());
  l->SetLoadedData(text, sizeof text, false);
  EXPECT_EQ(Text(Get(loader, "data")), "a=1");
  // No progress listener: the byte counts stay as they were.
  EXPECT_EQ(Get(loader, "bytesLoaded").AsUInt(), 0u);
  loader.GetObject()->SetProperty(Public("dataFormat"), StrValue("variables"));
  // Only the first three bytes "a=1" are passed, so the variables format produces one property, a,
  // with the value "1".
  l->SetLoadedData(text, 3, false);
  EXPECT_EQ(Text(Get(Get(loader, "data"), "a")), "1");
  loader.GetObject()->SetProperty(Public("dataFormat"), StrValue("binary"));
  EXPECT_TRUE(l->IsBinary());
  // The binary format keeps every byte, the NUL included, so data has a length of 5.
  l->SetLoadedData(text, sizeof text, true);
  EXPECT_EQ(Get(Get(loader, "data"), "length").AsUInt(), 5u);
  const Value binary = Get(loader, "data");
  // An unlisted format leaves data as it was.
  loader.GetObject()->SetProperty(Public("dataFormat"), StrValue("xml"));
  // "xml" matches none of the listed formats, so data still refers to the earlier byte array.
  l->SetLoadedData(text, sizeof text, false);
  EXPECT_EQ(Get(loader, "data").GetObject(), binary.GetObject());

  // load needs a request; outside a playing movie the load fails as a missing file would.
  Call(loader, "load", {Value::GetNull()});
  // A null request is refused with error 2007, which TakeErrorId reads and clears.
  EXPECT_EQ(TakeErrorId(), 2007);
  Call(loader, "load", {Construct("flash.net.URLRequest", {StrValue("data.txt")})});
  // A real request outside a playing movie raises nothing here and leaves data unchanged.
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Get(loader, "data").GetObject(), binary.GetObject());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
