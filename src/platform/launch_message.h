#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlune::platform {

// What a second launch hands to the running instance.
struct Launch {
  std::vector<std::string> args;  // program path first, UTF-8
  std::string working_folder;
};

// The message holding a launch: a 4-byte big-endian payload length, then length-prefixed fields
// (the working folder, then each argument). Bounded, so a peer cannot make us hold much.
inline constexpr std::size_t kMaxLaunchPayload = 64 * 1024;
inline constexpr std::size_t kMaxLaunchArgs = 256;

// Nothing when the launch does not fit the bounds or holds text that is not UTF-8.
std::optional<std::string> encode_launch(const Launch& launch);

// The message handing `own` over; a bare one when `own` does not fit the bounds, so that the
// running instance still comes to the front (a link that long is refused anyway).
std::string handover_message(const Launch& own);

// Reads one message as its bytes arrive from an untrusted peer.
class LaunchReader {
 public:
  enum class Status { incomplete, complete, invalid };
  Status feed(std::string_view bytes);
  // The launch once `feed` said complete.
  const Launch& launch() const { return launch_; }

 private:
  std::string buffer_;
  Status status_ = Status::incomplete;
  Launch launch_;
};

}  // namespace parlune::platform
