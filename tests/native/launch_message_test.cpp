/*
 * Tests the launch message that passes one program start, meaning its arguments and working
 * folder, to another process. encode_launch produces the bytes and LaunchReader rebuilds a Launch
 * from them as they arrive. Helpers build frames by hand from big-endian 32-bit lengths: a payload
 * length, then a working-folder field, then one field per argument. The tests cover round trips
 * under any split, the encoder's bounds, and the reader's refusal of malformed frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/launch_message.h"

using parlune::platform::encode_launch;
using parlune::platform::kMaxLaunchArgs;
using parlune::platform::kMaxLaunchPayload;
using parlune::platform::Launch;
using parlune::platform::LaunchReader;

namespace {

// Writes the most significant byte first, and each cast keeps only the low eight bits. For
// example, 10 becomes the bytes 0, 0, 0, 10.
std::string u32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string field(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }
std::string message(const std::string& payload) { return u32(static_cast<std::uint32_t>(payload.size())) + payload; }

TEST(LaunchMessage, ArrivesWholeHoweverTheBytesAreSplit) {
  const Launch sent{{"/opt/parlune", "parlune://join/Ä B", ""}, "/home/ü"};
  const std::string bytes = *encode_launch(sent);
  // Feeding one byte, three bytes or everything at once must all give the same launch.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, bytes.size()}) {
    LaunchReader reader;
    LaunchReader::Status status = LaunchReader::Status::incomplete;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      // The reader may report complete only after the last byte, so any earlier status other than
      // incomplete fails.
      ASSERT_EQ(status, LaunchReader::Status::incomplete);
      status = reader.feed(std::string_view(bytes).substr(at, chunk));
    }
    ASSERT_EQ(status, LaunchReader::Status::complete);
    EXPECT_EQ(reader.launch().args, sent.args);
    EXPECT_EQ(reader.launch().working_folder, sent.working_folder);
    // One launch per connection.
    EXPECT_EQ(reader.feed("x"), LaunchReader::Status::invalid);
  }
}

TEST(LaunchMessage, RefusesWhatDoesNotFitTheBounds) {
  // An empty argument list has no program path. A single argument of kMaxLaunchPayload bytes goes
  // over once framing is added. The argument count is allowed up to kMaxLaunchArgs exactly. A NUL
  // byte or a stray 0xff byte is refused.
  EXPECT_FALSE(encode_launch({{}, "/"}));
  EXPECT_FALSE(encode_launch({{"p", std::string(kMaxLaunchPayload, 'a')}, "/"}));
  EXPECT_FALSE(encode_launch({std::vector<std::string>(kMaxLaunchArgs + 1, "a"), "/"}));
  EXPECT_TRUE(encode_launch({std::vector<std::string>(kMaxLaunchArgs, "a"), "/"}));
  EXPECT_FALSE(encode_launch({{"p", std::string("a\0b", 3)}, "/"}));
  EXPECT_FALSE(encode_launch({{"p", "\xff"}, "/"}));
}

TEST(LaunchMessage, ReadsHostileBytesAsInvalid) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a length beyond the bound", u32(kMaxLaunchPayload + 1)},
      {"a field longer than the payload", message(u32(10) + "abc")},
      {"a cut field length", message(field("/") + field("p") + std::string(2, '\0'))},
      {"no program path", message(field("/"))},
      {"an empty payload", message("")},
      {"bytes after the message", message(field("/") + field("p")) + "z"},
      {"text that is not UTF-8", message(field("/") + field("\xc0\x80"))},
      {"a NUL inside a field", message(field("/") + field(std::string("a\0b", 3)))},
      {"too many fields", [] {
         std::string payload = field("/");
         // The loop runs kMaxLaunchArgs + 1 times, one more argument than allowed after the
         // working folder.
         for (std::size_t i = 0; i <= kMaxLaunchArgs; ++i) payload += field("a");
         return message(payload);
       }()},
  };
  // Each frame goes to a fresh reader in a single feed, so only content can cause the refusal,
  // never the chunking.
  for (const auto& c : cases) {
    LaunchReader reader;
    EXPECT_EQ(reader.feed(c.bytes), LaunchReader::Status::invalid) << c.name;
  }
}

}  // namespace
