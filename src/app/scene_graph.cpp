#include "app/scene_graph.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace parlune::app {
namespace {

QtMessageHandler next_handler = nullptr;

// Without GL the engine still probes for a GL context once and warns that there is none: that is
// the configuration asked for, not a fault worth a line on every start.
void drop_no_gl_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform"))) return;
  if (next_handler) next_handler(type, context, message);
}

}  // namespace

void choose_scene_graph() {
  if (qEnvironmentVariable(kGpuVariable) == QLatin1String("1")) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // Nothing draws with GL any more, so X11's GL integration (which loads the GL driver and its
  // compiler) stays out too, unless the user picked one.
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    next_handler = qInstallMessageHandler(drop_no_gl_warning);
  }
}

}  // namespace parlune::app
