#include "devservice/dev_service.h"

#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <sodium.h>

#include "alerts.h"
#include "certs.h"
#include "chat.h"
#include "common.h"
#include "control.h"
#include "link.h"
#include "market.h"
#include "router.h"
#include "tokens.h"
#include "wallet.h"

namespace zuzu::dev {
namespace {

using namespace std::chrono_literals;

// Open event streams and delayed answers each hold a worker for as long as they last.
constexpr std::size_t kWorkers = 64;

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zuzu-devservice-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("devservice: cannot create a temporary folder");
  return pattern;
}

// Ends the connection under a request without writing anything: the client sees the connection
// close before any status line.
void drop_connection(const httplib::Request& req, httplib::Response& res) {
  if (req.ssl) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
  res.status = 500;
  res.set_header("Connection", "close");
}

}  // namespace

struct DevService::Impl {
  explicit Impl(Options o)
      : options(std::move(o)),
        tokens(options.demo),
        alerts(options.demo),
        link(tokens, options.demo),
        agent(alerts, options.demo),
        wallet(options.demo) {}

  Options options;
  bool own_cert_dir = false;
  CertFiles certs;
  int port = 0;

  Tokens tokens;
  Control control;
  AlertHub alerts;
  LinkFlow link;
  Agent agent;
  Market market;
  Wallet wallet;
  Router api;
  Router dev;

  std::unique_ptr<httplib::SSLServer> server;
  std::thread listener;

  void handle(const httplib::Request& req, const std::string& body, httplib::Response& res);
  void add_control_routes();
  void reset();
};

void DevService::Impl::handle(const httplib::Request& req, const std::string& body, httplib::Response& res) {
  if (req.path.starts_with("/__dev/")) {
    dev.dispatch(req, body, res, {});
    return;
  }
  control.record(req, body);
  if (auto o = control.take(req.method, req.path)) {
    if (o->delay_ms > 0 && !control.sleep(std::chrono::milliseconds(o->delay_ms))) {
      drop_connection(req, res);  // shutting down
      return;
    }
    if (o->drop) {
      drop_connection(req, res);
      return;
    }
    if (!o->falls_through()) {
      apply_override(*o, res);
      return;
    }
  }
  api.dispatch(req, body, res, [this](const httplib::Request& r, httplib::Response& s, std::string& token) {
    return tokens.authorise(r, s, token);
  });
}

void DevService::Impl::reset() {
  control.reset();
  tokens.reset();
  alerts.reset();
  link.reset();
  agent.reset();
  market.reset();
  wallet.reset();
}

void DevService::Impl::add_control_routes() {
  dev.exact("POST", "/__dev/reset", Access::anonymous, [this](Call& c) {
    reset();
    send_json(c.res, 200, {{"ok", true}});
  });
  dev.exact("POST", "/__dev/respond", Access::anonymous, [this](Call& c) {
    try {
      control.queue(parse_override(c.body));
    } catch (const std::invalid_argument& e) {
      send_error(c.res, 400, e.what());
      return;
    }
    send_json(c.res, 200, {{"ok", true}});
  });
  dev.exact("GET", "/__dev/requests", Access::anonymous,
            [this](Call& c) { send_json(c.res, 200, control.requests()); });
  dev.exact("DELETE", "/__dev/requests", Access::anonymous, [this](Call& c) {
    control.clear_requests();
    send_json(c.res, 200, {{"ok", true}});
  });
  dev.exact("POST", "/__dev/alerts", Access::anonymous, [this](Call& c) {
    std::size_t delivered = 0;
    if (c.body.contains("alert")) {
      delivered = alerts.push_alert(c.body["alert"]);
    } else if (c.body.contains("raw") && c.body["raw"].is_string()) {
      delivered = alerts.push_raw(c.body["raw"].get<std::string>());
    } else if (c.body.contains("rawBase64") && c.body["rawBase64"].is_string()) {
      const auto text = c.body["rawBase64"].get<std::string>();
      std::string bytes(text.size(), '\0');
      std::size_t len = 0;
      if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                            "\r\n ", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        send_error(c.res, 400, "rawBase64 is not base64");
        return;
      }
      bytes.resize(len);
      delivered = alerts.push_raw(std::move(bytes));
    } else {
      send_error(c.res, 400, "give \"alert\", \"raw\" or \"rawBase64\"");
      return;
    }
    send_json(c.res, 200, {{"delivered", delivered}});
  });
  dev.exact("POST", "/__dev/streams/close", Access::anonymous,
            [this](Call& c) {
              const bool abort = c.body.is_object() && c.body.contains("abort") && c.body["abort"] == true;
              send_json(c.res, 200, {{"closed", alerts.close_all(abort)}});
            });
  dev.exact("GET", "/__dev/streams", Access::anonymous,
            [this](Call& c) { send_json(c.res, 200, {{"open", alerts.open_streams()}}); });
  dev.exact("POST", "/__dev/link", Access::anonymous, [this](Call& c) {
    const std::string outcome = text_of(c.body, "outcome");
    if (outcome != "approve" && outcome != "deny" && outcome != "expire" && outcome != "slow_down" &&
        outcome != "hint") {
      send_error(c.res, 400, "outcome must be approve, deny, expire, slow_down or hint");
      return;
    }
    if (!link.decide(text_of(c.body, "userCode"), outcome)) {
      send_error(c.res, 404, "unknown user code");
      return;
    }
    send_json(c.res, 200, {{"ok", true}});
  });
  dev.exact("GET", "/__dev/link", Access::anonymous,
            [this](Call& c) { send_json(c.res, 200, {{"codes", link.codes()}}); });
  dev.exact("POST", "/__dev/wallet", Access::anonymous, [this](Call& c) {
    if (auto done = wallet.control(c.body); !done) {
      send_error(c.res, 400, done.error());
      return;
    }
    send_json(c.res, 200, {{"ok", true}});
  });
  dev.exact("GET", "/__dev/wallet", Access::anonymous, [this](Call& c) { send_json(c.res, 200, wallet.snapshot()); });
  dev.exact("POST", "/__dev/token", Access::anonymous, [this](Call& c) {
    std::string token = text_of(c.body, "token");
    if (token.empty()) {
      token = tokens.issue();
    } else {
      tokens.add(token);
    }
    send_json(c.res, 200, {{"ok", true}, {"token", token}});
  });
}

DevService::DevService(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  if (sodium_init() < 0) throw std::runtime_error("devservice: libsodium failed to start");
  // A dropped connection makes the library's next write fail; that must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  auto& I = *impl_;
  if (I.options.cert_dir.empty()) {
    I.options.cert_dir = make_temp_dir();
    I.own_cert_dir = true;
  }
  I.certs = ensure_certificates(I.options.cert_dir);

  I.server = std::make_unique<httplib::SSLServer>(I.certs.cert.c_str(), I.certs.key.c_str());
  if (!I.server->is_valid()) throw std::runtime_error("devservice: cannot load " + I.certs.cert);
  I.server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // One request per connection. A client that reuses a pooled connection silently retries a request
  // whose connection died before any answer, which would turn a "drop" into a normal answer; and an
  // idle kept-alive connection would hold up the destructor until its time-out.
  I.server->set_keep_alive_max_count(1);

  I.agent.add_routes(I.api);
  I.market.add_routes(I.api);
  I.wallet.add_routes(I.api);
  I.alerts.add_routes(I.api);
  I.link.add_routes(I.api);
  I.add_control_routes();

  auto handler = [&I](const httplib::Request& req, httplib::Response& res) { I.handle(req, std::string(), res); };
  // The library would wait for a body that never comes when a POST has neither a length nor chunks
  // (curl -X POST, for one); such a request has no body, so it is read only when announced.
  auto with_body = [&I](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    std::string body;
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
      read([&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
      });
    }
    I.handle(req, body, res);
  };
  I.server->Get(".*", handler);
  I.server->Options(".*", handler);
  I.server->Post(".*", with_body);
  I.server->Put(".*", with_body);
  I.server->Patch(".*", with_body);
  I.server->Delete(".*", with_body);

  if (I.options.port == 0) {
    I.port = I.server->bind_to_any_port("127.0.0.1");
  } else if (I.server->bind_to_port("127.0.0.1", I.options.port)) {
    I.port = I.options.port;
  }
  if (I.port <= 0) throw std::runtime_error("devservice: cannot listen on 127.0.0.1:" + std::to_string(I.options.port));
  I.link.set_origin(origin());

  I.listener = std::thread([&I] { I.server->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so do not hand out a service that could not stop.
  while (!I.server->is_running()) std::this_thread::sleep_for(1ms);
}

DevService::~DevService() {
  auto& I = *impl_;
  I.control.shutdown();
  I.alerts.shutdown();
  I.server->stop();
  if (I.listener.joinable()) I.listener.join();
  I.server.reset();
  if (I.own_cert_dir) {
    std::error_code ec;
    std::filesystem::remove_all(I.options.cert_dir, ec);
  }
}

int DevService::port() const { return impl_->port; }
std::string DevService::origin() const {
  return "https://" + impl_->options.origin_host + ":" + std::to_string(impl_->port);
}
std::string DevService::ca_file() const { return impl_->certs.ca; }
std::string DevService::cert_dir() const { return impl_->options.cert_dir; }
bool DevService::demo() const { return impl_->options.demo; }

void DevService::reset() { impl_->reset(); }
void DevService::respond(const nlohmann::json& canned) { impl_->control.queue(parse_override(canned)); }
nlohmann::json DevService::requests() const { return impl_->control.requests(); }
void DevService::clear_requests() { impl_->control.clear_requests(); }
std::optional<nlohmann::json> DevService::wait_for_request(std::string_view method, std::string_view path,
                                                           std::chrono::milliseconds timeout) const {
  return impl_->control.wait_for(method, path, timeout);
}

std::size_t DevService::push_alert(const nlohmann::json& alert) { return impl_->alerts.push_alert(alert); }
std::size_t DevService::push_raw(std::string bytes) { return impl_->alerts.push_raw(std::move(bytes)); }
std::size_t DevService::close_streams() { return impl_->alerts.close_all(); }
std::size_t DevService::abort_streams() { return impl_->alerts.close_all(/*abort=*/true); }
std::size_t DevService::open_streams() const { return impl_->alerts.open_streams(); }
bool DevService::wait_for_streams(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->alerts.wait_for_streams(count, timeout);
}

bool DevService::decide_link(std::string_view user_code, std::string_view outcome) {
  return impl_->link.decide(user_code, outcome);
}
std::optional<std::string> DevService::last_user_code() const { return impl_->link.last_user_code(); }

void DevService::add_token(std::string token) { impl_->tokens.add(std::move(token)); }
std::string DevService::issue_token() { return impl_->tokens.issue(); }
std::optional<std::string> DevService::wallet_pubkey(std::string_view device_token) const {
  return impl_->wallet.pubkey(device_token);
}
bool DevService::set_wallet_approval(std::string_view mode) { return impl_->wallet.set_approval(mode); }
bool DevService::decide_wallet(std::string_view outcome) { return impl_->wallet.decide(outcome); }
void DevService::wallet_control(const nlohmann::json& controls) {
  if (auto done = impl_->wallet.control(controls); !done) throw std::invalid_argument(done.error());
}
nlohmann::json DevService::wallet_snapshot() const { return impl_->wallet.snapshot(); }

}  // namespace zuzu::dev
