// A command's arguments as they arrive from the page: bounded parsing, then every kind of
// argument check and accessor; afterwards no text of a secret member survives the wipe.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/args.h"
#include "core/base/page_message.h"
#include "fuzz_check.h"

namespace {

// Crossed with kKeys in the target's loops: 7 kinds by 6 keys put one input through 42 single-key
// checks.
constexpr zuzu::ArgKind kKinds[] = {
    zuzu::ArgKind::boolean, zuzu::ArgKind::text,   zuzu::ArgKind::text_or_null,
    zuzu::ArgKind::number,  zuzu::ArgKind::list,   zuzu::ArgKind::object,
    zuzu::ArgKind::any_or_null,
};
// The first three are the members whose texts must be gone after the wipe; the target repeats
// those names in its last loop, so keep both lists in step.
constexpr std::string_view kKeys[] = {"secret", "oldSecret", "newSecret", "id", "amount", "a"};

// Walks the value depth first. Iterating an object yields its member values, so member names are
// not looked at; numbers, booleans, null and empty strings or containers count as zero.
bool all_texts_zero(const zuzu::json& value) {
  if (value.is_string()) {
    for (char c : value.get_ref<const std::string&>()) {
      if (c != '\0') return false;
    }
    return true;
  }
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (!all_texts_zero(item)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = zuzu::parse_page_message(text);
  if (!message) {
    FUZZ_CHECK(!message.error().empty());
    return 0;
  }
  const zuzu::json& args = *message;
  (void)zuzu::invalid_type(args, "a map");
  for (const auto key : kKeys) {
    for (const auto kind : kKinds) {
      const auto checked = zuzu::check_args("fuzz", {{key, kind}}, args);
      if (!checked) {
        FUZZ_CHECK(checked.error().starts_with("invalid args `") ||
                   checked.error().starts_with("command fuzz missing required key "));
        continue;
      }
      // Only this key and kind passed the check, yet each accessor runs, so number() also meets a
      // key checked as text. dump() throws on invalid UTF-8, which would end the run.
      const zuzu::Args read(&args);
      (void)read.boolean(key);
      (void)read.text(key);
      (void)read.text_or_null(key);
      (void)read.number(key);
      (void)read.secret(key);
      (void)read.secret_or_null(key);
      (void)read.value(key).dump();
    }
  }
  zuzu::json wiped = args;
  zuzu::wipe_secret_args(wiped);
  if (!wiped.is_object()) {
    // Without member names there is nothing to tell a secret by, so texts at any depth must be
    // zeroed.
    FUZZ_CHECK(all_texts_zero(wiped));
  } else {
    for (const auto key : {"secret", "oldSecret", "newSecret"}) {
      if (const auto it = wiped.find(key); it != wiped.end()) FUZZ_CHECK(all_texts_zero(*it));
    }
  }
  return 0;
}
