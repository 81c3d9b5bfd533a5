/*
 * Runs HttpRequest against loopback servers that play scripted replies and record each request's
 * line, headers and body. Successful calls must append after what the output held. Each failure
 * case must leave the output as it was. POST and PUT bodies must arrive byte for byte, with
 * headers in the order given.
 */
#include "uikit/kernel/http_request.h"

#include "uikit/kernel/test_loopback_server.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa {
namespace {

using Testing::LoopbackHttpServer;

class HttpRequestTest : public Testing::KitTest {
 protected:
  // Built from the size, not a terminator, so zeros in the body count.
  std::string Text(const ArrayBuf<uint8_t>& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
  }
  // Three known bytes let a test tell appended data from a reset output.
  void Prefill(ArrayBuf<uint8_t>* out) {
    out->Resize(3);
    std::memcpy(out->GetData(), "old", 3);
  }
};

TEST_F(HttpRequestTest, ChunksArriveInOrderAfterWhatTheOutputHeld) {
  LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n", {"first ", "second ", "third"}, false});
  ArrayBuf<uint8_t> out;
  Prefill(&out);
  ASSERT_TRUE(HttpRequest(&out, server.Url("/movie.swf").c_str()));
  EXPECT_EQ(Text(out), "oldfirst second third");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET /movie.swf HTTP/1.1");
  EXPECT_NE(requests[0].headers.find("User-Agent: Calyxa-agent/1.0\r\n"), std::string::npos);
}

TEST_F(HttpRequestTest, FailuresLeaveTheOutputAsItWas) {
  LoopbackHttpServer notFound({"HTTP/1.1 404 Not Found\r\n", {"<html>error page</html>"}, false});
  // 6000 bytes meet the 4000-byte cap of `small`. Either libcurl's own size cap or the write
  // callback, which refuses a piece past 3 + 4000 bytes, ends the transfer with an error, and the
  // output is cut back to 3.
  LoopbackHttpServer big({"HTTP/1.1 200 OK\r\n", {std::string(3000, 'x'), std::string(3000, 'y')}, false});
  // Scripted never to answer; it is paired with the one-second total time-out of `quick`.
  LoopbackHttpServer silent({"", {}, true});
  // A local file the fetch must not read, however the URL names it.
  const std::string path = testing::TempDir() + "calyxa_http_local.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("local secret", f);
  std::fclose(f);

  HttpRequestLimits small;
  small.MaxBodyBytes = 4000;
  HttpRequestLimits quick;
  quick.TotalTimeoutSeconds = 1;
  // A port nobody listens on: bind one, note it, close it.
  std::string closedUrl;
  {
    // Once this server is destroyed at the end of the scope, nothing listens on the port in
    // closedUrl.
    LoopbackHttpServer gone({});
    closedUrl = gone.Url();
  }
  struct Case {
    const char* what;
    std::string url;
    HttpRequestLimits limits;
  } cases[] = {
      {"an error status", notFound.Url(), HttpRequestLimits()},
      {"a body above the cap", big.Url(), small},
      {"a server that never answers", silent.Url(), quick},
      {"nobody listening", closedUrl, HttpRequestLimits()},
      {"a file URL", "file://" + path, HttpRequestLimits()},
      {"another protocol", "ftp://127.0.0.1:1/x", HttpRequestLimits()},
  };
  // The file and ftp URLs fail before any transfer because only http and https are allowed.
  for (const Case& c : cases) {
    ArrayBuf<uint8_t> out;
    Prefill(&out);
    EXPECT_FALSE(HttpRequest(&out, c.url.c_str(), HttpRequest_Get, nullptr, 0, nullptr, nullptr, c.limits)) << c.what;
    EXPECT_EQ(Text(out), "old") << c.what;
  }
  std::remove(path.c_str());
}

// The first POST sends five bytes with zeros inside, its Content-Type line, then the extra lines
// in order. The second passes an empty type, so no Content-Type line is made from it, but the
// extra lines still go out. Each "done" reply is appended.
TEST_F(HttpRequestTest, PostSendsItsWholeBodyAndHeadersInOrder) {
  LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n", {"done"}, false});
  const char body[] = {'a', '\0', 'b', '\0', 'c'};  // zeros inside: the size counts, not a terminator
  ArrayBuf<String> extra;
  extra.PushBack(String("X-First: 1"));
  extra.PushBack(String("X-Second: 2"));
  ArrayBuf<uint8_t> out;
  ASSERT_TRUE(HttpRequest(&out, server.Url("/post").c_str(), HttpRequest_Post, body, 5, &extra, "text/x-test"));
  ASSERT_TRUE(HttpRequest(&out, server.Url("/empty-type").c_str(), HttpRequest_Post, body, 5, &extra, ""));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].requestLine, "POST /post HTTP/1.1");
  EXPECT_EQ(requests[0].body, std::string(body, 5));
  const std::string& h = requests[0].headers;
  const size_t type = h.find("Content-Type: text/x-test\r\n");
  const size_t first = h.find("X-First: 1\r\n");
  const size_t second = h.find("X-Second: 2\r\n");
  ASSERT_NE(type, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(type, first);
  EXPECT_LT(first, second);
  EXPECT_EQ(requests[1].headers.find("text/x-test"), std::string::npos);
  EXPECT_NE(requests[1].headers.find("X-First: 1\r\n"), std::string::npos);
  EXPECT_EQ(Text(out), "donedone");
}

// Each case puts CR or LF into an extra header or the content type. The request is refused before
// any transfer, so the server records nothing.
TEST_F(HttpRequestTest, LineBreaksInHeadersRefuseTheRequest) {
  LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n", {"done"}, false});
  const struct { const char* extra; const char* type; } cases[] = {
      {"X-Injected: 1\r\nX-Other: 2", "text/plain"},
      {"X-Split\n: 1", "text/plain"},
      {"X-Fine: 1", "text/plain\r\nX-Smuggled: 1"},
  };
  for (const auto& c : cases) {
    ArrayBuf<String> extra;
    extra.PushBack(String(c.extra));
    ArrayBuf<uint8_t> out;
    EXPECT_FALSE(HttpRequest(&out, server.Url("/post").c_str(), HttpRequest_Post, "x", 1, &extra, c.type)) << c.extra;
    EXPECT_EQ(out.GetSize(), 0u);
  }
  EXPECT_TRUE(server.Requests().empty());
}

// The 40000 patterned bytes pass through the read callback and must arrive whole. The 201 reply is
// below 400, so it counts as success.
TEST_F(HttpRequestTest, PutUploadsEveryByteInOrder) {
  LoopbackHttpServer server({"HTTP/1.1 201 Created\r\n", {}, false});
  std::string data(40000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + (i * 7) % 26);
  ArrayBuf<uint8_t> out;
  ASSERT_TRUE(HttpRequest(&out, server.Url("/up").c_str(), HttpRequest_Put, data.data(), int32_t(data.size())));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "PUT /up HTTP/1.1");
  EXPECT_EQ(requests[0].body, data);
}

}  // namespace
}  // namespace Calyxa
