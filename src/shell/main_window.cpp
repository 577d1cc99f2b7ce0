#include "shell/main_window.h"

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "shell/app_page.h"
#include "shell/no_page_zoom.h"

namespace parlune::shell {

MainWindow::MainWindow(const config::WindowConfig& settings, AppPage* page)
    : QWidget(nullptr, settings.decorations ? Qt::Window : Qt::Window | Qt::FramelessWindowHint),
      page_(page) {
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

  page->setParent(this);
  page->setBackgroundColor(background);
  new NoPageZoom(*this);
  qApp->installEventFilter(this);
  connect(page, &AppPage::full_screen_requested, this, &MainWindow::set_page_full_screen);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void MainWindow::toggle_maximize() {
  if (isMaximized()) showNormal();
  else showMaximized();
}

void MainWindow::set_page_full_screen(bool on) {
  page_full_screen_ = on;
  if (on == isFullScreen()) return;
  if (on) {
    maximized_before_full_screen_ = isMaximized();
    showFullScreen();
  } else if (maximized_before_full_screen_) {
    showMaximized();
  } else {
    showNormal();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The engine leaves it to the window to end an element's full screen on Escape.
  if (!page_full_screen_ || event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || (widget != this && !isAncestorOf(widget))) return false;
  page_->triggerAction(QWebEnginePage::ExitFullScreen);
  return true;
}

// The page runs without a view until the window first shows: a view that was never on screen
// keeps the engine's compositor ticking while the page never paints.
void MainWindow::showEvent(QShowEvent* event) {
  if (!view_) {
    view_ = new QWebEngineView(this);
    // From here on the view owns the page and ends it before its own end, as a view's page.
    page_->setParent(view_);
    view_->setPage(page_);
    layout()->addWidget(view_);
  }
  QWidget::showEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized(event->size() * devicePixelRatio());
}

}  // namespace parlune::shell
