#pragma once
// The core's JSON type keeps members in the order they were written: answers such as the status
// object and the lock state have a fixed member order, and service answers are passed through
// to the page as they came.
#include <nlohmann/json.hpp>

namespace zuzu {
using json = nlohmann::ordered_json;
}  // namespace zuzu
