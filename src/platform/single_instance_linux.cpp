// A lock file and a local socket in a private folder of the user's runtime or data folder.
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/app_id.h"
#include "platform/private_folder.h"
#include "platform/single_instance.h"

namespace parlune::platform {
namespace {

constexpr int kHandOverMs = 10'000;
constexpr int kRetryMs = 100;
constexpr int kPeerTimeoutMs = 10'000;
constexpr int kMaxPeers = 8;
constexpr char kTaken = '\x06';

void warn(const QString& text) { std::fprintf(stderr, "single instance: %s\n", qPrintable(text)); }

// Only our own user may hand us a launch, or take one from us.
bool peer_is_same_user(qintptr fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return cred.uid == geteuid();
}

// A folder only this user can enter, so that no one else can place a socket or lock in it.
std::optional<QString> private_subfolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    warn(folder + ": " + QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
  }
  struct stat st{};
  if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    warn(folder + " is not a private folder of this user");
    return std::nullopt;
  }
  return folder;
}

// A private folder of this user directly in the home folder, when that is this user's own and
// no one else may write in it: then no one else can have made the folder first.
std::optional<QString> home_subfolder(const QString& name) {
  const QString home = QDir::homePath();
  struct stat st{};
  if (home.isEmpty() || lstat(QFile::encodeName(home).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    warn(home + " is not a home folder only this user can write in");
    return std::nullopt;
  }
  return private_subfolder(home + '/' + name);
}

// Where the instances of this program meet: in the session's runtime folder when it names one
// that is this user's own; otherwise in a private folder of the program's data; when another
// user has made that one first, in a private folder in the home folder. Qt's stand-in for an
// unset XDG_RUNTIME_DIR lies below the shared temporary folder, where another user can make it
// first and so switch the guard off; a data folder someone else can write in would do the same.
std::optional<QString> meeting_folder(const std::string& app_id) {
  if (!is_plain_app_id(app_id)) {
    warn("the application identifier cannot name a folder");
    return std::nullopt;
  }
  const QString id = QString::fromStdString(app_id);
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
      if (auto folder = private_subfolder(runtime + '/' + id)) return folder;
    }
  }
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) {
    const QString folder = data + '/' + id + "/instance";
    const auto made = make_private_folder(std::filesystem::path(QFile::encodeName(folder).toStdString()));
    if (made.ok()) return folder;
    warn(QString::fromStdString(made.error().message));
  }
  return home_subfolder('.' + id + "-instance");
}

// One attempt: connect, send, and wait for the running instance to say it took the launch. Plain
// sockets, so that it works before the application object (and its event loop) exists.
bool hand_over(const QString& socket_path, const QByteArray& message, const QDeadlineTimer& deadline) {
  const QByteArray path = QFile::encodeName(socket_path);
  sockaddr_un address{};
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto done = [fd](bool result) {
    close(fd);
    return result;
  };
  const qint64 left = std::max<qint64>(deadline.remainingTime(), 1);
  const timeval limit{.tv_sec = static_cast<time_t>(left / 1000), .tv_usec = static_cast<suseconds_t>(left % 1000 * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return done(false);
  if (!peer_is_same_user(fd)) return done(false);
  for (qsizetype sent = 0; sent < message.size();) {
    const ssize_t n = send(fd, message.constData() + sent, static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return done(false);
    sent += n;
  }
  char reply = 0;
  return done(recv(fd, &reply, 1, 0) == 1 && reply == kTaken);
}

}  // namespace

struct SingleInstance::State {
  std::string app_id;
  OnSecondLaunch on_second_launch;
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<QLocalServer> server;
  std::optional<QString> socket_to_serve;  // claimed before the application object existed
  int peers = 0;

  void listen(const QString& socket_path) {
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socket_path);  // left by an instance that ended without cleaning up
    if (!server->listen(socket_path)) {
      warn(socket_path + ": " + server->errorString());
      return;
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, [this] { accept_peers(); });
  }

  void accept_peers() {
    while (QLocalSocket* peer = server->nextPendingConnection()) {
      if (peers >= kMaxPeers || !peer_is_same_user(peer->socketDescriptor())) {
        peer->abort();
        peer->deleteLater();
        continue;
      }
      serve(peer);
    }
  }

  void serve(QLocalSocket* peer) {
    ++peers;
    peer->setReadBufferSize(static_cast<qint64>(kMaxLaunchPayload) + 4);
    auto reader = std::make_shared<LaunchReader>();
    QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
    QObject::connect(peer, &QLocalSocket::disconnected, peer, [this, peer] {
      --peers;
      peer->deleteLater();
    });
    QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, reader] {
      const QByteArray bytes = peer->readAll();
      switch (reader->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        case LaunchReader::Status::incomplete:
          return;
        case LaunchReader::Status::invalid:
          return peer->abort();
        case LaunchReader::Status::complete:
          peer->write(&kTaken, 1);
          peer->disconnectFromServer();
          on_second_launch(reader->launch());
          return;
      }
    });
  }
};

SingleInstance::SingleInstance(std::string app_id, OnSecondLaunch on_second_launch)
    : state_(std::make_unique<State>()) {
  state_->app_id = std::move(app_id);
  state_->on_second_launch = std::move(on_second_launch);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(const Launch& own) {
  const auto folder = meeting_folder(state_->app_id);
  // Without a private folder there is no safe meeting place: run alone rather than not at all.
  if (!folder) return Claim::running_instance;
  const QString socket_path = *folder + "/instance.sock";
  state_->lock = std::make_unique<QLockFile>(*folder + "/instance.lock");
  // Stale only when its process has gone, however long the instance has been running.
  state_->lock->setStaleLockTime(0);
  const QByteArray message = QByteArray::fromStdString(handover_message(own));
  const QDeadlineTimer deadline(kHandOverMs);
  for (;;) {
    // Tried again each round: the running instance may be ending while we start.
    if (state_->lock->tryLock(0)) {
      state_->socket_to_serve = socket_path;
      if (QCoreApplication::instance() != nullptr) serve();
      return Claim::running_instance;
    }
    if (state_->lock->error() != QLockFile::LockFailedError) {
      warn("cannot use the lock file " + state_->lock->fileName());
      return Claim::running_instance;
    }
    if (hand_over(socket_path, message, deadline)) return Claim::handed_over;
    if (deadline.hasExpired()) {
      warn("the running instance did not take this launch");
      return Claim::handed_over;
    }
    QThread::msleep(kRetryMs);
  }
}

void SingleInstance::serve() {
  if (!state_->socket_to_serve) return;
  state_->listen(*state_->socket_to_serve);
  state_->socket_to_serve.reset();
}

void SingleInstance::release() {
  state_->socket_to_serve.reset();
  state_->server.reset();
  if (state_->lock) state_->lock->unlock();
}

}  // namespace parlune::platform
