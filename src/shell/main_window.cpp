#include "shell/main_window.h"

#include <QColor>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace parlune::shell {

MainWindow::MainWindow(const config::WindowConfig& settings, QWebEnginePage* page)
    : QWidget(nullptr, settings.decorations ? Qt::Window : Qt::Window | Qt::FramelessWindowHint),
      view_(new QWebEngineView(this)) {
  setObjectName(QString::fromStdString(settings.label));
  setWindowTitle(QString::fromStdString(settings.title));
  resize(settings.width, settings.height);
  setMinimumSize(settings.min_width, settings.min_height);
  const QColor background(settings.background.red, settings.background.green, settings.background.blue,
                          settings.background.alpha);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, background);
  setPalette(pal);
  setAutoFillBackground(true);

  page->setParent(view_);
  page->setBackgroundColor(background);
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
