#!/usr/bin/env bash
# The real program under a private desktop: starts, loads its page from its own scheme, shows
# itself on `ready`, answers commands, keeps the page off the network, passes clicks outside its
# hit shapes to the window below, exports the exact tray menu, and draws a non-blank banana.
#
#   shell_test.sh ZUZU_TEST_APP OUT_DIR     (ZUZU_SNI_WATCHER names the tray watcher binary)
set -euo pipefail
app=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=harness.sh
source "$root/tests/platform/harness.sh"

# A loopback server the page must never reach.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out" >"$out/http.log" 2>&1 &
pids+=($!)
wait_for "$out/http.log" "Serving" 5 || true

# The tray watcher, so the indicator exports its menu over D-Bus instead of an XEmbed icon.
"${ZUZU_SNI_WATCHER:?}" >"$out/watcher.log" 2>&1 &
pids+=($!)
wait_for "$out/watcher.log" "watcher ready" 5

# The window below ours: xev prints every button press that reaches it.
xev -geometry 1920x1080+0+0 -name catcher -event button >"$out/catcher.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool search --onlyvisible --name '^catcher$' >/dev/null 2>&1 && break; sleep 0.1; done

cat >"$out/page.js" <<JS
(async () => {
  const report = (o) => webkit.messageHandlers.zuzuTest.postMessage(JSON.stringify(o));
  report({ href: location.href, bridge: typeof window.__zuzu === 'object' });
  report({ styled: getComputedStyle(document.getElementById('bubble')).position });
  try { report({ version: (await __zuzu.invoke('status')).version }); } catch (e) { report({ statusErr: String(e) }); }
  try { await __zuzu.invoke('place', { x: 0, y: 0, w: 19, h: 100 }); } catch (e) { report({ placeErr: e }); }
  try { await fetch('http://127.0.0.1:$port/leak'); report({ fetch: 'reached' }); } catch (e) { report({ fetch: 'blocked' }); }
  __zuzu.listen('paused', (p) => report({ paused: p }));
  // she is drawn and clicked natively over the page: her clicks come to the page as events
  __zuzu.listen('character', (p) => report({ herClick: p }));
  // Once the page's own first layout is done, shrink its hit shapes to one square on the
  // character, where the window draws (without a compositor the window is shaped to its
  // drawing, so only drawn pixels can take a click). (The
  // window stays where the page put it: moving it would make the page lay itself out again.)
  setTimeout(async () => {
    const c = document.getElementById('zuzu').getBoundingClientRect();
    const square = [Math.round(c.x + c.width / 2 - 10), Math.round(c.y + c.height / 2 - 10), 20, 20];
    await __zuzu.invoke('set_hit', { rects: [square] });
    report({ square });
    report({ shaped: await __zuzu.invoke('win_pos') });
  }, 2500);
})();
JS
"$app" --script "$out/page.js" --config-dir "$out/config" >"$out/app.log" 2>"$out/app.err" &
app_pid=$!
pids+=($app_pid)

check "page served from zuzu://app/ with the bridge" wait_for "$out/app.log" '"href":"zuzu://app/index.html","bridge":true' 10
check "the page's stylesheet applies" wait_for "$out/app.log" '"styled":"absolute"' 5
check "invoke round trip" wait_for "$out/app.log" '"version":"0.3.1"' 5
check "a rejected command rejects with its text" wait_for "$out/app.log" '"placeErr":"bad rect"' 5
check "ready shows the window" bash -c "for _ in \$(seq 60); do xdotool search --onlyvisible --name '^Zuzu\$' >/dev/null && exit 0; sleep 0.1; done; exit 1"
check "the page's fetch to loopback is blocked" wait_for "$out/app.log" '"fetch":"blocked"' 5
check "... and never reaches the server" bash -c "! grep -q /leak '$out/http.log'"
check "the page shaped the window" wait_for "$out/app.log" '"shaped":{"x":' 8
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Zuzu$' | head -1)")"
echo "window at $X,$Y size ${WIDTH}x$HEIGHT"

# Click-through: outside the 20 × 20 square the click reaches the catcher, inside it the page.
xdotool mousemove $((X + WIDTH - 3)) $((Y + HEIGHT - 3)) click 1
check "a click outside the hit shapes reaches the window below" wait_for "$out/catcher.log" "ButtonPress" 3
before=$(grep -c ButtonPress "$out/catcher.log" || true)
read -r sx sy < <(sed -n 's/.*"square":\[\([0-9]*\),\([0-9]*\),.*/\1 \2/p' "$out/app.log" | head -1)
xdotool mousemove $((X + sx + 5)) $((Y + sy + 5)) click 1
check "a click inside the hit shapes reaches her" wait_for "$out/app.log" '"herClick":{"do":"click"}' 8
check "... and not the window below" bash -c "[[ \$(grep -c ButtonPress '$out/catcher.log') == $before ]]"

# The tray over D-Bus: item, title, icon, exact menu texts; pause relabels and reaches the page.
check "the tray item registered" wait_for "$out/watcher.log" "^item " 5
read -r _ item_bus item_path < <(grep '^item ' "$out/watcher.log" | head -1)
props=$(gdbus call --session --dest "$item_bus" --object-path "$item_path" \
  --method org.freedesktop.DBus.Properties.GetAll org.kde.StatusNotifierItem 2>&1 || true)
echo "$props" >"$out/tray-props.txt"
check "tray id and title" bash -c "grep -q \"'Id': <'zuzu'>\" <<<\"\$0\" && grep -q \"'Title': <'Zuzu'>\" <<<\"\$0\"" "$props"
menu_path=$(sed -n "s/.*'Menu': <objectpath '\([^']*\)'>.*/\1/p" <<<"$props")
layout() { gdbus call --session --dest "$item_bus" --object-path "$menu_path" \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []'; }
layout >"$out/tray-menu.txt"
labels() { layout | grep -o "'label': <'[^']*'>" | sed "s/'label': <'\(.*\)'>/\1/" | paste -sd'|'; }
check "tray menu texts" bash -c "[[ \"\$0\" == 'Hide Zuzu|Pause|Lock Zuzu|Quit Zuzu' ]]" "$(labels)"
check "tray accelerator labels" bash -c "grep -q \"'shortcut': <\[\['Control', 'l'\]\]>\" '$out/tray-menu.txt' && grep -q \"'shortcut': <\[\['Control', 'q'\]\]>\" '$out/tray-menu.txt'"
check "exactly one separator" bash -c "[[ \$(grep -o \"'type': <'separator'>\" '$out/tray-menu.txt' | wc -l) == 1 ]]"
pause_id=$(grep -o "([0-9]*, {[^}]*'label': <'Pause'>" "$out/tray-menu.txt" | sed 's/(\([0-9]*\),.*/\1/')
gdbus call --session --dest "$item_bus" --object-path "$menu_path" \
  --method com.canonical.dbusmenu.Event -- "$pause_id" clicked '<"">' 0 >/dev/null
check "tray pause reaches the page" wait_for "$out/app.log" '"paused":true' 3
sleep 0.3
check "tray pause relabels Resume" bash -c "[[ \"\$0\" == 'Hide Zuzu|Resume|Lock Zuzu|Quit Zuzu' ]]" "$(labels)"

# A screenshot of the screen with the window on it holds more than one colour.
import -window root "$out/screen.png"
colours=$(convert "$out/screen.png" -format '%k' info:)
check "the screenshot is not blank ($colours colours)" test "$colours" -gt 2

# Quit from the tray ends the program with 0.
quit_id=$(grep -o "([0-9]*, {[^}]*'label': <'Quit Zuzu'>" "$out/tray-menu.txt" | sed 's/(\([0-9]*\),.*/\1/')
gdbus call --session --dest "$item_bus" --object-path "$menu_path" \
  --method com.canonical.dbusmenu.Event -- "$quit_id" clicked '<"">' 0 >/dev/null 2>&1 || true  # may end before it answers
code=0
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" || code=$?
check "quit from the tray exits with 0" test "$code" -eq 0

# Without its page's module beside it, the program says so and ends with an error.
mkdir -p "$out/lone"
cp "$app" "$out/lone/"
code=0
timeout 20 "$out/lone/$(basename "$app")" --config-dir "$out/config" >"$out/lone.log" 2>"$out/lone.err" || code=$?
check "a missing page module is said and ends the program with 1" bash -c \
  "[[ $code == 1 ]] && grep -q 'cannot load the page: zuzu-page.so is missing' '$out/lone.err'"

echo "shell_test: $failures failure(s); logs and screenshot in $out"
[[ $failures -eq 0 ]]
