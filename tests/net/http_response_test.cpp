// The response parser must give the same callbacks however the bytes are split.
#include "net/http_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http_error.h"

namespace quib::http {
namespace {

// What the callbacks saw, with data pieces joined (their split follows the input's).
struct Outcome {
  // Each run of consecutive data callbacks adds "data;" once, so the string does not depend on how
  // the input was cut.
  std::string events;      // "begin 200;" "complete;" in order, data shown as "data;" once
  std::string body;
  std::string error;       // the Wobbly text, empty when none
  // This counts only bytes that pump reported as used, so bytes after a complete response are left
  // out.
  size_t used = 0;         // bytes the response consumed
  int status = 0;
  int version = 0;
  bool will_close = false;

  // The defaulted comparison covers every field, which lets ExpectSplitsAgree compare whole
  // outcomes.
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  // This printer is used only so that gtest can show mismatching outcomes; it leaves out version
  // and will_close.
  return out << "{" << outcome.events << " body=\"" << outcome.body << "\" error=\""
             << outcome.error << "\" used=" << outcome.used << " status=" << outcome.status << "}";
}

// Feeds input in the pieces that pieces_end marks (end offsets, ascending, last = size).
Outcome Feed(const std::string& input, const std::vector<size_t>& pieces_end,
             const std::string& method = "GET", ResponseLimits limits = {}) {
  Outcome outcome;
  ResponseCallbacks callbacks;
  callbacks.begin = [&](const Response& response) {
    outcome.events += "begin " + std::to_string(response.getstatus()) + ";";
  };
  callbacks.data = [&](const Response&, const unsigned char* data, size_t count) {
    if (!outcome.events.ends_with("data;")) outcome.events += "data;";
    outcome.body.append(reinterpret_cast<const char*>(data), count);
  };
  callbacks.complete = [&](const Response&) { outcome.events += "complete;"; };
  // The method is passed in because a HEAD response completes without a body.
  Response response(method, callbacks, limits);
  size_t start = 0;
  try {
    for (size_t end : pieces_end) {
      // pump may use fewer bytes than it is given. Once the response completes, the rest belongs
      // to whatever follows.
      size_t used = response.pump(reinterpret_cast<const unsigned char*>(input.data()) + start,
                                  end - start);
      outcome.used += used;
      // Stopping here keeps later pieces out of a finished response, so used matches the
      // whole-input count. In the ContentLength case that count is the input size minus the 5
      // bytes of "EXTRA".
      if (response.completed()) break;
      start = end;
    }
  } catch (const Wobbly& failure) {
    outcome.error = failure.what();
    // The count is zeroed so that failures compare equal no matter which piece the failure fell
    // in.
    outcome.used = 0;  // a failed response's consumption is of no interest
  }
  // These are read even after a failure, so a split that fails at a different point shows up as a
  // mismatch.
  outcome.status = response.getstatus();
  outcome.version = response.version();
  outcome.will_close = response.willclose();
  return outcome;
}

Outcome FeedWhole(const std::string& input, const std::string& method = "GET",
                  ResponseLimits limits = {}) {
  return Feed(input, {input.size()}, method, limits);
}

// The outcome of every split into two pieces and of byte-by-byte feeding equals feeding the
// whole input at once.
void ExpectSplitsAgree(const std::string& input, const std::string& method = "GET",
                       ResponseLimits limits = {}) {
  Outcome whole = FeedWhole(input, method, limits);
  // Split runs from 0 to the size inclusive, so an empty first piece and an empty last piece are
  // both tried.
  for (size_t split = 0; split <= input.size(); ++split) {
    EXPECT_EQ(Feed(input, {split, input.size()}, method, limits), whole) << "split at " << split;
  }
  std::vector<size_t> bytes;
  for (size_t end = 1; end <= input.size(); ++end) bytes.push_back(end);
  EXPECT_EQ(Feed(input, bytes, method, limits), whole) << "byte by byte";
}

struct GoodCase {
  const char* name;
  const char* method;
  std::string input;
  const char* events;
  const char* body;
  int status;
  int version;
  bool will_close;
  // This is also the amount by which used must fall short of the input size.
  size_t surplus;  // bytes after the response that it must leave unused
};

class GoodResponseTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodResponseTest, WholeSplitAndByteByByteAgree) {
  const GoodCase& c = GetParam();
  Outcome outcome = FeedWhole(c.input, c.method);
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.events, c.events);
  EXPECT_EQ(outcome.body, c.body);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.version, c.version);
  EXPECT_EQ(outcome.will_close, c.will_close);
  EXPECT_EQ(outcome.used, c.input.size() - c.surplus);
  ExpectSplitsAgree(c.input, c.method);
}

// Chunked shows a case-insensitive Transfer-Encoding, a hex size (A is 10), an ignored extension
// and skipped trailers. The 100 Continue is passed over, so begin fires only for 201. A 204
// completes at the blank line and leaves the 12 bytes of "HTTP/1.1 200" unused. HEAD ignores
// Content-Length. Connection: close sets will_close, while HTTP/1.0 with Keep-Alive gives version
// 10, no close and bare LF line ends.
INSTANTIATE_TEST_SUITE_P(
    Responses, GoodResponseTest,
    testing::Values(
        GoodCase{"ContentLength", "GET",
                 "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA",
                 "begin 200;data;complete;", "hello", 200, 11, false, 5},
        GoodCase{"ChunkedWithExtensionAndTrailers", "GET",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
                 "5\r\nhello\r\nA;name=value\r\n, world!!!\r\n0\r\nX-Check: 1\r\n\r\nNEXT",
                 "begin 200;data;complete;", "hello, world!!!", 200, 11, false, 4},
        GoodCase{"ChunkedFiveBytes", "GET",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n0\r\n\r\n",
                 "begin 200;data;complete;", "12345", 200, 11, false, 0},
        GoodCase{"ContinueThenRealStatus", "GET",
                 "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
                 "begin 201;data;complete;", "ok", 201, 11, false, 0},
        GoodCase{"NoContentCompletesAtOnce", "GET",
                 "HTTP/1.1 204 No Content\r\n\r\nHTTP/1.1 200",
                 "begin 204;complete;", "", 204, 11, false, 12},
        GoodCase{"HeadIgnoresLength", "HEAD",
                 "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n",
                 "begin 200;complete;", "", 200, 11, false, 0},
        GoodCase{"EmptyBody", "GET",
                 "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                 "begin 200;complete;", "", 200, 11, true, 0},
        GoodCase{"LineFeedsOnlyAndHttp10KeepAlive", "GET",
                 "HTTP/1.0 200 OK\nKeep-Alive: timeout=5\nContent-Length: 3\n\nabc",
                 "begin 200;data;complete;", "abc", 200, 10, false, 0}),
    [](const testing::TestParamInfo<GoodCase>& param) { return param.param.name; });

struct BadCase {
  const char* name;
  std::string input;
  const char* error;
};

class BadResponseTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadResponseTest, FailsWithClearTextAtEverySplit) {
  const BadCase& c = GetParam();
  // The small caps let short inputs exceed them. The 73-byte "X: " line passes 64, a
  // Content-Length of 11 or chunks of 6 and 5 pass the body cap of 10, and three header lines or
  // two 55-byte trailer lines together pass 100 without any single line reaching 64.
  ResponseLimits limits;
  limits.max_line = 64;
  limits.max_header_bytes = 100;
  limits.max_body = 10;
  // No bad input ends in a blank line, so each failure must be raised as soon as the offending
  // line or size is read.
  Outcome outcome = FeedWhole(c.input, "GET", limits);
  EXPECT_EQ(outcome.error, c.error);
  ExpectSplitsAgree(c.input, "GET", limits);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, BadResponseTest,
    testing::Values(
        BadCase{"StatusBelow100", "HTTP/1.1 99 Low\r\n", "BadStatusLine (HTTP/1.1 99 Low)"},
        BadCase{"StatusAbove999", "HTTP/1.1 1000 High\r\n", "BadStatusLine (HTTP/1.1 1000 High)"},
        BadCase{"StatusNotDigits", "HTTP/1.1 2x0 What\r\n", "BadStatusLine (HTTP/1.1 2x0 What)"},
        BadCase{"UnknownProtocol", "ICY 200 OK\r\n", "UnknownProtocol (ICY)"},
        BadCase{"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
                "Bad Content-Length (-5)"},
        BadCase{"SignedLength", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n",
                "Bad Content-Length (+5)"},
        BadCase{"LengthWithLetters", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n",
                "Bad Content-Length (5x)"},
        BadCase{"LengthBeyond64Bits",
                "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
                "Bad Content-Length (99999999999999999999)"},
        BadCase{"LengthAboveBodyCap", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n",
                "Body too large"},
        BadCase{"ChunkSizeNotHex",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                "Bad chunk size (zz)"},
        BadCase{"ChunkSizeNegative",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n",
                "Bad chunk size (-1)"},
        BadCase{"ChunkSizeBeyond64Bits",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n",
                "Bad chunk size (10000000000000000)"},
        BadCase{"ChunksAboveBodyCap",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n123456\r\n5\r\n",
                "Body too large"},
        BadCase{"LineAboveCap",
                "HTTP/1.1 200 OK\r\nX: " + std::string(70, 'a') + "\r\n\r\n", "Line too long"},
        BadCase{"HeadersAboveCap",
                "HTTP/1.1 200 OK\r\n" + std::string("X-A: 0123456789012345678901234567890\r\n") +
                    "X-B: 0123456789012345678901234567890\r\nX-C: 0123456789012345678901234\r\n",
                "Headers too large"},
        BadCase{"TrailersAboveCap",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" +
                    std::string("T: 01234567890123456789012345678901234567890123456789\r\n") +
                    "T: 01234567890123456789012345678901234567890123456789\r\n",
                "Headers too large"}),
    [](const testing::TestParamInfo<BadCase>& param) { return param.param.name; });

// Header lookup ignores case. A continuation line that starts with blanks or a tab joins the
// previous value with a single blank. For a repeated name, the later value is the one returned.
TEST(ResponseTest, HeadersMatchWithoutCaseAndFoldedLinesJoinWithOneBlank) {
  ResponseCallbacks callbacks;
  Response response("GET", callbacks);
  std::string input =
      "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Folded: first\r\n \t second\r\n"
      "X-Twice: 1\r\nx-twice: 2\r\n\r\n";
  response.pump(reinterpret_cast<const unsigned char*>(input.data()), input.size());
  ASSERT_TRUE(response.completed());
  ASSERT_NE(response.getheader("CONTENT-LENGTH"), nullptr);
  EXPECT_EQ(*response.getheader("content-length"), "0");
  ASSERT_NE(response.getheader("x-folded"), nullptr);
  EXPECT_EQ(*response.getheader("X-Folded"), "first second");
  EXPECT_EQ(*response.getheader("X-Twice"), "2");
  EXPECT_EQ(response.getheader("X-Missing"), nullptr);
  EXPECT_EQ(response.getreason(), "OK");
}

// Feeds input, then tells the response the connection closed; the Wobbly text or "".
std::string CloseAfter(const std::string& input, Outcome& outcome) {
  ResponseCallbacks callbacks;
  callbacks.data = [&](const Response&, const unsigned char* data, size_t count) {
    outcome.body.append(reinterpret_cast<const char*>(data), count);
  };
  callbacks.complete = [&](const Response&) { outcome.events += "complete;"; };
  Response response("GET", callbacks);
  try {
    response.pump(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    response.notifyconnectionclosed();
  } catch (const Wobbly& failure) {
    return failure.what();
  }
  outcome.will_close = response.willclose();
  outcome.version = response.version();
  return "";
}

TEST(ResponseTest, BodyWithoutLengthEndsWithTheConnection) {
  for (const char* version : {"HTTP/1.0", "HTTP/1.1"}) {
    Outcome outcome;
    // With neither a length nor chunking, the body runs until the close, which then completes the
    // response and marks it as closing for both versions.
    EXPECT_EQ(CloseAfter(std::string(version) + " 200 OK\r\n\r\nto the end", outcome), "");
    EXPECT_EQ(outcome.events, "complete;");
    EXPECT_EQ(outcome.body, "to the end");
    EXPECT_TRUE(outcome.will_close);
  }
}

TEST(ResponseTest, ClosingBeforeTheEndIsAnError) {
  // The close comes mid-body, mid-chunk, before the end of the trailers, before the end of the
  // headers, mid status line, and with no bytes at all. In each case complete never fires.
  for (const char* input :
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n0\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", "HTTP/1.1 20", ""}) {
    Outcome outcome;
    EXPECT_EQ(CloseAfter(input, outcome), "Connection closed unexpectedly") << input;
    EXPECT_EQ(outcome.events, "") << input;
  }
}

TEST(ResponseTest, CompleteResponseIgnoresTheClose) {
  Outcome outcome;
  EXPECT_EQ(CloseAfter("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", outcome), "");
  // The close neither throws nor raises a second complete event.
  EXPECT_EQ(outcome.events, "complete;");
}

TEST(WobblyTest, SocketFailuresNameTheCallAndTheError) {
  // Each message is the call name, a colon and the error text. The test expects "No error" for 0
  // and "unknown" for an unrecognised number.
  EXPECT_STREQ(Wobbly("connect()", ECONNREFUSED).what(), "connect(): Connection refused");
  EXPECT_STREQ(Wobbly("recv()", ECONNRESET).what(), "recv(): Connection reset by peer");
  EXPECT_STREQ(Wobbly("send()", 0).what(), "send(): No error");
  EXPECT_STREQ(Wobbly("socket()", 123456).what(), "socket(): unknown");
  // A 400-character text is cut to exactly kWobblyLimit characters.
  EXPECT_EQ(std::string(Wobbly(std::string(400, 'x')).what()).size(), Wobbly::kWobblyLimit);
}

}  // namespace
}  // namespace quib::http
