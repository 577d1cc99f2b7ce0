/*
 * Gathers the bundled icon images into one icon, skipping any that fails to load; if none loads,
 * the icon is null.
 */
#include "app/window_icon.h"

namespace parlune::app {

QIcon load_window_icon() {
  QIcon icon;
  for (const char* file : {":/parlune/icons/32x32.png", ":/parlune/icons/128x128.png", ":/parlune/icons/128x128@2x.png"}) {
    const QPixmap image(QString::fromLatin1(file));
    if (!image.isNull()) icon.addPixmap(image);
  }
  return icon;
}

}  // namespace parlune::app
