// Zuzu for Linux: the core in the GTK shell. Takes no options and reads no configuration; the
// service origin (and, for demo and test builds only, an extra CA) is compiled in.
#include "core/security/process_guard.h"
#include "platform/gtk/shell.h"

#ifndef ZUZU_ORIGIN
#define ZUZU_ORIGIN "https://korvalle.trade"
#endif
#ifndef ZUZU_EXTRA_CA
#define ZUZU_EXTRA_CA ""
#endif

int main() {
  zuzu::guard_process();
  zuzu::gtk::ShellOptions options;
  options.http.origin = ZUZU_ORIGIN;
  options.http.extra_ca = ZUZU_EXTRA_CA;
#ifndef NDEBUG
  options.inspector = true;
#endif
  return zuzu::gtk::run_shell(options);
}
