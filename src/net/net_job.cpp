/*
 * Drives one script HTTP request through its life. Setup parses the URL, builds the Basic
 * credentials and creates a fresh connection whose callbacks append body bytes to response_ and
 * mark the job done. AddPostValue grows the form body while the job is idle. perform sends the
 * request, marks the job busy and runs the first Process. Process then pumps the connection each
 * frame until the completion callback fires or a Wobbly moves the job into the error state. The
 * status goes idle, busy, then ok or error, and Setup can restart any job that is not busy.
 */
#include "net/net_job.h"

#include <algorithm>
#include <vector>

#include "base/frame_timer.h"
#include "diag/log.h"
#include "net/base64.h"
#include "net/http_error.h"
#include "net/url.h"

namespace quib {
namespace {

// Job ids are never issued twice in a process.
int64_t g_last_job_id = 0;

// Builds the Authorization value from user:password; Setup has already refused blanks and control
// characters in either part.
std::string BasicAuthorization(const std::string& user, const std::string& password) {
  return "Basic " + Base64Encode(user + ":" + password);
}

}  // namespace

int NetReceiveBudget(double frames_per_second) {
  // The rate is clamped to 20..120 and mapped linearly onto 512..4096 bytes; at 70 frames per
  // second: (70 - 20) / 100 * 3584 + 512 = 2304.
  double rate = std::clamp(frames_per_second, 20.0, 120.0);
  return static_cast<int>((rate - 20.0) / 100.0 * 3584.0 + 512.0);
}

NetJob::NetJob() = default;
NetJob::~NetJob() = default;

bool NetJob::Setup(std::string_view url, std::string_view user, std::string_view password,
                   int http_port) {
  // A busy job keeps its connection and request untouched; every other state, ok and error
  // included, is reset below.
  if (status_ == kBusy) return false;
  // The id is assigned only on the first Setup, so setting a job up again keeps its id, and the
  // counter only grows, so no id repeats.
  if (id_ == 0) id_ = ++g_last_job_id;
  status_ = kIdle;
  connection_.reset();
  target_.clear();
  authorization_.clear();
  error_text_.clear();

  HttpUrl parsed;
  std::string error;
  if (!ParseHttpUrl(url, http_port, parsed, error)) {
    LogPrintf("NetJob::Setup: %s", error.c_str());
    return false;
  }
  // Explicit credentials replace whatever the parsed URL holds; an empty user leaves the parsed
  // ones in place.
  if (!user.empty()) {
    parsed.user = std::string(user);
    parsed.password = std::string(password);
  }
  if (!IsCleanUrlText(parsed.user) || !IsCleanUrlText(parsed.password)) {
    LogPrintf("NetJob::Setup: the user name or password holds a blank or a control character");
    return false;
  }
  if (!parsed.user.empty()) authorization_ = BasicAuthorization(parsed.user, parsed.password);
  target_ = parsed.target;

  connection_ = std::make_unique<http::Connection>(parsed.host, parsed.port, parsed.secure);
  http::ResponseCallbacks callbacks;
  // The callbacks capture this; they stay valid because the connection holding them is owned by
  // the job. Body bytes are stored only while the job is busy.
  callbacks.data = [this](const http::Response&, const unsigned char* data, size_t count) {
    if (status_ == kBusy) response_.append(reinterpret_cast<const char*>(data), count);
  };
  // Process notices the kOk set here after its pump and then runs the completion callback.
  callbacks.complete = [this](const http::Response&) { status_ = kOk; };
  connection_->setcallbacks(std::move(callbacks));

  response_.clear();
  post_body_.clear();
  has_post_body_ = false;
  keep_ = true;
  return true;
}

bool NetJob::AddPostValue(std::string_view name, std::string_view value) {
  if (status_ != kIdle || !connection_) return false;
  // The separator goes only between pairs, so the first pair opens the body without one.
  if (has_post_body_ && !post_body_.empty()) post_body_ += '&';
  has_post_body_ = true;
  post_body_ += UrlEncode(name);
  post_body_ += '=';
  post_body_ += UrlEncode(value);
  return true;
}

bool NetJob::PerformGet() { return perform("GET", false); }

// A POST to which nothing was added sends an empty body.
bool NetJob::PerformPost() { return perform("POST", true); }

bool NetJob::perform(const char* method, bool with_body) {
  if (status_ != kIdle || !connection_) return false;
  std::vector<http::Header> headers;
  if (with_body) headers.emplace_back("Connection", "close");
  if (!authorization_.empty()) headers.emplace_back("Authorization", authorization_);
  try {
    // A POST always passes a non-null body pointer, even with zero bytes, while a GET passes
    // nullptr with a count of 0.
    static const unsigned char kEmpty = 0;
    const unsigned char* body =
        post_body_.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(post_body_.data());
    connection_->request(method, target_, headers, with_body ? body : nullptr,
                         with_body ? post_body_.size() : 0);
  } catch (const http::Wobbly& failure) {
    fail(failure.what());
    return false;
  }
  // Busy is set only after the request was accepted; the immediate Process can already leave the
  // job in ok or error, which the return value reflects.
  status_ = kBusy;
  Process();
  return status_ != kError;
}

void NetJob::Process() {
  if (status_ != kBusy || !connection_ || !connection_->outstanding()) return;
  try {
    connection_->pump(NetReceiveBudget(TheFrameTimer().fps));
  } catch (const http::Wobbly& failure) {
    fail(failure.what());
    return;
  }
  // kOk was set by the complete callback during this pump. Later calls return early because the
  // job is no longer busy, so the callback runs at most once. Clearing keep_ lets
  // NetManager::Update drop the job.
  if (status_ == kOk && completion_callback_) {
    completion_callback_(*this);
    keep_ = false;
  }
}

void NetJob::fail(const char* what) {
  // The text stays in error_text_, where NetManager::Output returns it, until the next Setup
  // clears it.
  LogPrintf("NetJob::Perform: %s", what);
  error_text_ = what;
  status_ = kError;
}

}  // namespace quib
