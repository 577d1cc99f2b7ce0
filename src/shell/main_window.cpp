#include "shell/main_window.h"

#include <QColor>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace parlune::shell {

MainWindow::MainWindow(const WindowSettings& settings, QWebEngineProfile* profile, const QUrl& start_url)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), view_(new QWebEngineView(this)) {
  setObjectName("main");
  setWindowTitle(settings.title);
  resize(settings.width, settings.height);
  setMinimumSize(settings.min_width, settings.min_height);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, settings.background);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* page = new QWebEnginePage(profile, view_);
  page->setBackgroundColor(settings.background);
  view_->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->load(start_url);
}

}  // namespace parlune::shell
