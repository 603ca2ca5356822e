/*
 * Keeps the scripts' jobs in an id-ordered map owned by one lazily created manager. Get and
 * PostBegin create and register jobs. The other calls find a registered job by id and act on it or
 * read it. Update, called once per frame, pumps every job and drops the finished ones whose keep
 * flag is off.
 */
#include "net/net_manager.h"

#include <utility>

namespace quib {
namespace {

std::unique_ptr<NetManager>& ManagerSlot() {
  // A function-local static, so the manager exists only after TheNetManager first asks for it;
  // ShutdownNetJobs empties the slot again.
  static std::unique_ptr<NetManager> manager;
  return manager;
}

}  // namespace

NetManager::NetManager() = default;
NetManager::~NetManager() = default;

int64_t NetManager::Get(std::string_view url, std::string_view user, std::string_view password) {
  auto job = std::make_unique<NetJob>();
  // A job that fails setup or sending is destroyed here and never registered; the id is read
  // before the move empties job.
  if (!job->Setup(url, user, password, kHttpPort) || !job->PerformGet()) return 0;
  int64_t id = job->id();
  jobs_[id] = std::move(job);
  return id;
}

int64_t NetManager::PostBegin(std::string_view url, std::string_view user,
                              std::string_view password) {
  auto job = std::make_unique<NetJob>();
  // The job waits idle in the map until PostEnd; a failed send there leaves it registered in the
  // error state.
  if (!job->Setup(url, user, password, kHttpPort)) return 0;
  int64_t id = job->id();
  jobs_[id] = std::move(job);
  return id;
}

bool NetManager::PostValue(int64_t id, std::string_view name, std::string_view value) {
  NetJob* job = Find(id);
  return job && job->AddPostValue(name, value);
}

bool NetManager::PostEnd(int64_t id, bool keep) {
  NetJob* job = Find(id);
  if (!job) return false;
  job->setKeep(keep);
  return job->PerformPost();
}

int NetManager::Status(int64_t id) const {
  NetJob* job = Find(id);
  return job ? job->status() : NetJob::kError;
}

std::optional<std::string_view> NetManager::Output(int64_t id, bool as_text) const {
  NetJob* job = Find(id);
  if (!job) return std::nullopt;
  // The view points into the job's own string, so it lasts only until that job receives more data,
  // is set up again or is destroyed.
  std::string_view bytes = job->status() == NetJob::kError ? std::string_view(job->errorText())
                                                           : std::string_view(job->response());
  if (bytes.empty()) return std::nullopt;
  // find gives npos when there is no zero byte, and substr then keeps the whole view.
  if (as_text) bytes = bytes.substr(0, bytes.find('\0'));
  return bytes;
}

bool NetManager::Release(int64_t id) { return jobs_.erase(id) > 0; }

void NetManager::Update() {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    NetJob& job = *it->second;
    job.Process();
    bool finished = job.status() == NetJob::kOk || job.status() == NetJob::kError;
    if (!job.keep() && finished) {
      // erase returns the following iterator, so removing a job during the walk skips none.
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

void NetManager::Clear() { jobs_.clear(); }

NetJob* NetManager::Find(int64_t id) const {
  auto found = jobs_.find(id);
  return found == jobs_.end() ? nullptr : found->second.get();
}

NetManager& TheNetManager() {
  std::unique_ptr<NetManager>& slot = ManagerSlot();
  if (!slot) slot = std::make_unique<NetManager>();
  return *slot;
}

void UpdateNetJobs() {
  // Never creates the manager, so frames before the first net_ call do no network work.
  if (ManagerSlot()) ManagerSlot()->Update();
}

void ShutdownNetJobs() { ManagerSlot().reset(); }

}  // namespace quib
