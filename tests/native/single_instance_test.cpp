/*
 * Tests the single-instance guard. The first process to claim becomes the running instance and
 * listens on a local socket in a private folder; later launches send it their arguments and
 * working folder instead of running. Each test builds a Session, which points the runtime and data
 * folders at fresh temporary folders and creates the Qt application whose event loop the instance
 * answers on. Peers run on a second thread while the main thread runs that loop, and each peer
 * queues a quit when it is done. The root-only tests plant folders owned by another user to check
 * that the guard then moves elsewhere or runs alone.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLockFile>
#include <QMetaObject>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/launch_message.h"
#include "platform/single_instance.h"
#include "temp_folder.h"

using parlune::platform::encode_launch;
using parlune::platform::Launch;
using parlune::platform::SingleInstance;

namespace {

constexpr const char* kAppId = "com.example.instance-test";

// Member order matters: argc and argv outlive app, which keeps them. app is destroyed before the
// folders are removed, because members are destroyed in reverse order.
struct Session {
  TempFolder runtime;
  TempFolder data;
  int argc = 1;
  char name[8] = "test";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  Session() {
    // Made owner-only first, since the instance refuses to listen in a folder others can enter.
    chmod(runtime.path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  std::filesystem::path folder() const { return runtime.path() / kAppId; }
  std::filesystem::path data_folder() const { return data.path() / kAppId / "instance"; }
};

// A peer on the socket: sends `bytes` in pieces of `piece` bytes, then reads until the instance
// closes; returns what came back.
std::string send_to_instance(const std::filesystem::path& socket_path, const std::string& bytes, std::size_t piece) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf cuts a path longer than sun_path instead of overrunning it; such a path would then
  // fail to connect.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "no connection";
  }
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string chunk = bytes.substr(at, piece);
    // MSG_NOSIGNAL turns a send to a socket the instance already closed into an error, instead of
    // a SIGPIPE that would kill the test; sending then stops.
    if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
  }
  std::string reply;
  char buffer[64];
  // Reads until the instance closes or the read fails, so an empty reply means it hung up without
  // answering.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return reply;
}

TEST(SingleInstance, TakesWellFormedLaunchesOnTheEventLoopAndDropsTheRest) {
  Session session;
  std::vector<Launch> taken;
  const auto loop_thread = std::this_thread::get_id();
  SingleInstance instance(kAppId, [&](Launch launch) {
    EXPECT_EQ(std::this_thread::get_id(), loop_thread);
    taken.push_back(std::move(launch));
  });
  ASSERT_EQ(instance.claim({{"first"}, "/"}), SingleInstance::Claim::running_instance);

  struct stat st{};
  // lstat, so a symbolic link in place of the folder would not pass the mode check.
  ASSERT_EQ(lstat(session.folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const Launch good{{"/opt/parlune", "parlune://join/AB"}, "/home/me"};
  std::vector<std::string> replies;
  std::thread peer([&] {
    const auto socket_path = session.folder() / "instance.sock";
    // Two malformed messages, each sent whole; the instance is expected to close on both without a
    // reply.
    replies.push_back(send_to_instance(socket_path, "\xff\xff\xff\xff", 4));
    replies.push_back(send_to_instance(socket_path, std::string("\0\0\0\x05" "abcde", 9), 9));
    // A well-formed launch in 7-byte pieces, so the instance must gather it across several reads.
    replies.push_back(send_to_instance(socket_path, *encode_launch(good), 7));
    // In one piece, so the extra bytes arrive with the message.
    replies.push_back(send_to_instance(socket_path, *encode_launch(good) + "trailing", 1024));
    // Queued, so quit runs on the loop thread and exec below returns.
    QMetaObject::invokeMethod(session.app.get(), &QCoreApplication::quit, Qt::QueuedConnection);
  });
  session.app->exec();
  peer.join();

  // Only the well-formed launch gets a one-byte answer. Trailing bytes make the instance drop the
  // whole message, so taken holds only one launch.
  EXPECT_EQ(replies, (std::vector<std::string>{"", "", "\x06", ""}));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].args, good.args);
  EXPECT_EQ(taken[0].working_folder, good.working_folder);
}

TEST(SingleInstance, ReleaseLetsTheNextProcessBecomeTheRunningInstance) {
  Session session;
  SingleInstance instance(kAppId, [](Launch) {});
  ASSERT_EQ(instance.claim({{"first"}, "/"}), SingleInstance::Claim::running_instance);
  EXPECT_TRUE(std::filesystem::exists(session.folder() / "instance.sock"));
  // A second lock on the same file; tryLock(0) gives up at once instead of waiting.
  QLockFile other(QString::fromStdString((session.folder() / "instance.lock").string()));
  EXPECT_FALSE(other.tryLock(0));
  instance.release();
  EXPECT_FALSE(std::filesystem::exists(session.folder() / "instance.sock"));
  EXPECT_TRUE(other.tryLock(0));
}

TEST(SingleInstance, NeverListensInAFolderOthersCanEnter) {
  Session session;
  // Pre-made with mode 0755, so others can enter it, which must keep the instance out of it.
  std::filesystem::create_directory(session.folder());
  chmod(session.folder().c_str(), 0755);
  SingleInstance instance(kAppId, [](Launch) {});
  EXPECT_EQ(instance.claim({{"first"}, "/"}), SingleInstance::Claim::running_instance);
  EXPECT_FALSE(std::filesystem::exists(session.folder() / "instance.sock"));
  EXPECT_FALSE(std::filesystem::exists(session.folder() / "instance.lock"));
  // It meets later launches in its own data folder instead.
  EXPECT_TRUE(std::filesystem::exists(session.data_folder() / "instance.lock"));
}

// Restores an environment variable when the test ends.
struct EnvRestore {
  std::string name;
  std::optional<std::string> value;
  // Reads the value when constructed; the destructor sets it back, or unsets it if it was unset
  // then.
  explicit EnvRestore(std::string n) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) value = v;
  }
  ~EnvRestore() { value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str()); }
};

// A second launch with a link hands it to the running instance instead of starting a second program.
void expect_second_launch_handed_over(Session& session) {
  std::vector<Launch> taken;
  SingleInstance first(kAppId, [&](Launch launch) { taken.push_back(std::move(launch)); });
  ASSERT_EQ(first.claim({{"first"}, "/"}), SingleInstance::Claim::running_instance);
  const Launch link{{"/opt/parlune", "parlune://join/ABCDEF-GHJKMNPQ"}, "/home/me"};
  std::optional<SingleInstance::Claim> second_claim;
  std::thread second([&] {
    // The second claim runs on its own thread so the main thread can run the loop that the first
    // instance answers on.
    SingleInstance instance(kAppId, [](Launch) {});
    second_claim = instance.claim(link);
    QMetaObject::invokeMethod(session.app.get(), &QCoreApplication::quit, Qt::QueuedConnection);
  });
  session.app->exec();
  second.join();
  // Both sides must agree: the second saw handed_over, and the first received the link's
  // arguments.
  EXPECT_EQ(second_claim, SingleInstance::Claim::handed_over);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].args, link.args);
}

void expect_private_folder_of_mine(const std::filesystem::path& folder) {
  struct stat st{};
  // lstat, so a link does not pass for the folder itself; the folder must be owner-only and owned
  // by the effective user.
  ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
  EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  EXPECT_EQ(st.st_uid, geteuid()) << folder;
}

// Planting a folder of another user needs root: another user's folders cannot be made otherwise.
constexpr uid_t kOtherUser = 4242;

TEST(SingleInstance, WithoutARuntimeFolderAFolderAnotherUserPlantedDoesNotSwitchTheGuardOff) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a folder of another user needs root";
  // Declared before Session, so they restore the variables after Session is destroyed.
  EnvRestore keep_runtime("XDG_RUNTIME_DIR"), keep_tmp("TMPDIR");
  Session session;
  TempFolder tmp;
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", tmp.path().c_str(), 1);
  // Where Qt looks when XDG_RUNTIME_DIR is unset, made first by another user.
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  const std::filesystem::path planted = tmp.path() / (std::string("runtime-") + me->pw_name);
  ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
  ASSERT_EQ(chown(planted.c_str(), kOtherUser, kOtherUser), 0);

  expect_second_launch_handed_over(session);
  expect_private_folder_of_mine(session.data_folder());
  // The guard meets the second launch in the data folder instead, and puts nothing into the
  // planted one.
  EXPECT_TRUE(std::filesystem::is_empty(planted));
}

TEST(SingleInstance, ADataFolderMeetingPlaceAnotherUserPlantedDoesNotSwitchTheGuardOff) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a folder of another user needs root";
  EnvRestore keep_runtime("XDG_RUNTIME_DIR"), keep_home("HOME");
  Session session;
  TempFolder home;
  unsetenv("XDG_RUNTIME_DIR");
  setenv("HOME", home.path().c_str(), 1);
  // The data-folder meeting place is made first and handed to another user, so the guard must not
  // use it.
  std::filesystem::create_directories(session.data_folder());
  ASSERT_EQ(chown(session.data_folder().c_str(), kOtherUser, kOtherUser), 0);
  // The fallback the guard is expected to use next: a hidden folder in HOME named after the app
  // id.
  const std::filesystem::path in_home = home.path() / (std::string(".") + kAppId + "-instance");

  expect_second_launch_handed_over(session);
  expect_private_folder_of_mine(in_home);
  EXPECT_TRUE(std::filesystem::is_empty(session.data_folder()));

  // A home folder others may write in is no safe place either: then the launch runs alone.
  chmod(home.path().c_str(), 0777);
  // Removed, so the next claim would have to make it again inside a home that anyone can write to.
  std::filesystem::remove_all(in_home);
  SingleInstance alone(kAppId, [](Launch) {});
  EXPECT_EQ(alone.claim({{"first"}, "/"}), SingleInstance::Claim::running_instance);
  // No folder is made, so there is no meeting place and the claim runs alone.
  EXPECT_FALSE(std::filesystem::exists(in_home));
}

}  // namespace
