// Networking: background HTTP requests for the scripts.
//
// The seam: the script API (net_ functions) and the frame loop talk only to the net-job
// manager here. The manager keys jobs (net_job.h) by ids that are never reused and advances
// every busy job once per frame with a receive budget that grows with the frame rate. Each job
// owns one HTTP/1.1 connection (http_connection.h) whose responses are parsed incrementally
// (http_response.h) from a plain TCP or a TLS stream (transport.h). Everything runs on the
// main thread and nothing waits on the network: a frame only ever does one short read per job.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "net/net_job.h"

namespace quib {

class NetManager {
 public:
  static constexpr int kHttpPort = 80;

  NetManager();
  ~NetManager();
  NetManager(const NetManager&) = delete;
  NetManager& operator=(const NetManager&) = delete;

  // A job that sends its GET at once; its id, or 0 when it could not be set up or sent.
  int64_t Get(std::string_view url, std::string_view user, std::string_view password);
  // A POST job that waits for its values; its id, or 0 when it could not be set up.
  int64_t PostBegin(std::string_view url, std::string_view user, std::string_view password);
  bool PostValue(int64_t id, std::string_view name, std::string_view value);
  // Sets whether the job stays after it finished, then sends it.
  bool PostEnd(int64_t id, bool keep);
  // NetJob::Status; kError for an id that names no job.
  int Status(int64_t id) const;
  // The body received so far (as text: up to its first zero byte), or the error text of a
  // failed job; nothing for an unknown id or when nothing was received.
  std::optional<std::string_view> Output(int64_t id, bool as_text) const;
  bool Release(int64_t id);
  // Once per frame: every job in id order advances; finished jobs nobody keeps go.
  void Update();
  // Destroys every job.
  void Clear();

  NetJob* Find(int64_t id) const;
  size_t JobCount() const { return jobs_.size(); }

 private:
  std::map<int64_t, std::unique_ptr<NetJob>> jobs_;
};

// The process-wide manager, created on first use.
NetManager& TheNetManager();
// The frame loop's step: advances the jobs when any exist.
void UpdateNetJobs();
// At shutdown: every remaining job is destroyed (closing its connection).
void ShutdownNetJobs();

}  // namespace quib
