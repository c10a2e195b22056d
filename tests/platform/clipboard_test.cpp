// The clipboard reader against GTK's real CLIPBOARD selection under the private X server.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gtk/desktop_services.h"
#include "platform/gtk/ui_thread.h"

namespace zuzu::gtk {
namespace {

constexpr const char* kAddress = "0x52908400098527886E0F7030069857D2E4169EE7";

struct Offer {
  std::string text;
  std::string hint;  // the value of x-kde-passwordManagerHint; empty: not offered
};

void provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
  const auto* offer = static_cast<const Offer*>(user);
  if (info == 0) {
    gtk_selection_data_set_text(data, offer->text.c_str(), -1);
  } else {
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(offer->hint.data()),
                           static_cast<gint>(offer->hint.size()));
  }
}

void take(const Offer& offer) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkTargetEntry targets[] = {
      {const_cast<gchar*>("UTF8_STRING"), 0, 0},
      {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
      {const_cast<gchar*>("x-kde-passwordManagerHint"), 0, 1},
  };
  const guint count = offer.hint.empty() ? 2 : 3;
  ASSERT_TRUE(gtk_clipboard_set_with_data(clipboard, targets, count, provide, nullptr,
                                          const_cast<Offer*>(&offer)));
}

// What a password manager marks secret is never read; anything else is.
TEST(Clipboard, SkipsWhatAPasswordManagerMarksSecret) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs scripts/with-desktop";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  mark_ui_thread();
  GtkClipboardReader reader;
  const struct {
    Offer offer;
    bool read;
  } cases[] = {
      {{kAddress, ""}, true},
      {{kAddress, "secret"}, false},
      {{kAddress, "public"}, true},
  };
  for (const auto& c : cases) {
    take(c.offer);
    auto text = reader.read_text();
    ASSERT_EQ(text.has_value(), c.read) << c.offer.hint;
    if (c.read) {
      EXPECT_EQ(text->view(), kAddress) << c.offer.hint;
    }
  }
  gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace
}  // namespace zuzu::gtk
