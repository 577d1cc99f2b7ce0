#include "shell/app_page.h"

#include <QWebEngineFullScreenRequest>
#include <QWebEngineSettings>
#include <utility>

#include "shell/bridge/ipc_endpoint.h"

namespace parlune::shell {

AppPage::AppPage(QWebEngineProfile* profile, QString app_origin, QUrl home, QObject* parent)
    : QWebEnginePage(profile, parent), app_origin_(std::move(app_origin)), home_(std::move(home)) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::on_permission);
  // Settings hold for every frame of the page, whatever its origin: script access to the clipboard
  // stays off (the app writes through its own command), paste stays the user's own act.
  settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  // Without it the engine refuses every screen capture before asking for the permission, which
  // on_permission grants to the app's origin alone. The engine has no picker: it captures the first screen.
  settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
  connect(this, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
    if (origin_of(request.origin()) != app_origin_) return request.reject();
    request.accept();
    emit full_screen_requested(request.toggleOn());
  });
  // The engine keeps a zoom per site in the profile; the interface zooms itself.
  connect(this, &QWebEnginePage::loadFinished, this, [this] { setZoomFactor(1.0); });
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
