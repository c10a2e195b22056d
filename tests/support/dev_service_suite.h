#pragma once
// A test suite sharing one substitute service, started once and reset before every test, with
// no stream of an earlier test still counted as open.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devservice/dev_service.h"

namespace zuzu::testing {

class DevServiceSuite : public ::testing::Test {
 protected:
  // ZUZU_TEST_ORIGIN_HOST names the service's host in its origin: "localhost" when the app under
  // test is the Windows build, whose TLS library checks DNS names only.
  static void SetUpTestSuite() {
    dev::Options options;
    if (const char* host = std::getenv("ZUZU_TEST_ORIGIN_HOST"); host && *host) {
      options.origin_host = host;
    }
    service_ = new dev::DevService(options);
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    service_->reset();
    service_->close_streams();
  }

  static inline dev::DevService* service_ = nullptr;
};

}  // namespace zuzu::testing
