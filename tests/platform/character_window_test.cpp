// Her own window shows the core's frame pixel for pixel: Cairo wants premultiplied ARGB in native
// byte order, and a swapped channel or a smoothed edge would show here.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "core/character/frame.h"
#include "platform/gtk/character_window.h"

namespace zuzu::gtk {
namespace {

void settle() {
  for (int i = 0; i < 50; ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    g_usleep(10'000);
  }
}

TEST(CharacterWindow, ShowsTheFrameItIsGiven) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs scripts/with-desktop";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  using namespace character;
  const auto frame = render({Face::neutral, Legs::stand, Arms::down, true, true}, {{"hat", "cap"}});
  ASSERT_TRUE(frame);
  CharacterWindow window;
  window.place({40, 40, 84, 128});
  window.present(*frame, 2, 4);
  window.show();
  settle();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
  ASSERT_EQ(window.scale(), 1);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, 84, 128);
  ASSERT_NE(shot, nullptr);
  const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int wrong = 0;
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = 0; x < kCanvasWidth; ++x) {
      const std::uint8_t* want = &frame->rgba[(static_cast<std::size_t>(y) * kCanvasWidth + x) * 4];
      if (want[3] != 0xFF) continue;  // what shows through a clear pixel is the desktop's
      const guchar* got = pixels + (y + 4) * stride + (x + 2) * channels;
      if ((got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got[0]) << " " << int(got[1])
                      << " " << int(got[2]) << ", the frame has " << int(want[0]) << " "
                      << int(want[1]) << " " << int(want[2]);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  g_object_unref(shot);
}

}  // namespace
}  // namespace zuzu::gtk
