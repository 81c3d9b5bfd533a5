#pragma once
// Test helpers: a free loopback port, and a tiny HTTP server on 127.0.0.1 (a port the system
// picks) that records each request and answers with a scripted response, so fetch tests never
// leave the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Testing {

// A loopback port free a moment ago: bound by the system, noted, released.
inline uint16_t LoopbackFreePort(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; the port it chose is read back from the socket after bind.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class LoopbackHttpServer {
 public:
  struct Response {
    std::string head = "HTTP/1.1 200 OK\r\n";
    std::vector<std::string> chunks;  // sent one by one, a little apart
    bool hang = false;                // never answer
  };
  struct Request {
    std::string requestLine;
    std::string headers;  // every header line, each ending in "\r\n"
    std::string body;
  };

  explicit LoopbackHttpServer(Response response) : response_(std::move(response)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener_, 4);
    socklen_t len = sizeof(a);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, so listener_ and port_ are already set when Serve first uses them.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }

  uint16_t Port() const { return port_; }
  std::string Url(const char* path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }

 private:
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // Each poll waits at most 20 ms, so a set stop_ ends the wait within about that time; false is
    // returned only once stop_ is set.
    while (!stop_) {
      if (poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listener_)) {
      // Connections are served one after another: the next accept happens only after Handle
      // returns and the socket is closed.
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      Handle(c);
      close(c);
    }
  }

  void Handle(int c) {
    std::string data;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      if (!WaitReadable(c)) return;
      const ssize_t n = recv(c, buf, sizeof(buf), 0);
      if (n <= 0) return;
      data.append(buf, size_t(n));
    }
    Request r;
    const size_t lineEnd = data.find("\r\n");
    r.requestLine = data.substr(0, lineEnd);
    // The headers run from after the request line up to and including the "\r\n" before the blank
    // line: for "GET / HTTP/1.1\r\nHost: x\r\n\r\n", lineEnd is 14 and headers is "Host: x\r\n";
    // with no header lines it is empty.
    r.headers = data.substr(lineEnd + 2, headEnd - lineEnd);
    size_t length = 0;
    // Only this exact spelling is matched; without it the body is just whatever arrived along with
    // the head.
    if (const size_t at = r.headers.find("Content-Length: "); at != std::string::npos) {
      length = std::strtoul(r.headers.c_str() + at + 16, nullptr, 10);
    }
    // The interim reply goes out before the body is read, so a client that waits for it goes on to
    // send the body.
    if (r.headers.find("Expect: 100-continue") != std::string::npos) Send(c, "HTTP/1.1 100 Continue\r\n\r\n");
    r.body = data.substr(headEnd + 4);
    while (r.body.size() < length && WaitReadable(c)) {
      const ssize_t n = recv(c, buf, sizeof(buf), 0);
      if (n <= 0) break;
      r.body.append(buf, size_t(n));
    }
    {
      // Recorded before any reply, so a request to a hanging server still shows in Requests().
      std::lock_guard<std::mutex> hold(mutex_);
      requests_.push_back(r);
    }
    if (response_.hang) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    size_t total = 0;
    for (const std::string& chunk : response_.chunks) total += chunk.size();
    // head must end in "\r\n" because the length and Connection lines follow it directly; chunks
    // "ab" and "cde" give "Content-Length: 5".
    Send(c, response_.head + "Content-Length: " + std::to_string(total) + "\r\nConnection: close\r\n\r\n");
    for (const std::string& chunk : response_.chunks) {
      Send(c, chunk);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static void Send(int c, const std::string& s) {
    for (size_t at = 0; at < s.size();) {
      // MSG_NOSIGNAL turns a write to a closed peer into a failed send instead of SIGPIPE; partial
      // writes continue from at, and any failure drops the rest.
      const ssize_t n = send(c, s.data() + at, s.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += size_t(n);
    }
  }

  Response response_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace Calyxa::Testing
