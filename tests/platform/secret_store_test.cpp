// The Secret Service store against a real gnome-keyring on a private session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gtk/secret_store.h"

namespace zuzu::gtk {
namespace {

TEST(SecretStore, WritesReadsReplacesAndRemovesEntries) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs scripts/with-desktop";
  SecretStore store;
  store.remove("vault");
  EXPECT_EQ(store.read("vault"), StoreRead(std::nullopt)) << "no entry, and the store said so";
  ASSERT_TRUE(store.write("vault", R"({"v":1})").has_value());
  EXPECT_EQ(store.read("vault"), StoreRead(R"({"v":1})"));
  ASSERT_TRUE(store.write("vault", "second ✓").has_value());
  EXPECT_EQ(store.read("vault"), StoreRead("second ✓"));
  EXPECT_EQ(store.read("quick-key"), StoreRead(std::nullopt)) << "entries are told apart by name";
  store.remove("vault");
  EXPECT_EQ(store.read("vault"), StoreRead(std::nullopt));
  store.remove("vault");  // removing what is gone is fine
}

TEST(SecretStore, ReportsAMissingKeyring) {
  // In a fresh process (GIO keeps its first bus connection for the life of a process), with a
  // bus address that answers nothing: reads fail as unavailable (never as "no entry", which
  // would invite a new vault over the real one) and writes name the missing keyring.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zuzu-bus", 1);
        SecretStore store;
        auto written = store.write("vault", "x");
        const bool ok = !store.read("vault").has_value() && !written.has_value() &&
                        written.error() == "keychain unavailable";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zuzu::gtk
