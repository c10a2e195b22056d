#pragma once
// The page side of the round-trip measurement, the same for the real shell and the bare echo:
// `call` is an expression that answers a promise for one round trip, `report` one that posts a
// text to the program. After a warm-up it times five batches of calls, one after another, and
// reports the best batch's mean (the least disturbed by the rest of a shared machine) and the
// mean of all.
#include <string>

namespace zuzu::bench {

inline std::string timing_script(const std::string& call, const std::string& report) {
  return "(async () => {\n"
         "  const call = () => " + call + ";\n"
         "  const report = (text) => " + report + ";\n"
         "  try {\n"
         "    for (let i = 0; i < 300; i++) await call();\n"
         "    const batches = 5, n = 400, means = [];\n"
         "    for (let b = 0; b < batches; b++) {\n"
         "      const t0 = performance.now();\n"
         "      for (let i = 0; i < n; i++) await call();\n"
         "      means.push((performance.now() - t0) / n * 1000);\n"
         "    }\n"
         "    const all = means.reduce((a, b) => a + b, 0) / batches;\n"
         "    report(`round-trip best ${Math.min(...means).toFixed(1)} us mean ${all.toFixed(1)} us`);\n"
         "  } catch (e) {\n"
         "    report(`round-trip failed: ${e}`);\n"
         "  }\n"
         "})();\n";
}

}  // namespace zuzu::bench
