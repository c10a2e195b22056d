#pragma once
// A lock state over an in-memory store, with a cheap key derivation so each secret attempt
// takes microseconds rather than the shipped 64 MiB × 3 passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/security/lock_state.h"
#include "core/vault/vault.h"
#include "memory_store.h"

namespace zuzu::sectest {

inline constexpr std::uint64_t kStart = 1'700'000'000'000;
inline constexpr const char* kPin = "2580";
inline const std::string kToken = "kvd" + std::string(43, 'x');  // 46 bytes, well formed

class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override { state.new_vault_kdf = Kdf{8, 1, 1}; }

  void create(std::string_view secret = kPin) {
    const auto made = vault::create_vault(state, store, secret, false, false, kStart);
    ASSERT_TRUE(made.has_value()) << made.error();
  }

  // The record as stored, for checks on the exact text.
  [[nodiscard]] nlohmann::ordered_json stored() const {
    return nlohmann::ordered_json::parse(store.entries.at("vault"));
  }

  // Rewrites the stored record (as someone editing the credential store would).
  void edit_stored(const std::function<void(nlohmann::ordered_json&)>& change) {
    auto record = stored();
    change(record);
    store.entries["vault"] = record.dump();
  }

  // A process restart: a new lock state loaded from the store.
  void restart(std::uint64_t now = kStart) {
    LockState fresh;
    fresh.new_vault_kdf = state.new_vault_kdf;
    state = fresh;
    vault::load_at_startup(state, store, now);
  }

  [[nodiscard]] std::string attempt(std::string_view secret, std::uint64_t now) {
    const auto key = vault::verify_secret(state, store, secret, now);
    return key ? "ok" : lock_error_string(key.error());
  }

  [[nodiscard]] SecretBuffer data_key(std::string_view secret = kPin, std::uint64_t now = kStart) {
    auto key = vault::verify_secret(state, store, secret, now);
    EXPECT_TRUE(key.has_value()) << (key ? "" : lock_error_string(key.error()));
    return key ? std::move(*key) : SecretBuffer();
  }

  MemoryStore store;
  LockState state;
};

}  // namespace zuzu::sectest
