#include "shell/main_window.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace parlune::shell {

MainWindow::MainWindow(const WindowSettings& settings, QWebEnginePage* page)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), view_(new QWebEngineView(this)) {
  setObjectName("main");
  setWindowTitle(settings.title);
  resize(settings.width, settings.height);
  setMinimumSize(settings.min_width, settings.min_height);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, settings.background);
  setPalette(pal);
  setAutoFillBackground(true);

  page->setParent(view_);
  page->setBackgroundColor(settings.background);
  view_->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

void MainWindow::toggle_maximize() {
  if (isMaximized()) showNormal();
  else showMaximized();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized(event->size() * devicePixelRatio());
}

}  // namespace parlune::shell
