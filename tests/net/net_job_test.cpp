// Net jobs against a scripted server on 127.0.0.1: requests as sent, responses as received,
// failures, the per-frame budget and the job lifecycle.
#include "net/net_manager.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/frame_timer.h"
#include "scripted_server.h"
#include "support/log_capture.h"

namespace quib {
namespace {

// Updates the manager until done() holds; false if it never does within a generous number of
// updates (the client never blocks, so each update is short).
template <class Done>
bool UpdateUntil(NetManager& manager, Done done) {
  // The iteration bound keeps a job that never finishes from hanging the test; the final check
  // reports whether done() holds.
  for (int i = 0; i < 1000000; ++i) {
    if (done()) return true;
    manager.Update();
    // Yielding between updates keeps the loop from spinning hard while loopback data is in
    // transit.
    sched_yield();
  }
  return done();
}

// "<nil>" stands for a job with no output, so it can be told apart from an empty body.
std::string OutputText(const NetManager& manager, int64_t id, bool as_text = true) {
  std::optional<std::string_view> output = manager.Output(id, as_text);
  return output ? std::string(*output) : std::string("<nil>");
}

class NetJobTest : public testing::Test {
 protected:
  // The receive budget depends on the frame rate; 60 fps gives the 1945 bytes per update that the
  // budget test relies on.
  void SetUp() override { TheFrameTimer().fps = 60.0; }

  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"; }
  ScriptedServer::Pump Pump() {
    // Server waits call this pump so the client, which never blocks, keeps connecting, sending and
    // reading.
    return [this] { manager.Update(); };
  }
  // A GET job whose request the server has accepted and read; 0 when none was made.
  int64_t GetAccepted(const std::string& path) {
    // The job has to exist before Accept, because Accept waits for the connection the job opens.
    int64_t id = manager.Get(server.Url(path), "", "");
    if (id == 0) return 0;
    server.Accept(Pump());
    server.ReadRequest(Pump());
    return id;
  }

  LogCapture log;
  ScriptedServer server;
  NetManager manager;
};

TEST(NetReceiveBudgetTest, GrowsWithTheFrameRateWithinItsBounds) {
  const std::pair<double, int> cases[] = {
      {0.0, 512}, {20.0, 512}, {60.0, 1945}, {70.0, 2304}, {120.0, 4096}, {500.0, 4096}};
  // The cases pin both bounds. At 0 and 20 fps the budget stays at the floor of 512, and at 120
  // and 500 fps it is capped at 4096.
  for (auto [fps, budget] : cases) EXPECT_EQ(NetReceiveBudget(fps), budget) << fps;
}

TEST_F(NetJobTest, GetSendsItsRequestAndCollectsTheBodyOfAKeptAliveConnection) {
  int64_t id = manager.Get(server.Url("/scores?level=3"), "", "");
  ASSERT_GT(id, 0);
  EXPECT_EQ(manager.Status(id), NetJob::kBusy);
  server.Accept(Pump());
  EXPECT_EQ(server.ReadRequest(Pump()),
            "GET /scores?level=3 HTTP/1.1\r\n" + Host() + "Accept-Encoding: identity\r\n\r\n");

  server.Send("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello");
  ASSERT_TRUE(UpdateUntil(manager, [&] { return OutputText(manager, id) == "hello"; }));
  // Only 5 of the 11 body bytes have arrived, so the partial body is readable while the job is
  // still busy.
  EXPECT_EQ(manager.Status(id), NetJob::kBusy);

  server.Send(" world");
  // The server keeps the connection open: the length alone completes the job.
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(manager.Status(id), NetJob::kOk);
  EXPECT_EQ(OutputText(manager, id), "hello world");

  // A GET job stays until it is released.
  manager.Update();
  // An Update after completion does not drop a GET job.
  EXPECT_EQ(manager.Status(id), NetJob::kOk);
  EXPECT_TRUE(manager.Release(id));
  // A released id reports kError and has no output, the same as an id that never existed.
  EXPECT_EQ(manager.Status(id), NetJob::kError);
  EXPECT_EQ(OutputText(manager, id), "<nil>");
  EXPECT_FALSE(manager.Release(id));
}

TEST_F(NetJobTest, HostNameIsLookedUpWithoutBlocking) {
  // The name is resolved inside the update loop, so Get returns an id at once; the Host header
  // then carries the name rather than the address.
  int64_t id = manager.Get("http://localhost:" + std::to_string(server.port()) + "/named", "", "");
  ASSERT_GT(id, 0);
  server.Accept(Pump());
  EXPECT_EQ(server.ReadRequest(Pump()), "GET /named HTTP/1.1\r\nHost: localhost:" +
                                            std::to_string(server.port()) +
                                            "\r\nAccept-Encoding: identity\r\n\r\n");
  server.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(OutputText(manager, id), "hi");
}

TEST_F(NetJobTest, ChunkedBodyArrivesJoined) {
  int64_t id = GetAccepted("/");
  ASSERT_GT(id, 0);
  // The first chunk of 4 bytes is readable on its own before the last chunk arrives.
  server.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n");
  ASSERT_TRUE(UpdateUntil(manager, [&] { return OutputText(manager, id) == "Wiki"; }));
  server.Send("5\r\npedia\r\n0\r\n\r\n");
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(manager.Status(id), NetJob::kOk);
  EXPECT_EQ(OutputText(manager, id), "Wikipedia");
}

TEST_F(NetJobTest, FormPostIsEncodedWithCredentialsAndEndsWithTheConnection) {
  // A POST stays idle while values are added; it only connects and sends at PostEnd.
  int64_t id = manager.PostBegin(server.Url("/form"), "user", "pass");
  ASSERT_GT(id, 0);
  EXPECT_EQ(manager.Status(id), NetJob::kIdle);
  EXPECT_FALSE(server.ConnectionWaiting());  // nothing is sent before the end
  EXPECT_TRUE(manager.PostValue(id, "name", "a b&c"));
  EXPECT_TRUE(manager.PostValue(id, "x", "1"));
  // The true argument keeps the job after it completes; the test of an unkept POST below shows the
  // other case.
  EXPECT_TRUE(manager.PostEnd(id, true));
  // Once PostEnd has been called, the job refuses further values and a second end.
  EXPECT_FALSE(manager.PostValue(id, "late", "1"));
  EXPECT_FALSE(manager.PostEnd(id, true));

  server.Accept(Pump());
  // The body "name=a%20b%26c&x=1" is 5 + 9 + 4 = 18 bytes. The credentials travel as a Basic
  // Authorization header.
  EXPECT_EQ(server.ReadRequest(Pump()),
            "POST /form HTTP/1.1\r\n" + Host() +
                "Accept-Encoding: identity\r\nContent-Length: 18\r\nConnection: close\r\n"
                "Authorization: Basic dXNlcjpwYXNz\r\n\r\nname=a%20b%26c&x=1");
  server.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nthanks");
  // The response carries no Content-Length, so only the closed connection ends its body.
  server.CloseClient();
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(manager.Status(id), NetJob::kOk);
  EXPECT_EQ(OutputText(manager, id), "thanks");
}

TEST_F(NetJobTest, UnkeptPostWithoutValuesIsGoneAfterTheUpdateThatCompletesIt) {
  int64_t id = manager.PostBegin(server.Url("/ping"), "", "");
  ASSERT_GT(id, 0);
  EXPECT_TRUE(manager.PostEnd(id, false));
  server.Accept(Pump());
  std::string request = server.ReadRequest(Pump());
  EXPECT_NE(request.find("\r\nContent-Length: 0\r\n"), std::string::npos) << request;
  EXPECT_TRUE(request.ends_with("\r\n\r\n")) << request;
  server.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // Passing false to PostEnd means the job is removed in the update that completes it; its id then
  // reports kError.
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.JobCount() == 0; }));
  EXPECT_EQ(manager.Status(id), NetJob::kError);
}

TEST_F(NetJobTest, CutResponseFailsAndItsOutputIsTheErrorText) {
  int64_t id = GetAccepted("/");
  ASSERT_GT(id, 0);
  // Only 3 of the announced 10 body bytes come before the close, so the job fails.
  server.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  server.CloseClient();
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(manager.Status(id), NetJob::kError);
  EXPECT_EQ(OutputText(manager, id), "Connection closed unexpectedly");
  // On failure the error message is the output both as text and as raw bytes, and it is also
  // logged.
  EXPECT_EQ(OutputText(manager, id, false), "Connection closed unexpectedly");
  EXPECT_TRUE(log.contains("NetJob::Perform: Connection closed unexpectedly")) << log.text();
}

TEST_F(NetJobTest, MalformedResponseFailsTheJob) {
  int64_t id = GetAccepted("/");
  ASSERT_GT(id, 0);
  // The length must be decimal, so a hexadecimal value fails, and the error text quotes it.
  server.Send("HTTP/1.1 200 OK\r\nContent-Length: 0x10\r\n\r\n");
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(OutputText(manager, id), "Bad Content-Length (0x10)");
}

TEST_F(NetJobTest, RefusedConnectionGivesNoJob) {
  // The refusal is already known when Get returns, so no id is handed out and no job is kept.
  int64_t id = manager.Get("http://127.0.0.1:" + std::to_string(ScriptedServer::UnusedPort()) + "/",
                           "", "");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(manager.JobCount(), 0u);
  EXPECT_TRUE(log.contains("NetJob::Perform: connect(): Connection refused")) << log.text();
}

TEST_F(NetJobTest, EachUpdateReceivesAtMostTheBudget) {
  std::string body(10000, 'b');
  // The cycling letters make any misplaced byte show, and the NUL at 5000 separates text output
  // from raw output.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  body[5000] = '\0';
  int64_t id = GetAccepted("/big");
  ASSERT_GT(id, 0);
  std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
  server.Send(head + body);
  server.WaitDelivered(nullptr);  // every byte waits in the client's socket now

  // Every update takes one read of the budget (1945 bytes at 60 frames per second).
  const size_t budget = 1945;
  const size_t total = head.size() + body.size();
  // The limit of 100 updates keeps a stuck job from looping forever.
  for (size_t update = 1; manager.Status(id) == NetJob::kBusy && update < 100; ++update) {
    manager.Update();
    // The head is 42 bytes, so the total is 10042. After update 1 the body holds 1945 - 42 = 1903
    // bytes, and after update 5 it holds 9725 - 42 = 9683. Update 6 reaches the total and
    // completes the job with all 10000 body bytes.
    EXPECT_EQ(manager.Find(id)->response().size(), std::min(update * budget, total) - head.size())
        << "after update " << update;
  }
  EXPECT_EQ(manager.Status(id), NetJob::kOk);
  EXPECT_EQ(OutputText(manager, id, false), body);
  // Text output stops at the NUL byte, while raw output holds all 10000 bytes.
  EXPECT_EQ(OutputText(manager, id, true), body.substr(0, 5000));
}

TEST_F(NetJobTest, RedirectIsNotFollowed) {
  int64_t id = GetAccepted("/old");
  ASSERT_GT(id, 0);
  server.Send("HTTP/1.1 302 Found\r\nLocation: " + server.Url("/new") +
              "\r\nContent-Length: 5\r\n\r\nmoved");
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(manager.Status(id), NetJob::kOk);
  EXPECT_EQ(OutputText(manager, id), "moved");
  // Ten more updates would have opened a connection to the Location URL if the redirect were
  // followed.
  for (int i = 0; i < 10; ++i) manager.Update();
  EXPECT_FALSE(server.ConnectionWaiting());
}

TEST_F(NetJobTest, PeerClosingDuringALargePostFailsTheJobAndNothingElse) {
  int64_t id = manager.PostBegin(server.Url("/upload"), "", "");
  ASSERT_GT(id, 0);
  // The 8 MiB value is far larger than the socket buffers, so the client is still sending when the
  // server closes.
  ASSERT_TRUE(manager.PostValue(id, "data", std::string(8 * 1024 * 1024, 'a')));
  manager.PostEnd(id, true);
  server.Accept(Pump());
  // With head_only set, the body is left unread in the server's socket before the close.
  server.ReadRequest(Pump(), true);
  server.CloseClient();  // with unread bytes: the client's sends now fail
  ASSERT_TRUE(UpdateUntil(manager, [&] { return manager.Status(id) != NetJob::kBusy; }));
  EXPECT_EQ(manager.Status(id), NetJob::kError);
  std::string error = OutputText(manager, id);
  // Whichever call meets the closed connection first reports the failure, so either prefix is
  // accepted.
  EXPECT_TRUE(error.starts_with("send(): ") || error.starts_with("recv(): ")) << error;
}

TEST_F(NetJobTest, HandshakeThatNeverAnswersTimesOut) {
  VirtualClock clock;
  // The virtual clock lets the connect timeout pass without real waiting. The server accepts but
  // never answers the TLS handshake.
  SetClock(&clock);
  int64_t id = manager.Get("https://127.0.0.1:" + std::to_string(server.port()) + "/", "", "");
  ASSERT_GT(id, 0);
  server.Accept(Pump());
  for (int i = 0; i < 20; ++i) manager.Update();
  EXPECT_EQ(manager.Status(id), NetJob::kBusy);
  // Advancing by exactly the default connect timeout is enough for the next Update to fail the
  // job.
  clock.Advance(http::Connection::kDefaultConnectTimeoutMs);
  manager.Update();
  // The real clock is restored before the checks.
  SetClock(nullptr);
  EXPECT_EQ(manager.Status(id), NetJob::kError);
  EXPECT_EQ(OutputText(manager, id), "connect(): Connection timed out");
}

// PostBegin gives out ids without connecting. Releasing jobs does not lower the next id, and 0 is
// never a valid id.
TEST_F(NetJobTest, IdsRiseAndAreNeverReused) {
  int64_t first = manager.PostBegin(server.Url("/"), "", "");
  int64_t second = manager.PostBegin(server.Url("/"), "", "");
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_TRUE(manager.Release(first));
  EXPECT_TRUE(manager.Release(second));
  EXPECT_EQ(manager.PostBegin(server.Url("/"), "", ""), second + 1);
  EXPECT_EQ(manager.Status(0), NetJob::kError);
}

TEST_F(NetJobTest, RefusedUrlsAndCredentialsGiveNoJobAndLogNoSecret) {
  // Each URL is refused by both Get and PostBegin: unsupported schemes, a missing host, blanks or
  // CR LF, port 0 or above 65535, and a bracketed IPv6 host.
  const char* urls[] = {"ftp://127.0.0.1/", "127.0.0.1/", "http://", "http://a b/",
                        "http://127.0.0.1/x\r\nX-Injected: 1", "http://127.0.0.1:0/",
                        "http://127.0.0.1:70000/", "http://[::1]/", "file:///etc/passwd"};
  for (const char* url : urls) {
    EXPECT_EQ(manager.Get(url, "", ""), 0) << url;
    EXPECT_EQ(manager.PostBegin(url, "", ""), 0) << url;
  }
  // A blank in the password and CR LF in the user name are refused, so neither can break the
  // request head.
  EXPECT_EQ(manager.Get(server.Url("/"), "user", "se cret"), 0);
  EXPECT_EQ(manager.Get(server.Url("/"), "us\r\ner", "secret"), 0);
  EXPECT_EQ(manager.JobCount(), 0u);
  EXPECT_FALSE(server.ConnectionWaiting());
  EXPECT_TRUE(log.contains("NetJob::Setup: only http:// and https:// URLs are supported"));
  // Neither the refusals nor anything else may write the password text to the log.
  EXPECT_FALSE(log.contains("secret")) << log.text();
}

}  // namespace
}  // namespace quib
