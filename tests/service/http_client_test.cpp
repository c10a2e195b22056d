// The HTTP client against the substitute service over real TLS.
#include <gtest/gtest.h>

#include "core/base/core.h"
#include "core/shared/service_errors.h"
#include "core/vault/vault.h"
#include "support/core_fixture.h"
#include "support/dev_service_suite.h"

namespace zuzu {
namespace {

using testing::CoreFixture;

class HttpClientTest : public testing::DevServiceSuite {
 protected:
  void SetUp() override {
    DevServiceSuite::SetUp();
    token_ = service_->issue_token();
  }

  static std::shared_ptr<HttpClient> client(long timeout_override_ms = 0) {
    HttpConfig config{service_->origin(), service_->ca_file()};
    config.timeout_override_ms = timeout_override_ms;
    return *HttpClient::create(config);
  }
  void respond(nlohmann::json spec) {
    spec["method"] = spec.value("method", "GET");
    spec["path"] = spec.value("path", "/api/desktop/positions");
    service_->respond(spec);
  }
  std::expected<json, ServiceError> get_positions(long timeout_override_ms = 0) {
    return client(timeout_override_ms)
        ->send({Form::authorised_get, "/api/desktop/positions", token_, std::nullopt, {}});
  }

  std::string token_;
};

TEST_F(HttpClientTest, SendsTheFormsHeadersAndBody) {
  auto post = client()->send({Form::stepup_post, "/api/desktop/wallet/balances", token_,
                              json{{"b", 1}, {"a", "x"}}, "kvsu_stepup"});
  (void)post;  // the answer depends on the step-up token; the request is what is checked here
  auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["headers"]["authorization"], "Bearer " + token_);
  EXPECT_EQ(r["headers"]["x-zuzu-stepup"], "kvsu_stepup");
  EXPECT_EQ(r["headers"]["user-agent"], "ZuzuDesktop/0.3.1");
  EXPECT_EQ(r["headers"]["content-type"], "application/json");
  EXPECT_EQ(r["body"], (nlohmann::json{{"b", 1}, {"a", "x"}}));

  service_->clear_requests();
  auto anonymous = client()->send_anonymous("/api/desktop/device/start",
                                            json{{"name", "Zuzu on box"}, {"platform", "linux"}});
  ASSERT_TRUE(anonymous.has_value());
  requests = service_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
}

TEST_F(HttpClientTest, ReadsAnswersUpToTheSizeLimit) {
  struct Case {
    const char* name;
    nlohmann::json spec;
    bool ok;
    ServiceError::Kind kind;
    std::uint16_t status;
    std::string message;
  };
  const Case cases[] = {
      {"2xx that is not JSON is null", {{"text", "<html>hi</html>"}}, true, {}, 0, ""},
      {"exactly the limit is accepted", {{"bytes", 524288}}, true, {}, 0, ""},
      {"one byte over is refused",
       {{"bytes", 524289}},
       false,
       ServiceError::Kind::http_failure,
       200,
       "response too large"},
      {"a 401 over the limit is no rejected token",
       {{"status", 401}, {"bytes", 600000}},
       false,
       ServiceError::Kind::http_failure,
       401,
       "response too large"},
      {"a huge body stops at the limit",
       {{"bytes", 50'000'000}},
       false,
       ServiceError::Kind::http_failure,
       200,
       "response too large"},
      {"429 with an error text",
       {{"status", 429}, {"json", {{"error", "slow down please"}}}},
       false,
       ServiceError::Kind::http_failure,
       429,
       "slow down please"},
      {"error that is a number",
       {{"status", 400}, {"json", {{"error", 42}}}},
       false,
       ServiceError::Kind::http_failure,
       400,
       "request failed"},
      {"401 with an error text",
       {{"status", 401}, {"json", {{"error", "device revoked"}}}},
       false,
       ServiceError::Kind::rejected_token,
       401,
       "device revoked"},
  };
  for (const auto& c : cases) {
    respond(c.spec);
    auto answer = get_positions();
    ASSERT_EQ(answer.has_value(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_TRUE(answer->is_null()) << c.name;
      continue;
    }
    EXPECT_EQ(answer.error().kind, c.kind) << c.name;
    EXPECT_EQ(answer.error().status, c.status) << c.name;
    EXPECT_EQ(answer.error().message, c.message) << c.name;
  }
}

TEST_F(HttpClientTest, CutsErrorTextsAt200CharactersWithoutSplittingOne) {
  std::string text;
  for (int i = 0; i < 125; ++i) text += "é€";  // 250 characters, 2 and 3 bytes each
  respond({{"status", 400}, {"json", {{"error", text}}}});
  auto answer = get_positions();
  ASSERT_FALSE(answer.has_value());
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "é€";
  EXPECT_EQ(answer.error().message, expected);
}

TEST_F(HttpClientTest, NetworkFailures) {
  HttpConfig refused{"https://127.0.0.1:1", service_->ca_file()};
  auto answer =
      (*HttpClient::create(refused))->send({Form::authorised_get, "/x", token_, std::nullopt, {}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, ServiceError::Kind::network_failure);
  EXPECT_LE(answer.error().message.size(), 80u);

  // The time-out must leave room for the TLS handshake, or the request never reaches the service
  // (as under ThreadSanitizer) and the delay stays queued for the next one.
  respond({{"delayMs", 4000}, {"json", nlohmann::json::object()}});
  answer = get_positions(/*timeout_override_ms=*/1500);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, ServiceError::Kind::network_failure) << "time-out";

  respond({{"drop", true}});
  answer = get_positions();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, ServiceError::Kind::network_failure) << "dropped connection";

  HttpConfig untrusted{service_->origin(), ""};
  answer =
      (*HttpClient::create(untrusted))->send({Form::authorised_get, "/x", token_, std::nullopt, {}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, ServiceError::Kind::network_failure) << "unknown authority";
}

TEST_F(HttpClientTest, StreamsOnlyAnAcceptedAnswer) {
  respond({{"path", "/api/desktop/alerts"}, {"status", 404}, {"json", {{"error", "no stream"}}}});
  auto refused = client()->stream("/api/desktop/alerts?since=0&calls=0&idle=0", token_,
                                  {[](std::string_view) { return true; }, {}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().status, 404);
  EXPECT_EQ(refused.error().message, "no stream");

  std::string received;
  std::thread pusher([&] {
    (void)service_->wait_for_streams(1, std::chrono::seconds(5));
    service_->push_raw("event: alert\ndata: {}\n\n");
  });
  auto streamed = client()->stream("/api/desktop/alerts?since=0&calls=0&idle=0", token_,
                                   {[&](std::string_view chunk) {
                                      received += chunk;
                                      return received.find("\n\n") == std::string::npos;
                                    },
                                    {}});
  pusher.join();
  EXPECT_TRUE(streamed.has_value());
  EXPECT_NE(received.find("event: alert\ndata: {}\n\n"), std::string::npos);
  auto requests = service_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back()["headers"]["accept"], "text/event-stream");
}

struct MappingCase {
  const char* name;
  nlohmann::json spec;
  std::string error;
  bool drops_login;
  bool earlier_login = false;  // the request carried a token that has been replaced since
};

TEST_F(HttpClientTest, MapsFailuresToErrorStringsAndDropsARejectedLogin) {
  const MappingCase cases[] = {
      {"503", {{"status", 503}, {"json", {{"error", "down"}}}}, "E_SERVER", false},
      {"404 with text", {{"status", 404}, {"json", {{"error", "not here"}}}}, "not here", false},
      {"dropped", {{"drop", true}}, "E_NET", false},
      {"401", {{"status", 401}, {"json", {{"error", "E_STEPUP"}}}}, "E_STEPUP", true},
      {"401 for an earlier login", {{"status", 401}, {"json", {{"error", "E_STEPUP"}}}}, "E_STEPUP", false, true},
  };
  for (const auto& c : cases) {
    CoreFixture f(service_->origin(), service_->ca_file());
    ASSERT_TRUE(f.fake.write("device-token", token_).has_value());
    f.core->lock_state.update([&](LockState& s) { s.token = SecretBuffer::from_text(token_); });
    f.core->pending_proposals.update([](auto& p) { p["abcdefgh"] = Proposal{}; });
    const auto generation = f.core->poller_generation.load();
    respond(c.spec);

    const std::string sent = c.earlier_login ? service_->issue_token() : token_;
    auto result = service_result(*f.core, get_positions(), sent);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    const bool has_token = f.core->lock_state.inspect([](const LockState& s) {
      return s.token.has_value();
    });
    EXPECT_EQ(has_token, !c.drops_login) << c.name;
    EXPECT_EQ(f.fake.entries().contains("device-token"), !c.drops_login) << c.name;
    EXPECT_EQ(f.core->pending_proposals.read().empty(), c.drops_login) << c.name;
    EXPECT_EQ(f.core->poller_generation.load(), generation + (c.drops_login ? 1 : 0)) << c.name;
    const auto events = f.fake.events();
    if (c.drops_login) {
      ASSERT_EQ(events.size(), 1u) << c.name;
      EXPECT_EQ(events[0].first, "linked");
      EXPECT_EQ(events[0].second, (json{{"linked", false}, {"why", "E_STEPUP"}}));
    } else {
      EXPECT_TRUE(events.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace zuzu
