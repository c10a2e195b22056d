// What one right-secret unlock costs at the real key-derivation parameters, beside libsodium's
// own Argon2id at the same cost (its pwhash takes a 16-byte salt, ours a 32-byte one).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <map>

#include "core/vault/vault.h"

namespace {

class MemoryStore final : public zuzu::CredentialStore {
 public:
  zuzu::StoreRead read(std::string_view entry) override {
    auto it = entries_.find(std::string(entry));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  std::expected<void, std::string> write(std::string_view entry, std::string_view text) override {
    entries_[std::string(entry)] = std::string(text);
    return {};
  }
  void remove(std::string_view entry) override { entries_.erase(std::string(entry)); }

 private:
  std::map<std::string, std::string> entries_;
};

void BM_UnlockAtRealCost(benchmark::State& state) {
  MemoryStore store;
  zuzu::LockState lock;  // default new-vault cost: m = 65536 KiB, t = 3, p = 1
  if (!zuzu::vault::create_vault(lock, store, "2580", false, false, 1000)) {
    state.SkipWithError("create_vault failed");
    return;
  }
  for (auto _ : state) {
    zuzu::vault::lock(lock);
    auto key = zuzu::vault::verify_secret(lock, store, "2580", 2000);
    if (!key || !zuzu::vault::open_with_data_key(lock, store, *key, 2000)) {
      state.SkipWithError("unlock failed");
      return;
    }
  }
}
BENCHMARK(BM_UnlockAtRealCost)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SodiumArgon2idSameCost(benchmark::State& state) {
  if (sodium_init() < 0) return;
  unsigned char out[32];
  unsigned char salt[crypto_pwhash_SALTBYTES] = {};
  for (auto _ : state) {
    if (crypto_pwhash(out, sizeof out, "2580", 4, salt, 3, 65536ull * 1024,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
      state.SkipWithError("crypto_pwhash failed");
      return;
    }
  }
}
BENCHMARK(BM_SodiumArgon2idSameCost)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
