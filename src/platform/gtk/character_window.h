#pragma once
// Her own window: small, transparent, undecorated, always on top, without a taskbar entry,
// showing the frames the core draws with Cairo. No web engine is involved in a frame.
#include <gtk/gtk.h>

#include "core/base/platform.h"

namespace zuzu::gtk {

class CharacterWindow final : public CharacterSurface {
 public:
  // Creates the window hidden. UI thread.
  CharacterWindow();
  ~CharacterWindow() override;
  CharacterWindow(const CharacterWindow&) = delete;
  CharacterWindow& operator=(const CharacterWindow&) = delete;

  [[nodiscard]] GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

  void present(const Image& picture, int left, int top) override;
  void shift(int left, int top) override;
  void place(const Rect& logical) override;
  void show() override;
  void hide() override;
  [[nodiscard]] int scale() const override;

 private:
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);

  GtkWidget* window_ = nullptr;
  cairo_surface_t* picture_ = nullptr;
  int left_ = 0, top_ = 0;  // device pixels
};

}  // namespace zuzu::gtk
