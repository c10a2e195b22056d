#!/usr/bin/env bash
# The page's two ways out, tried from inside the real program: the message channel refuses a
# message nested too deep or too large before anything walks it (and the program lives on), and
# the page has no network: a preconnect or DNS prefetch to a name it chooses reaches no listener
# and sends no name to any resolver. The program runs under strace, which records every connect
# and send of it and its web processes: that is the resolver watch.
#
#   boundary_test.sh ZUZU_TEST_APP OUT_DIR
set -euo pipefail
app=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=harness.sh
source "$root/tests/platform/harness.sh"

# A loopback listener that logs every connection it accepts (a preconnect sends no request).
python3 -u - >"$out/listener.log" 2>&1 <<'PY' &
import socket
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0))
s.listen(16)
print("port", s.getsockname()[1])
while True:
    c, a = s.accept()
    print("accepted", a)
    c.close()
PY
pids+=($!)
wait_for "$out/listener.log" "^port " 5
port=$(sed -n 's/^port //p' "$out/listener.log")

cat >"$out/page.js" <<JS
(async () => {
  const report = (o) => webkit.messageHandlers.zuzuTest.postMessage(JSON.stringify(o));
  // Straight to the handler, as any script in the page could: JSON.stringify could not even
  // build a value this deep.
  const raw = (text) => webkit.messageHandlers.zuzu.postMessage(text).then(
    (a) => JSON.parse(a), (e) => ({ rejected: String(e) }));
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  report({ deep: await raw('{"cmd":"set_lock_policy","args":{"secret":"2580","policy":' + deep + '}}') });
  report({ deepFocus: await raw('{"cmd":"chat","args":{"messages":[],"focus":{"token":"x","more":' + deep + '}}}') });
  report({ huge: await raw('{"cmd":"set_pause","args":{"on":true,"pad":"' + 'x'.repeat(33 * 1024 * 1024) + '"}}') });
  report({ alive: (await __zuzu.invoke('status')).paused });

  for (const href of ['http://zuzu-leak-a.test:$port/', 'https://zuzu-leak-b.test/', 'http://127.0.0.1:$port/']) {
    const link = document.createElement('link');
    link.rel = 'preconnect';
    link.href = href;
    document.head.appendChild(link);
  }
  const dns = document.createElement('link');
  dns.rel = 'dns-prefetch';
  dns.href = '//zuzu-leak-c.test';
  document.head.appendChild(dns);
  setTimeout(() => report({ networkTried: true }), 4000);
})();
JS

strace -f -qq -s 256 -e trace=connect,sendto,sendmsg,sendmmsg -o "$out/strace.log" \
  "$app" --script "$out/page.js" --config-dir "$out/config" >"$out/app.log" 2>"$out/app.err" &
app_pid=$!
pids+=($app_pid)

check "a message nested 100,000 deep is refused" wait_for "$out/app.log" '"deep":{"err":"message nested too deeply"}' 60
check "... also inside chat's focus" wait_for "$out/app.log" '"deepFocus":{"err":"message nested too deeply"}' 10
check "a 33 MiB message is refused" wait_for "$out/app.log" '"huge":{"err":"message too large"}' 20
check "the program lives on and the huge call never ran" wait_for "$out/app.log" '"alive":false' 10
check "the page tried its preconnects" wait_for "$out/app.log" '"networkTried":true' 20
sleep 1
check "no connection reached the loopback listener" bash -c "! grep -q accepted '$out/listener.log'"
check "the watch saw the program's own connections" grep -q 'connect(' "$out/strace.log"
# A resolver query goes to port 53 (or to nscd or systemd-resolved on their sockets) and
# carries the name as DNS labels: "zuzu-leak-a", byte 4, "test". (The names also travel between
# WebKit's own processes as URLs; those are not queries.)
no_resolver_query() {
  ! grep -E 'htons\(53\)|zuzu-leak-.\\4test|nscd|io\.systemd\.Resolve' "$out/strace.log"
}
check "no name was sent to a resolver" no_resolver_query
check "nothing connected to the listener's port" bash -c "! grep -q 'htons($port)' '$out/strace.log'"

# The program is strace's child: end it, and strace ends with it.
pkill -TERM -P "$app_pid" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill "$app_pid" 2>/dev/null || true
echo "boundary_test: $failures failure(s); logs in $out"
[[ $failures -eq 0 ]]
