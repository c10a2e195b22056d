// The wallet commands end to end: zuzu-headless with a manual clock against the substitute
// service, which checks the step-up signature for real.
#include "features/feature_fixture.h"

#include <functional>
#include <thread>

namespace zuzu {
namespace {

using testing::FeatureTest;
using testing::HeadlessProcess;

constexpr std::uint64_t kStart = 1'767'225'600'000;  // the driver's manual wall clock at start
const std::string kTo = "0xAbC123dEf4567890aBcDeF1234567890AbCdEf12";
const std::string kWithdrawTail =
    "\n\nNext: approve it in Telegram (@korvallebot) within 2 minutes — nothing is sent until you "
    "do, unless this address is on your trusted list. Every withdrawal limit still applies.";

class Wallet : public FeatureTest {
 protected:
  // Linked, unlocked, wallet control on, step-up session open.
  HeadlessProcess& opened() {
    auto& d = start_linked(&token_);
    EXPECT_EQ(d.call("wallet_enable")["ok"]["enabled"], true);
    auto open = d.call("wallet_open", {{"secret", "2580"}});
    EXPECT_EQ(open["ok"]["open"], true) << open.dump();
    return d;
  }
  json call(HeadlessProcess& d, const std::string& action, const json& body = nullptr) {
    json args{{"action", action}};
    if (!body.is_null()) args["body"] = body;
    return d.call("wallet_call", args);
  }
  std::vector<json> wallet_locked(HeadlessProcess& d) {
    std::vector<json> out;
    for (const auto& e : d.events()) {
      if (e["event"] == "wallet_locked") out.push_back(e["payload"]);
    }
    return out;
  }
  std::string stepup_header_of(const std::string& path) {
    auto sent = requests_to("POST", path);
    if (sent.empty() || !sent.back()["headers"].contains("x-zuzu-stepup")) return {};
    return sent.back()["headers"]["x-zuzu-stepup"];
  }

  // Sends a wallet action whose dialog stays open until `then` has run, then answers it.
  json answered_after(HeadlessProcess& d, const std::string& action, const json& body,
                      const std::function<void()>& then) {
    d.call("driver.dialogs.hold", {{"hold", true}});
    d.call("driver.dialogs.answer", {{"answers", {true}}});
    const std::size_t before = d.call("driver.dialogs.seen")["ok"].size();
    const int id = d.send("wallet_call", {{"action", action}, {"body", body}});
    for (int i = 0; i < 2000 && d.call("driver.dialogs.seen")["ok"].size() == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(d.call("driver.dialogs.seen")["ok"].size(), before + 1) << "the dialog opened";
    then();
    d.call("driver.dialogs.hold", {{"hold", false}});
    return d.wait_answer(id);
  }

  std::string token_;
};

TEST_F(Wallet, EnableThenOpenWithTheSecret) {
  auto& d = start_linked(&token_);
  auto state = d.call("wallet_state")["ok"];
  EXPECT_EQ(state["enabled"], false);
  EXPECT_EQ(state["session"], false);
  const json pubkey = requests_to("POST", "/api/desktop/wallet/state").at(0)["body"]["pubkey"];
  ASSERT_TRUE(pubkey.is_string());
  EXPECT_EQ(pubkey.get<std::string>().size(), 44u);

  EXPECT_EQ(d.call("wallet_enable")["ok"]["enabled"], true);
  EXPECT_EQ(service_->wallet_pubkey(token_), pubkey.get<std::string>());
  EXPECT_EQ(requests_to("POST", "/api/desktop/wallet/enable").at(0)["body"], (json{{"pubkey", pubkey}}));
  state = d.call("wallet_state")["ok"];
  EXPECT_EQ(state["keyMatches"], true);
  EXPECT_EQ(state["session"], false);

  // A wrong secret counts like any other; the open vault does not stand in for it.
  EXPECT_EQ(d.call("wallet_open", {{"secret", "1111"}})["err"], "E_WRONG 9 0");
  EXPECT_EQ(d.wait_events("lock", 2).back()["fails"], 1);
  EXPECT_EQ(d.call("wallet_open", {{"secret", nullptr}})["err"], "E_NEED_PIN");
  EXPECT_TRUE(requests_to("POST", "/api/desktop/wallet/challenge").empty());

  auto open = d.call("wallet_open", {{"secret", "2580"}});
  EXPECT_EQ(open["ok"], (json{{"open", true}, {"expiresAt", kStart + 300000}, {"idle", 120000}}));
  const auto stepup = requests_to("POST", "/api/desktop/wallet/stepup");
  ASSERT_EQ(stepup.size(), 1u);
  EXPECT_TRUE(stepup[0]["body"]["nonce"].is_string());
  EXPECT_EQ(stepup[0]["body"]["sig"].get<std::string>().size(), 88u);
  EXPECT_EQ(d.call("wallet_state")["ok"]["session"], true);
  EXPECT_EQ(d.call("lock_state")["ok"]["fails"], 0) << "the right secret resets the count";

  // The step-up token goes out only in its header: no answer, event or line carries it.
  ASSERT_TRUE(call(d, "overview").contains("ok"));
  const std::string secret_token = stepup_header_of("/api/desktop/wallet/overview");
  ASSERT_EQ(secret_token.size(), 48u);
  d.call("wallet_close");
  for (const auto& e : d.events()) EXPECT_EQ(e.dump().find(secret_token), std::string::npos);
  EXPECT_EQ(open.dump().find(secret_token), std::string::npos);
  EXPECT_EQ(wallet_locked(d), std::vector<json>{"closed"});
}

TEST_F(Wallet, EveryActionGoesOutWithTheStepUpToken) {
  auto& d = opened();
  d.call("driver.dialogs.answer", {{"answers", {true, true}}});
  struct Case {
    std::string action;
    json body;
    json sent;  // the body the service gets
  };
  const Case cases[] = {
      {"overview", nullptr, json::object()},
      {"settings", {{"patch", {{"buySlippageBps", 1000}}}}, {{"patch", {{"buySlippageBps", 1000}}}}},
      {"withdraw", {{"chain", "sol"}, {"to", kTo}, {"amount", 0.5}}, {{"chain", "sol"}, {"to", kTo}, {"amount", 0.5}}},
      {"bridge", {{"op", "quote"}, {"from", "base"}, {"to", "sol"}, {"amount", 0.1}},
       {{"op", "quote"}, {"from", "base"}, {"to", "sol"}, {"amount", 0.1}}},
      {"trusted", {{"op", "add"}, {"chain", "sol"}, {"address", "So1TrustMe"}},
       {{"op", "add"}, {"chain", "sol"}, {"address", "So1TrustMe"}}},
      {"overview", json::array({1, 2}), json::object()},  // not an object: sent as {}
  };
  json withdrawal, quote;
  std::string first_token;
  for (const auto& c : cases) {
    service_->clear_requests();
    auto answer = call(d, c.action, c.body);
    ASSERT_TRUE(answer.contains("ok")) << c.action << ": " << answer.dump();
    const auto sent = requests_to("POST", "/api/desktop/wallet/" + c.action);
    ASSERT_EQ(sent.size(), 1u) << c.action;
    EXPECT_EQ(sent[0]["body"], c.sent) << c.action;
    const std::string header = stepup_header_of("/api/desktop/wallet/" + c.action);
    EXPECT_TRUE(header.starts_with("kvsu_")) << c.action;
    if (first_token.empty()) first_token = header;
    EXPECT_EQ(header, first_token) << c.action;
    if (c.action == "withdraw") withdrawal = answer["ok"];
    if (c.action == "bridge") quote = answer["ok"];
  }
  EXPECT_EQ(withdrawal["status"], "awaiting_telegram");
  auto status = call(d, "withdraw-status", {{"id", withdrawal["id"]}});
  EXPECT_EQ(status["ok"]["status"], "awaiting_telegram");

  auto confirmed = call(d, "bridge", {{"op", "confirm"}, {"draftId", quote["draftId"]}});
  EXPECT_EQ(confirmed["ok"]["status"], "sent");
  auto dialogs = d.call("driver.dialogs.seen")["ok"];
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0], (json{{"title", "Confirm withdrawal"},
                              {"message", "Withdraw 0.5 SOL on Solana\nto " + kTo + kWithdrawTail},
                              {"buttons", {"Continue", "Cancel"}}}));
  EXPECT_EQ(dialogs[1]["title"], "Confirm bridge");
  EXPECT_EQ(dialogs[1]["message"],
            "Bridge $300.00 from Base to Solana\nYou receive about $295.50 (total cost 1.50%).\n\nYour own "
            "wallets on both sides. Once sent it can't be undone; a failed bridge refunds.");

  auto trusted = call(d, "overview")["ok"]["trusted"];
  ASSERT_EQ(trusted.size(), 2u);
  EXPECT_EQ(call(d, "trusted", {{"op", "remove"}, {"id", trusted[1]["id"]}})["ok"], (json{{"ok", true}}));
}

TEST_F(Wallet, WithdrawalChecksRunBeforeTheDialog) {
  auto& d = opened();
  struct Case {
    json body;
    std::string error;
  };
  const Case cases[] = {
      {{{"chain", "btc"}, {"to", kTo}, {"amount", 1}}, "pick a chain"},
      {{{"to", "bad address"}, {"amount", 1}}, "pick a chain"},
      {{{"chain", "eth"}, {"to", "0xabc def"}, {"amount", 1}}, "bad address"},
      {{{"chain", "eth"}, {"to", std::string(65, 'a')}, {"amount", 1}}, "bad address"},
      {{{"chain", "eth"}, {"to", 5}, {"amount", 1}}, "bad address"},
      {{{"chain", "eth"}, {"to", kTo}, {"amount", "5"}}, "enter an amount"},
      {{{"chain", "eth"}, {"to", kTo}}, "enter an amount"},
      {{{"chain", "eth"}, {"to", kTo}, {"amount", -5}}, "enter an amount"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(d, "withdraw", c.body)["err"], c.error) << c.body.dump();
  EXPECT_TRUE(d.call("driver.dialogs.seen")["ok"].empty());

  // Declined, or closed: nothing is sent.
  EXPECT_EQ(call(d, "withdraw", {{"chain", "eth"}, {"to", kTo}, {"amount", 0.5}})["ok"], (json{{"cancelled", true}}));
  EXPECT_EQ(call(d, "withdraw", {{"chain", "sol"}, {"to", ""}, {"amount", "all"}})["ok"],
            (json{{"cancelled", true}}));
  auto dialogs = d.call("driver.dialogs.seen")["ok"];
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]["message"], "Withdraw 0.5 ETH on Ethereum\nto " + kTo + kWithdrawTail);
  EXPECT_EQ(dialogs[1]["message"], "Withdraw everything spendable (SOL, minus gas) on Solana\nto " + kWithdrawTail);
  EXPECT_TRUE(requests_to("POST", "/api/desktop/wallet/withdraw").empty());

  EXPECT_EQ(call(d, "settings", {{"patch", {{"note", std::string(3000, 'x')}}}})["err"], "too large");
  EXPECT_EQ(call(d, "sweep")["err"], "unknown wallet action");
}

TEST_F(Wallet, BridgeConfirmsOnlyAQuoteSeenInThisSession) {
  auto& d = opened();
  const json quote_body = {{"op", "quote"}, {"from", "base"}, {"to", "sol"}, {"amount", 0.1}};
  const std::string draft = call(d, "bridge", quote_body)["ok"]["draftId"];
  // Declining the bridge dialog sends nothing either.
  EXPECT_EQ(call(d, "bridge", {{"op", "confirm"}, {"draftId", draft}})["ok"], (json{{"cancelled", true}}));
  EXPECT_EQ(call(d, "bridge", {{"op", "confirm"}, {"draftId", "br_elsewhere"}})["err"],
            "that quote expired — get a new one");
  EXPECT_EQ(call(d, "bridge", {{"op", "confirm"}})["err"], "that quote expired — get a new one");

  // A quote without a cost shows "?"; the answer itself reaches the page unchanged.
  const json odd = {{"draftId", "br_odd"}, {"from", "Base"}, {"to", "Solana"}, {"amountInUsd", 100},
                    {"amountOutUsd", 98.5}};
  service_->respond({{"method", "POST"}, {"path", "/api/desktop/wallet/bridge"}, {"json", odd}});
  EXPECT_EQ(nlohmann::json::parse(call(d, "bridge", quote_body)["ok"].dump()), nlohmann::json::parse(odd.dump()));
  call(d, "bridge", {{"op", "confirm"}, {"draftId", "br_odd"}});
  auto dialogs = d.call("driver.dialogs.seen")["ok"];
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_TRUE(dialogs[1]["message"].get<std::string>().starts_with(
      "Bridge $100.00 from Base to Solana\nYou receive about $98.50 (total cost ?).\n\n"));

  // Twenty-one quotes are remembered; the twenty-second starts over.
  for (int i = 0; i < 19; ++i) call(d, "bridge", quote_body);
  EXPECT_EQ(call(d, "bridge", {{"op", "confirm"}, {"draftId", draft}})["ok"], (json{{"cancelled", true}}));
  call(d, "bridge", quote_body);
  EXPECT_EQ(call(d, "bridge", {{"op", "confirm"}, {"draftId", draft}})["err"], "that quote expired — get a new one");

  const std::string last = call(d, "bridge", quote_body)["ok"]["draftId"];
  d.call("wallet_close");
  EXPECT_EQ(d.call("wallet_open", {{"secret", "2580"}})["ok"]["open"], true);
  EXPECT_EQ(call(d, "bridge", {{"op", "confirm"}, {"draftId", last}})["err"], "that quote expired — get a new one");
  EXPECT_EQ(requests_to("POST", "/api/desktop/wallet/bridge").size(), 23u) << "declined confirms sent nothing";
}

TEST_F(Wallet, ClosesAfterTwoMinutesWithoutUse) {
  auto& d = opened();
  d.call("driver.clock.advance", {{"ms", 119000}});
  ASSERT_TRUE(call(d, "overview").contains("ok")) << "used in time: the two minutes start again";
  d.call("driver.clock.advance", {{"ms", 115000}});
  EXPECT_EQ(d.call("wallet_state")["ok"]["session"], true);
  EXPECT_TRUE(wallet_locked(d).empty());
  d.call("driver.clock.advance", {{"ms", 5000}});
  EXPECT_EQ(d.wait_events("wallet_locked", 1), std::vector<json>{"idle"});
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
  EXPECT_EQ(wallet_locked(d).size(), 1u) << "a closed session is not closed twice";
  EXPECT_EQ(d.call("lock_state")["ok"]["locked"], false) << "the vault stays open";
}

TEST_F(Wallet, ANextActionAfterTheIdleLimitFindsItClosed) {
  auto& d = opened();
  // The watchdog's passes fall every 5 s; an action in between finds the stale session itself.
  d.call("driver.clock.jump", {{"ms", 120000}});
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
  EXPECT_EQ(wallet_locked(d), std::vector<json>{"idle"});
}

TEST_F(Wallet, EndsFiveMinutesAfterOpeningWhateverTheUse) {
  auto& d = opened();
  for (int minute = 1; minute <= 4; ++minute) {
    d.call("driver.clock.advance", {{"ms", 60000}});
    ASSERT_TRUE(call(d, "overview").contains("ok")) << minute;
  }
  d.call("driver.clock.advance", {{"ms", 59999}});
  EXPECT_EQ(d.call("wallet_state")["ok"]["session"], true);
  d.call("driver.clock.advance", {{"ms", 5001}});
  EXPECT_EQ(d.wait_events("wallet_locked", 1), std::vector<json>{"idle"});
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
}

TEST_F(Wallet, LockClosesIt) {
  auto& d = opened();
  d.call("lock_now");
  const auto events = d.events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2]["payload"], "locked");
  EXPECT_EQ(events[events.size() - 2]["event"], "wallet_locked");
  EXPECT_EQ(events.back()["event"], "lock");
  EXPECT_EQ(call(d, "overview")["err"], "E_LOCKED");
  EXPECT_EQ(d.call("wallet_state")["err"], "E_LOCKED");
  EXPECT_EQ(d.call("wallet_enable")["err"], "E_LOCKED");
  EXPECT_EQ(call(d, "sweep")["err"], "unknown wallet action") << "checked before the lock";

  // Opening needs the vault open: nothing is checked or counted while it is locked.
  EXPECT_EQ(d.call("wallet_open", {{"secret", "1111"}})["err"], "E_LOCKED");
  EXPECT_EQ(d.events().back()["event"], "lock");
  EXPECT_EQ(d.call("lock_state")["ok"]["fails"], 0);

  d.call("unlock", {{"secret", "2580"}});
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
  EXPECT_EQ(wallet_locked(d), std::vector<json>{"locked"});
}

TEST_F(Wallet, TheWatchdogsOwnLockClosesItAtOnce) {
  auto& d = opened();
  d.call("driver.clock.jump", {{"ms", 25000}});  // the computer slept
  d.call("driver.clock.advance", {{"ms", 5000}});
  EXPECT_EQ(d.wait_events("lock", 2).back()["why"], "the Mac went to sleep");
  EXPECT_EQ(d.wait_events("wallet_locked", 1), std::vector<json>{"locked"});
  // Unlocked again before the next pass: the session did not outlive the lock.
  d.call("unlock", {{"secret", "2580"}});
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
}

TEST_F(Wallet, AnAnswerGivenAfterALockOrACloseSendsNothing) {
  auto& d = opened();
  const json withdrawal = {{"chain", "eth"}, {"to", kTo}, {"amount", 0.5}};
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::function<void()> after;  // back to an open session
    std::string error;
  };
  auto reopen = [&] { ASSERT_EQ(d.call("wallet_open", {{"secret", "2580"}})["ok"]["open"], true); };
  auto unlock_and_reopen = [&] {
    d.call("unlock", {{"secret", "2580"}});
    reopen();
  };
  const Case cases[] = {
      {"lock_now", [&] { d.call("lock_now"); }, unlock_and_reopen, "E_LOCKED"},
      {"wallet_close", [&] { d.call("wallet_close"); }, reopen, "E_WALLET_LOCKED"},
      {"closed and opened again", [&] { d.call("wallet_close"), reopen(); }, [] {}, "E_WALLET_LOCKED"},
      {"away past the idle lock", [&] { d.call("driver.clock.advance", {{"ms", 15 * 60000}}); }, unlock_and_reopen,
       "E_LOCKED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answered_after(d, "withdraw", withdrawal, c.meanwhile)["err"], c.error) << c.what;
    c.after();
  }
  EXPECT_TRUE(requests_to("POST", "/api/desktop/wallet/withdraw").empty());

  // A bridge confirmed after a lock is not sent either.
  const std::string draft =
      call(d, "bridge", {{"op", "quote"}, {"from", "base"}, {"to", "sol"}, {"amount", 0.1}})["ok"]["draftId"];
  EXPECT_EQ(answered_after(d, "bridge", {{"op", "confirm"}, {"draftId", draft}}, [&] { d.call("lock_now"); })["err"],
            "E_LOCKED");
  EXPECT_EQ(requests_to("POST", "/api/desktop/wallet/bridge").size(), 1u) << "only the quote";
}

TEST_F(Wallet, AnOpenOvertakenByALockOrACloseInstallsNothing) {
  auto& d = start_linked(&token_);
  d.call("wallet_enable");
  struct Case {
    const char* what;
    const char* command;
    std::string error;
  };
  for (const Case& c : {Case{"lock", "lock_now", "E_LOCKED"}, Case{"close", "wallet_close", "E_WALLET_LOCKED"}}) {
    service_->clear_requests();
    service_->respond({{"method", "POST"}, {"path", "/api/desktop/wallet/stepup"}, {"delayMs", 1500}});
    const int id = d.send("wallet_open", {{"secret", "2580"}});
    ASSERT_TRUE(service_->wait_for_request("POST", "/api/desktop/wallet/challenge", std::chrono::seconds(10)));
    d.call(c.command);
    EXPECT_EQ(d.wait_answer(id)["err"], c.error) << c.what;
    d.call("unlock", {{"secret", "2580"}});
    EXPECT_EQ(d.call("wallet_state")["ok"]["session"], false) << c.what;
    EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED") << c.what;
  }
}

TEST_F(Wallet, SettingTheClockBackStretchesNoLimit) {
  auto& d = opened();
  d.call("driver.clock.back", {{"ms", 3600000}});
  d.call("driver.clock.advance", {{"ms", 121000}});
  EXPECT_EQ(d.wait_events("wallet_locked", 1), std::vector<json>{"idle"}) << "two minutes unused";

  d.call("wallet_open", {{"secret", "2580"}});
  d.call("driver.clock.back", {{"ms", 3600000}});
  for (int minute = 1; minute <= 4; ++minute) {
    d.call("driver.clock.advance", {{"ms", 60000}});
    ASSERT_TRUE(call(d, "overview").contains("ok")) << minute;
  }
  d.call("driver.clock.advance", {{"ms", 65000}});
  EXPECT_EQ(d.wait_events("wallet_locked", 2).back(), "idle") << "five minutes in all";
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
}

TEST_F(Wallet, AStaleStepUpTokenClosesTheSessionAndKeepsTheLogin) {
  auto& d = opened();
  service_->wallet_control({{"expireSessions", true}});
  EXPECT_EQ(call(d, "overview")["err"], "E_WALLET_LOCKED");
  EXPECT_EQ(wallet_locked(d), std::vector<json>{"expired"});
  EXPECT_EQ(d.call("status")["ok"]["linked"], true);
  EXPECT_EQ(d.call("wallet_state")["ok"]["session"], false);

  // The same answer to a view drops the login.
  service_->respond({{"method", "GET"}, {"path", "/api/desktop/positions"}, {"status", 401},
                     {"json", {{"error", "E_STEPUP"}}}});
  EXPECT_EQ(d.call("positions")["err"], "E_STEPUP");
  EXPECT_EQ(d.wait_events("linked", 1).at(0), (json{{"linked", false}, {"why", "E_STEPUP"}}));
}

TEST_F(Wallet, StepUpAnswersAreChecked) {
  auto& d = start_linked(&token_);
  d.call("wallet_enable");
  const std::string good_token = "kvsu_" + std::string(43, 'a');
  struct Case {
    const char* what;
    json controls;  // service-side behaviour
    json canned;    // or a canned answer: {"path", "json"}
    std::string error;
  };
  const Case cases[] = {
      {"65-byte nonce", nullptr,
       {{"path", "/api/desktop/wallet/challenge"}, {"json", {{"nonce", std::string(65, 'n')}}}}, "bad challenge"},
      {"no nonce", nullptr, {{"path", "/api/desktop/wallet/challenge"}, {"json", {{"expiresAt", 1}}}},
       "bad challenge"},
      {"47-byte token", nullptr,
       {{"path", "/api/desktop/wallet/stepup"}, {"json", {{"token", good_token.substr(1)}}}}, "bad step-up"},
      {"line break in the token", nullptr,
       {{"path", "/api/desktop/wallet/stepup"}, {"json", {{"token", good_token.substr(0, 45) + "\r\nX"}}}},
       "bad step-up"},
      {"other prefix", nullptr,
       {{"path", "/api/desktop/wallet/stepup"}, {"json", {{"token", "kvsX" + good_token.substr(4)}}}},
       "bad step-up"},
      {"rejected signature", {{"signatures", "reject"}}, nullptr,
       "the signature doesn't match this desktop's wallet key"},
      {"spent nonce", {{"signatures", "check"}, {"nonces", "spent"}}, nullptr, "that challenge expired — try again"},
  };
  for (const auto& c : cases) {
    if (!c.controls.is_null()) service_->wallet_control(c.controls);
    if (!c.canned.is_null()) {
      json canned = c.canned;
      canned["method"] = "POST";
      service_->respond(canned);
    }
    EXPECT_EQ(d.call("wallet_open", {{"secret", "2580"}})["err"], c.error) << c.what;
    EXPECT_EQ(d.call("wallet_state")["ok"]["session"], false) << c.what;
  }
  EXPECT_EQ(d.call("status")["ok"]["linked"], true);
  EXPECT_TRUE(wallet_locked(d).empty());

  // The service's own earlier end counts; a later one is cut to five minutes.
  service_->wallet_control({{"nonces", "fresh"}});
  for (auto [expires, ends] : {std::pair{kStart + 3600000, kStart + 300000}, std::pair{kStart + 60000, kStart + 60000}}) {
    service_->respond({{"method", "POST"},
                       {"path", "/api/desktop/wallet/stepup"},
                       {"json", {{"token", good_token}, {"expiresAt", expires}}}});
    EXPECT_EQ(d.call("wallet_open", {{"secret", "2580"}})["ok"]["expiresAt"], ends);
  }
  d.call("driver.clock.advance", {{"ms", 59999}});
  EXPECT_EQ(d.call("wallet_state")["ok"]["session"], true);
  d.call("driver.clock.advance", {{"ms", 1}});
  EXPECT_EQ(d.call("wallet_state")["ok"]["session"], false) << "the second open replaced the first";
}

TEST_F(Wallet, TenWrongSecretsWipeTheLogin) {
  auto& d = start_linked(&token_);
  d.call("wallet_enable");
  for (int i = 1; i < 10; ++i) {
    EXPECT_TRUE(d.call("wallet_open", {{"secret", "0000"}})["err"].get<std::string>().starts_with("E_WRONG ")) << i;
    d.call("driver.clock.jump", {{"ms", 1800000}});  // past the wait
  }
  EXPECT_EQ(d.call("wallet_open", {{"secret", "0000"}})["err"], "E_WIPED");
  EXPECT_EQ(d.wait_events("linked", 1).at(0)["why"],
            "10 wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again (/desktop in @korvallebot).");
  EXPECT_EQ(d.events().back()["payload"]["why"], "wiped");
  EXPECT_TRUE(service_->wait_for_request("POST", "/api/desktop/logout", std::chrono::seconds(5)))
      << "the old token is logged out";
  EXPECT_TRUE(requests_to("POST", "/api/desktop/wallet/challenge").empty());
}

TEST_F(Wallet, NeedsALogin) {
  auto& d = start();
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  for (const char* command : {"wallet_state", "wallet_enable"}) {
    EXPECT_EQ(d.call(command)["err"], "not connected — press Connect first") << command;
  }
  EXPECT_EQ(d.call("wallet_open", {{"secret", "2580"}})["err"], "not connected — press Connect first");
  EXPECT_EQ(call(d, "overview")["err"], "not connected — press Connect first");
  EXPECT_EQ(d.call("wallet_call", {{"body", json::object()}})["err"],
            "command wallet_call missing required key action");
}

}  // namespace
}  // namespace zuzu
