// The real program timing a trivial command from its page: page → bridge → core dispatch →
// answer → page, as every click and every layout pass pays it. Prints one "round-trip ..." line
// and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glib.h>

#include "platform/gtk/shell.h"
#include "timing_script.h"

int main() {
  zuzu::gtk::ShellOptions options;
  options.http.origin = "https://127.0.0.1:9";  // no service: the page starts unlinked
  char folder[] = "/tmp/zuzu-bench-XXXXXX";
  if (!g_mkdtemp(folder)) return 1;
  options.config_dir = folder;
  options.test_script = zuzu::bench::timing_script(
      "window.__zuzu.invoke('lock_state')",
      "window.webkit.messageHandlers.zuzuTest.postMessage(text)");
  options.test_report = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::_Exit(0);
  };
  return zuzu::gtk::run_shell(options);
}
