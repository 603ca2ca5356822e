// One background HTTP request of the scripts: a GET or a form POST, its connection and the
// response body received so far.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/http_connection.h"

namespace quib {

// The receive budget of one job in one frame: 512 bytes at 20 frames per second or less,
// growing with the frame rate to 4096 bytes at 120 or more.
int NetReceiveBudget(double frames_per_second);

class NetJob {
 public:
  enum Status { kIdle = 0, kBusy = 1, kOk = 2, kError = 3 };

  NetJob();
  ~NetJob();
  NetJob(const NetJob&) = delete;
  NetJob& operator=(const NetJob&) = delete;

  // Prepares the job for url (http:// or https://) with optional credentials; http_port is
  // the port of http:// URLs that name none. False for a busy job or a URL that is refused
  // (logged).
  bool Setup(std::string_view url, std::string_view user, std::string_view password,
             int http_port);
  // Appends name=value, percent-encoded, to the form body; only while idle.
  bool AddPostValue(std::string_view name, std::string_view value);
  // Sends the request; only while idle. False when sending failed (the job is then in error).
  bool PerformGet();
  bool PerformPost();
  // One step of connecting, sending and receiving, within the frame's budget.
  void Process();

  int status() const { return status_; }
  int64_t id() const { return id_; }
  bool keep() const { return keep_; }
  void setKeep(bool keep) { keep_ = keep; }
  // Called once when the job completes; the job is then no longer kept.
  void setCompletionCallback(std::function<void(NetJob&)> callback) {
    completion_callback_ = std::move(callback);
  }
  const std::string& response() const { return response_; }
  const std::string& postBody() const { return post_body_; }
  // Why the job failed; empty unless it is in the error state.
  const std::string& errorText() const { return error_text_; }
  http::Connection* connection() { return connection_.get(); }

 private:
  bool perform(const char* method, bool with_body);
  void fail(const char* what);

  int status_ = kIdle;
  bool keep_ = true;
  std::function<void(NetJob&)> completion_callback_;
  int64_t id_ = 0;
  std::unique_ptr<http::Connection> connection_;
  bool has_post_body_ = false;
  std::string post_body_;
  std::string response_;
  std::string target_;
  std::string authorization_;  // the Authorization header's value, empty without credentials
  std::string error_text_;
};

}  // namespace quib
