#include "shell/app_page.h"

#include <utility>

#include "shell/bridge/ipc_endpoint.h"

namespace parlune::shell {

AppPage::AppPage(QWebEngineProfile* profile, QString app_origin, QUrl home, QObject* parent)
    : QWebEnginePage(profile, parent), app_origin_(std::move(app_origin)), home_(std::move(home)) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::on_permission);
  // Some navigations (about:blank among them) never ask acceptNavigationRequest; whatever ends
  // up in the window that is not the app is replaced by the app again.
  connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    if (!url.isEmpty() && origin_of(url) != app_origin_) load(home_);
  });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  // The window shows the app and nothing else; links out go to the system's handler instead.
  return !is_main_frame || origin_of(url) == app_origin_;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

void AppPage::on_permission(const QUrl& origin, Feature feature) {
  const bool capture = feature == MediaAudioCapture || feature == MediaVideoCapture ||
                       feature == MediaAudioVideoCapture || feature == DesktopVideoCapture ||
                       feature == DesktopAudioVideoCapture;
  const bool granted = capture && origin_of(origin) == app_origin_;
  setFeaturePermission(origin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
}

}  // namespace parlune::shell
