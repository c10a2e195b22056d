#pragma once
// zuzu-headless as a child process, spoken to over its JSON-lines protocol the way end-to-end
// tests and outside tools do.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.h"

extern char** environ;

namespace zuzu::testing {

class HeadlessProcess {
 public:
  explicit HeadlessProcess(std::vector<std::string> flags = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // ZUZU_HEADLESS_COMMAND replaces the driver with another program taking the same flags (a
    // wrapper that runs zuzu-headless.exe under Wine: scripts/windows-check).
    const char* command = std::getenv("ZUZU_HEADLESS_COMMAND");
    const std::string program = command && *command ? command : ZUZU_HEADLESS;
    std::vector<std::string> args{program};
    args.insert(args.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn zuzu-headless");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_child_ = fdopen(in[1], "w");
    from_child_ = fdopen(out[0], "r");
    reader_ = std::thread([this] { read_lines(); });
  }

  ~HeadlessProcess() { finish(); }

  // Ends the input and waits for the driver to exit; its exit status.
  int finish() {
    if (to_child_) {
      std::fclose(to_child_);
      to_child_ = nullptr;
    }
    if (reader_.joinable()) reader_.join();
    if (pid_ > 0) {
      waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    return status_;
  }

  // Sends one command and waits for the line that answers it: {"id", "ok"} or {"id", "err"}.
  json call(const std::string& cmd, const json& args = json::object(),
            std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return wait_answer(send(cmd, args), cmd, timeout);
  }

  // Sends one command without waiting; its id.
  int send(const std::string& cmd, const json& args = json::object()) {
    const int id = next_id_++;
    json line = {{"id", id}, {"cmd", cmd}, {"args", args}};
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), to_child_);
    std::fflush(to_child_);
    return id;
  }

  // Whether the call with this id has been answered yet.
  bool answered(int id) {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_) {
      if (l.contains("id") && l["id"] == id) return true;
    }
    return false;
  }

  json wait_answer(int id, const std::string& cmd = "a call",
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    const bool found = changed_.wait_for(lock, timeout, [&] {
      for (const auto& l : lines_) {
        if (l.contains("id") && l["id"] == id) return true;
      }
      return closed_;
    });
    for (const auto& l : lines_) {
      if (l.contains("id") && l["id"] == id) return l;
    }
    throw std::runtime_error(found ? "driver ended before answering " + cmd
                                   : "no answer to " + cmd);
  }

  [[nodiscard]] pid_t pid() const { return pid_; }

  // Sends text as it is (no newline added): for lines the protocol must refuse.
  void write_raw(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), to_child_);
    std::fflush(to_child_);
  }

  // Every answer so far that could not name its call ({"id": null, "err"}), in order.
  std::vector<std::string> anonymous_errors() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_) {
      if (l.contains("id") && l["id"].is_null() && l.contains("err")) out.push_back(l["err"]);
    }
    return out;
  }

  // Every {"event", "payload"} line so far, in order.
  std::vector<json> events() {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (const auto& l : lines_) {
      if (l.contains("event")) out.push_back(l);
    }
    return out;
  }

  // Waits until `count` events named `name` have arrived; the payloads seen.
  std::vector<json> wait_events(const std::string& name, std::size_t count,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    std::vector<json> payloads;
    changed_.wait_for(lock, timeout, [&] {
      payloads.clear();
      for (const auto& l : lines_) {
        if (l.contains("event") && l["event"] == name) payloads.push_back(l["payload"]);
      }
      return payloads.size() >= count || closed_;
    });
    return payloads;
  }

  std::vector<std::string> stdout_lines() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_) {
      if (l.contains("stdout")) out.push_back(l["stdout"]);
    }
    return out;
  }

 private:
  void read_lines() {
    char* buffer = nullptr;
    size_t size = 0;
    while (getline(&buffer, &size, from_child_) > 0) {
      json line = json::parse(buffer, nullptr, false);
      std::lock_guard lock(mutex_);
      lines_.push_back(line.is_discarded() ? json{{"unparsed", std::string(buffer)}} : line);
      changed_.notify_all();
    }
    std::free(buffer);
    std::fclose(from_child_);
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  int status_ = 0;
  FILE* to_child_ = nullptr;
  FILE* from_child_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<json> lines_;
  bool closed_ = false;
  int next_id_ = 1;
};

}  // namespace zuzu::testing
