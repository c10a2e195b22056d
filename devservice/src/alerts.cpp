#include "alerts.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>

#include "sample_data.h"

namespace zuzu::dev {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kHistoryLimit = 200;
constexpr auto kDemoFirst = 6s;
constexpr auto kDemoEvery = 25s;

std::string event_block(const json& alert) { return "event: alert\ndata: " + alert.dump() + "\n\n"; }

bool is_call(const json& alert) { return alert.is_object() && text_of(alert, "kind") == "call"; }

std::optional<std::int64_t> at_of(const json& alert) {
  if (!alert.is_object()) return std::nullopt;
  auto it = alert.find("at");
  if (it == alert.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

// The desktop never writes on an event stream, so a readable socket with nothing to read means it
// hung up. Checked while the stream is quiet; a write would only notice much later.
bool peer_gone(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
  char byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string evm_hash() { return "0x" + random_text(64, "0123456789abcdef"); }
std::string sol_signature() { return random_text(88, "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"); }

const sample::Token& token(std::string_view symbol) {
  for (const auto& t : sample::kTokens) {
    if (t.symbol == symbol) return t;
  }
  return sample::kTokens[0];
}

json alert_for(std::string_view kind, std::string_view level, std::string title, std::string body,
               const sample::Token& t, json ev) {
  std::string ticker = "$" + std::string(t.symbol);
  ev["ticker"] = ticker;
  ev["chain"] = t.chain;
  if (!ev.contains("tx")) ev["tx"] = t.chain == "solana" ? sol_signature() : evm_hash();
  return {{"id", "al_" + random_text(16, kAlnum)},
          {"kind", kind},
          {"level", level},
          {"title", std::move(title)},
          {"body", std::move(body)},
          {"at", now_ms()},
          {"token", t.address},
          {"chain", t.chain},
          {"ev", std::move(ev)}};
}

}  // namespace

json sample_alert(std::size_t n) {
  switch (n % 10) {
    case 0:
      return alert_for("fill", "good", "🍌 Bought $ZUZU", "0.5 SOL → 121,950 ZUZU at MC $4.1M", token("ZUZU"),
                       {{"e", "buy_filled"}, {"got", "121,950 ZUZU"}, {"spent", "0.5 SOL"}, {"mc", "$4.1M"}});
    case 1:
      return alert_for("order", "good", "🎯 Limit filled: $HYPEB", "Bought 80 HYPEB at $0.118", token("HYPEB"),
                       {{"e", "limit_filled"}, {"got", "80 HYPEB"}, {"price", "$0.118"}, {"side", "buy"}});
    case 2:
      return alert_for("exit", "good", "💰 Take-profit hit: $ZUZU", "Sold 50% at 2.4× — +1.21 SOL (+142%)",
                       token("ZUZU"),
                       {{"e", "tp_hit"}, {"pnl", "+1.21 SOL"}, {"pct", "+142%"}, {"mult", "2.4×"}, {"got", "2.06 SOL"}});
    case 3:
      return alert_for("watch", "warn", "👀 Whale #3 sold $BONKZ", "Sold 40% of their bag (≈ $18.2K)", token("BONKZ"),
                       {{"e", "wr_sell"}, {"who", "Whale #3"}, {"pct", "40%"}, {"mult", "3.1×"}});
    case 4:
      return alert_for("call", "info", "🏃 New call: $ROBO", "Called on Robinhood Chain at MC $760K", token("ROBO"),
                       {{"e", "new_call"}, {"mc", "$760K"}});
    case 5:
      return alert_for("fill", "good", "🍌 Sold $HYPEB", "Sold 100% for 46.4 HYPE (+12.7%)", token("HYPEB"),
                       {{"e", "sell_filled"}, {"pnl", "+5.2 HYPE"}, {"pct", "+12.7%"}, {"got", "46.4 HYPE"}});
    case 6:
      return alert_for("exit", "bad", "🛑 Stop-loss: $BONKZ", "Stopped out at −30% — 0.35 SOL back", token("BONKZ"),
                       {{"e", "sl_hit"}, {"pct", "-30%"}, {"pnl", "-0.15 SOL"}, {"got", "0.35 SOL"}});
    case 7:
      return alert_for("order", "bad", "⚠️ Buy failed: $RUGME", "Slippage exceeded — nothing was spent on the swap",
                       token("RUGME"), {{"e", "failed"}, {"reason", "slippage exceeded"}, {"side", "buy"}});
    case 8:
      return alert_for("watch", "info", "👀 Whale #3 moved $PEEL", "Transferred 2.1M PEEL to a fresh wallet",
                       token("PEEL"), {{"e", "wr_move"}, {"who", "Whale #3"}, {"to", "0x71c2…9e4a"}, {"pct", "100%"}});
    default:
      return alert_for("fill", "info", "🍌 Partly filled: $ZUZU", "0.3 of 0.5 SOL filled, the rest is working",
                       token("ZUZU"), {{"e", "partial_fill"}, {"got", "73,170 ZUZU"}, {"left", "0.2 SOL"}});
  }
}

AlertHub::AlertHub(bool demo) : demo_(demo) {
  if (demo_) reset();
  timer_ = std::thread([this] { run_timer(); });
}

AlertHub::~AlertHub() {
  shutdown();
  if (timer_.joinable()) timer_.join();
}

void AlertHub::add_routes(Router& router) {
  router.exact("GET", "/api/desktop/alerts", Access::device, [this](Call& c) { open(c); });
}

void AlertHub::open(Call& call) {
  std::int64_t since = 0;
  if (call.req.has_param("since")) {
    const auto text = call.req.get_param_value("since");
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), since);
    if (ec != std::errc() || end != text.data() + text.size() || since < 0) {
      send_error(call.res, 400, "bad since");
      return;
    }
  }
  auto stream = std::make_shared<Stream>();
  stream->calls = call.req.get_param_value("calls") != "0";
  {
    std::lock_guard lock(mutex_);
    for (const auto& alert : history_) {
      if (at_of(alert).value_or(0) > since && (stream->calls || !is_call(alert))) {
        stream->queue.push_back(event_block(alert));
      }
    }
    streams_.push_back(stream);
  }
  changed_.notify_all();

  const int fd = call.req.ssl ? SSL_get_fd(call.req.ssl) : -1;
  call.res.status = 200;
  call.res.set_header("Cache-Control", "no-cache");
  call.res.set_chunked_content_provider(
      "text/event-stream",
      [this, stream, fd](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(mutex_);
        while (true) {
          changed_.wait_for(lock, 200ms, [&] { return !stream->queue.empty() || stream->closing || stopping_; });
          if (!stream->queue.empty()) {
            auto writes = std::move(stream->queue);
            stream->queue.clear();
            lock.unlock();
            for (const auto& w : writes) {
              if (!sink.write(w.data(), w.size())) return false;
            }
            return true;
          }
          if (stream->abort) {
            lock.unlock();
            // No closing chunk: the desktop sees the answer end before its declared end.
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
            return false;
          }
          if (stream->closing || stopping_) {
            lock.unlock();
            sink.done();
            return true;
          }
          if (peer_gone(fd)) return false;
        }
      },
      [this, stream](bool) {
        {
          std::lock_guard lock(mutex_);
          std::erase(streams_, stream);
        }
        changed_.notify_all();
      });
}

std::size_t AlertHub::push_alert(const json& alert) {
  std::size_t delivered = 0;
  {
    std::lock_guard lock(mutex_);
    if (at_of(alert)) {
      history_.push_back(alert);
      if (history_.size() > kHistoryLimit) history_.erase(history_.begin());
    }
    const auto block = event_block(alert);
    for (auto& s : streams_) {
      if (s->closing || (!s->calls && is_call(alert))) continue;
      s->queue.push_back(block);
      ++delivered;
    }
  }
  changed_.notify_all();
  return delivered;
}

std::size_t AlertHub::push_raw(std::string bytes) {
  std::size_t delivered = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& s : streams_) {
      if (s->closing) continue;
      s->queue.push_back(bytes);
      ++delivered;
    }
  }
  changed_.notify_all();
  return delivered;
}

std::size_t AlertHub::close_all(bool abort) {
  std::size_t closed = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& s : streams_) {
      if (!s->closing) ++closed;
      s->closing = true;
      s->abort = s->abort || abort;
    }
  }
  changed_.notify_all();
  return closed;
}

std::size_t AlertHub::open_streams() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(streams_.begin(), streams_.end(), [](const auto& s) { return !s->closing; }));
}

bool AlertHub::wait_for_streams(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(streams_.begin(), streams_.end(),
                                                  [](const auto& s) { return !s->closing; })) >= count;
  });
}

void AlertHub::reset() {
  std::lock_guard lock(mutex_);
  history_.clear();
  later_.clear();
  if (demo_) {
    // A freshly started demo already has a little history for the first connection to replay.
    for (std::size_t i = 0; i < 2; ++i) {
      json alert = sample_alert(i);
      alert["at"] = now_ms() - static_cast<std::int64_t>(120000 - 60000 * i);
      history_.push_back(std::move(alert));
    }
  }
}

void AlertHub::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void AlertHub::push_later(json alert, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  later_.emplace_back(now_ms() + delay.count(), std::move(alert));
}

// Delivers the delayed alerts and, in the demo, a sample alert now and then while someone listens.
void AlertHub::run_timer() {
  std::size_t n = 2;
  auto next_sample = std::chrono::steady_clock::now() + kDemoFirst;
  while (true) {
    std::vector<json> due;
    bool sample_due = false;
    {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, 250ms, [&] { return stopping_; })) return;
      const auto now = now_ms();
      for (auto it = later_.begin(); it != later_.end();) {
        if (it->first <= now) {
          json alert = std::move(it->second);
          alert["at"] = now;
          due.push_back(std::move(alert));
          it = later_.erase(it);
        } else {
          ++it;
        }
      }
      if (demo_ && std::chrono::steady_clock::now() >= next_sample) {
        // Nobody listening: hold the next sample for the next connection.
        sample_due = !streams_.empty();
        if (sample_due) next_sample = std::chrono::steady_clock::now() + kDemoEvery;
      }
    }
    for (auto& alert : due) push_alert(alert);
    if (sample_due) push_alert(sample_alert(n++));
  }
}

}  // namespace zuzu::dev
