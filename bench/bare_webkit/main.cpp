// The yardsticks for the shell's footprint. Without arguments: a bare WebKitGTK window showing a
// static page, with WebKitGTK's defaults, shown once the page has loaded. With --animated: the
// least a WebKitGTK page can spend showing the character's idle frames, so the shell's idle CPU
// can be read against it: a transparent window rendered in software, as the shell's is, and an
// 80 × 120 canvas that changes exactly when the idle character's picture does (the blink, the
// bob and the walking legs on the 180 ms tick). It draws stand-in squares, not the sprite, and
// does not move its window for the walk.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* kStatic = "<!doctype html><html><body><p>Hello</p></body></html>";

constexpr const char* kAnimated = R"(<!doctype html><html><body style="margin:0;background:transparent">
<canvas id="c" width="80" height="120" style="position:absolute;left:2px;top:4px"></canvas>
<script>
const c = document.getElementById('c'), g = c.getContext('2d');
let t = 0, last = '', lastDy = -1;
function draw(frame) {
  g.clearRect(0, 0, 80, 120);
  g.fillStyle = '#dbe64e';
  for (let y = 0; y < 24; y++) for (let x = 0; x < 16; x++)
    if ((x + y + frame.length) % 3) g.fillRect(x * 5, y * 5, 5, 5);
}
setInterval(() => {
  const p = t % 110, walking = p < 16;
  const frame = walking ? (t % 2 ? 'walkA' : 'walkB') : (t % 37 < 2 ? 'blink' : 'stand');
  const dy = walking ? 0 : (t % 12 < 6 ? 0 : 1);
  t++;
  if (frame !== last) { last = frame; draw(frame); }
  if (dy !== lastDy) { lastDy = dy; c.style.transform = dy ? 'translateY(1px)' : ''; }
}, 180);
</script></body></html>)";

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show_all(GTK_WIDGET(window));
  (void)view;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool animated = argc > 1 && std::strcmp(argv[1], "--animated") == 0;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), animated ? "bare-animated" : "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), animated ? 84 : 100, animated ? 128 : 140);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  if (animated) {
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
      gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), animated ? kAnimated : kStatic, "about:blank");
  gtk_main();
  return 0;
}
