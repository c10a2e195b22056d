// zuzu-headless: the core on the fake platform, driven over JSON lines on stdin/stdout.
//
//   stdin:  {"id": any, "cmd": name, "args": object}
//   stdout: {"id", "ok": result} | {"id", "err": text} | {"event", "payload"} | {"stdout": line}
//
// Commands named "driver.*" steer the fake platform and the clock; all others go to the core's
// command table exactly as the page's calls do.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <sodium.h>

#include "core/app/commands.h"
#include "core/app/startup.h"
#include "core/base/page_message.h"
#include "core/security/process_guard.h"
#include "platform/fake/fake_platform.h"
#include "tools/headless/driver_commands.h"

namespace {

using zuzu::json;

std::mutex out_mutex;

void print(const json& line) {
  const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
  std::lock_guard lock(out_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void usage_error(const std::string& message) {
  std::fprintf(stderr, "zuzu-headless: %s\n", message.c_str());
  std::exit(2);
}

std::optional<zuzu::Kdf> parse_kdf(const std::string& text) {
  zuzu::Kdf kdf;
  unsigned values[3];
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, values[i]);
    if (ec != std::errc()) return std::nullopt;
    p = next;
    if (i < 2) {
      if (p == end || *p != ',') return std::nullopt;
      ++p;
    }
  }
  if (p != end) return std::nullopt;
  kdf.m = values[0];
  kdf.t = values[1];
  kdf.p = values[2];
  return kdf;
}

enum class LineRead { line, too_long, end };

// Input lines, never more than the message bound each: the rest of a longer line is skipped
// unread into memory. Lines may carry a PIN, so input is read with read(2) into a buffer of our
// own that is wiped as it is used (stdio would keep old lines in its buffer), and the line is
// built in a string reserved once, so that no reallocation leaves a copy behind; the caller
// wipes it after each line.
class LineReader {
 public:
  LineRead read_line(std::string& line) {
    line.clear();
    bool too_long = false;
    for (;;) {
      if (pos_ == len_ && !refill()) {
        if (too_long) return LineRead::too_long;
        return line.empty() ? LineRead::end : LineRead::line;
      }
      const char c = chunk_[pos_++];
      if (c == '\n') {
        sodium_memzero(chunk_, pos_);  // everything up to here is read
        return too_long ? LineRead::too_long : LineRead::line;
      }
      if (too_long) continue;
      if (line.size() >= zuzu::kMaxMessageBytes) {
        too_long = true;
        continue;
      }
      line.push_back(c);
    }
  }

 private:
  bool refill() {
    sodium_memzero(chunk_, sizeof chunk_);
    pos_ = len_ = 0;
    ssize_t n;
    do {
      n = ::read(0, chunk_, sizeof chunk_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    len_ = static_cast<std::size_t>(n);
    return true;
  }

  char chunk_[65536];
  std::size_t pos_ = 0, len_ = 0;
};

void wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace

int main(int argc, char** argv) {
  zuzu::guard_process();
  zuzu::StartupOptions options;
  options.http.origin = "https://korvalle.trade";
  std::optional<std::filesystem::path> store_file;
  bool manual_clock = false;
  bool store_down = false;  // the credential store cannot be reached until driver.store.up
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(flag + " needs a value");
      return argv[++i];
    };
    if (flag == "--origin") {
      options.http.origin = value();
    } else if (flag == "--ca") {
      options.http.extra_ca = value();
    } else if (flag == "--store") {
      store_file = value();
    } else if (flag == "--config-dir") {
      options.core.config_dir = value();
    } else if (flag == "--store-down") {
      store_down = true;
    } else if (flag == "--manual-clock") {
      manual_clock = true;
    } else if (flag == "--kdf") {
      options.new_vault_kdf = parse_kdf(value());
      if (!options.new_vault_kdf) usage_error("--kdf takes M,T,P");
    } else {
      usage_error("unknown flag " + flag);
    }
  }

  zuzu::fake::FakePlatform fake(store_file);
  fake.set_store_down(store_down);
  fake.on_event = [](std::string_view name, const json& payload) {
    print({{"event", name}, {"payload", payload}});
  };
  fake.on_console = [](const std::string& line) { print({{"stdout", line}}); };

  std::unique_ptr<zuzu::Clock> clock;
  zuzu::ManualClock* manual = nullptr;
  if (manual_clock) {
    auto owned = std::make_unique<zuzu::ManualClock>();
    manual = owned.get();
    clock = std::move(owned);
  } else {
    clock = std::make_unique<zuzu::SystemClock>();
  }

  auto core = zuzu::start_core(fake.platform(), *clock, options);
  if (!core) {
    std::fprintf(stderr, "%s\n", core.error().c_str());
    return 1;
  }
  if (auto setup = zuzu::run_setup_step(**core); !setup) {
    std::fprintf(stderr, "%s\n", setup.error().c_str());
    return 1;
  }
  zuzu::headless::Driver driver{**core, fake, manual};

  std::string line;
  line.reserve(zuzu::kMaxMessageBytes + 1);
  static LineReader input;
  for (;;) {
    const LineRead read = input.read_line(line);
    if (read == LineRead::end) break;
    if (read == LineRead::too_long) {
      wipe(line);
      print({{"id", nullptr}, {"err", std::string(zuzu::kMessageTooLarge)}});
      continue;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = zuzu::parse_page_message(line);
    wipe(line);
    if (!parsed) {
      print({{"id", nullptr}, {"err", parsed.error()}});
      continue;
    }
    json& request = *parsed;
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      if (request.is_object() && request.contains("args")) zuzu::wipe_secret_args(request["args"]);
      print({{"id", request.is_object() && request.contains("id") ? request["id"] : json()},
             {"err", "bad request line"}});
      continue;
    }
    json id = request.contains("id") ? request["id"] : json();
    const std::string cmd = request["cmd"];
    json args = request.contains("args") && !request["args"].is_null()
                    ? std::move(request["args"])
                    : json::object();
    if (cmd.starts_with("driver.")) {
      auto result = zuzu::headless::run_driver_command(driver, cmd, args);
      print(result ? json{{"id", id}, {"ok", *result}} : json{{"id", id}, {"err", result.error()}});
      continue;
    }
    zuzu::dispatch(**core, cmd, std::move(args), [id](zuzu::Result result) {
      print(result ? json{{"id", id}, {"ok", *result}} : json{{"id", id}, {"err", result.error()}});
    });
  }
  (*core)->drain();
  (*core)->shutdown();
  std::fflush(stdout);
  // Background threads may still hold the core; the process ends here without waiting for them.
  std::_Exit(0);
}
