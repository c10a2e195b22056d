#pragma once
// Her picture inside the page's window: a native widget laid over the web view at her box, so
// that a frame of hers is a few hundred pixels copied by Cairo and never a repaint of the page.
// It takes the pointer on her (the window's input shape keeps it to her outline) and tells her
// stage what the pointer did. The page's stand-in under
// it keeps her keyboard focus and her accessible name.
#include <gtk/gtk.h>

#include "core/base/platform.h"
#include "core/desktop/character_stage.h"
#include "platform/gtk/main_window.h"

namespace zuzu::gtk {

class CharacterLayer final : public CharacterSurface {
 public:
  // Lays itself over the web view of `window`. UI thread.
  explicit CharacterLayer(MainWindow& window);
  ~CharacterLayer() override;
  CharacterLayer(const CharacterLayer&) = delete;
  CharacterLayer& operator=(const CharacterLayer&) = delete;

  // Starts her tick and her pointer handling with `stage`, which outlives the layer's use.
  void start(CharacterStage& stage);

  // CharacterSurface (UI thread)
  void present(const Image& picture, int left, int top) override;
  void shift(int left, int top) override;
  void place(const Rect& logical) override;
  void show() override;
  void hide() override;
  [[nodiscard]] int scale() const override;
  void pace(int steps) override;

 private:
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean on_crossing(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean on_tick(gpointer self);
  static gboolean on_due(gpointer self);
  void wait_for_due();
  void set_cursor(const char* name);

  MainWindow& window_;
  GtkWidget* area_ = nullptr;
  CharacterStage* stage_ = nullptr;
  cairo_surface_t* picture_ = nullptr;
  int left_ = 0, top_ = 0;  // device pixels
  guint tick_ = 0;
  int steps_ = 1;  // animation steps between two ticks
  guint due_ = 0;
};

}  // namespace zuzu::gtk
