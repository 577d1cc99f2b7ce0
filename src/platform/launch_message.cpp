/*
 * Turns a launch into the message a second instance sends, and reads it back. The message is a
 * four-byte big-endian payload length, then fields, each with its own four-byte length: the
 * working folder first, then the arguments. encode_launch checks the bounds and the text while it
 * builds the payload. LaunchReader::feed buffers bytes until the announced length has arrived,
 * then decode_payload splits the fields and rejects anything malformed. After that the reader
 * stays complete or invalid.
 */
#include "platform/launch_message.h"

#include <cstdint>

#include "text/utf8.h"

namespace parlune::platform {
namespace {

constexpr std::size_t kHeader = 4;

void put_u32(std::uint32_t v, std::string& out) {
  // Most significant byte first: 300 becomes 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t get_u32(std::string_view in) {
  std::uint32_t v = 0;
  // Needs at least four bytes in `in`; both callers check the size before calling.
  for (std::size_t i = 0; i < kHeader; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
  return v;
}

// Text that may travel: UTF-8 without NUL (neither arguments nor paths can hold one).
bool is_plain_text(std::string_view s) { return s.find('\0') == std::string_view::npos && text::is_valid_utf8(s); }

std::optional<Launch> decode_payload(std::string_view payload) {
  std::vector<std::string> fields;
  while (!payload.empty()) {
    // The count is checked before each field is read, so at most kMaxLaunchArgs + 1 fields are
    // accepted: the folder plus the argument limit.
    if (payload.size() < kHeader || fields.size() > kMaxLaunchArgs) return std::nullopt;
    const std::uint32_t length = get_u32(payload);
    payload.remove_prefix(kHeader);
    // A length past the remaining bytes means the payload is malformed, not merely cut short.
    if (length > payload.size()) return std::nullopt;
    const std::string_view field = payload.substr(0, length);
    if (!is_plain_text(field)) return std::nullopt;
    fields.emplace_back(field);
    payload.remove_prefix(length);
  }
  if (fields.size() < 2) return std::nullopt;  // a working folder and at least the program path
  Launch launch;
  launch.working_folder = std::move(fields.front());
  launch.args.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return launch;
}

}  // namespace

std::optional<std::string> encode_launch(const Launch& launch) {
  if (launch.args.empty() || launch.args.size() > kMaxLaunchArgs) return std::nullopt;
  std::string payload;
  const auto put_field = [&payload](const std::string& field) {
    // The limit counts only the payload, not the outer four-byte header.
    if (payload.size() + kHeader + field.size() > kMaxLaunchPayload || !is_plain_text(field)) return false;
    put_u32(static_cast<std::uint32_t>(field.size()), payload);
    payload += field;
    return true;
  };
  if (!put_field(launch.working_folder)) return std::nullopt;
  for (const std::string& arg : launch.args) {
    if (!put_field(arg)) return std::nullopt;
  }
  std::string message;
  put_u32(static_cast<std::uint32_t>(payload.size()), message);
  return message + payload;
}

std::string handover_message(const Launch& own) {
  // The fallback holds one empty argument and an empty folder. That passes every check, so
  // dereferencing it does not fail.
  return encode_launch(own).value_or(*encode_launch(Launch{{std::string()}, {}}));
}

LaunchReader::Status LaunchReader::feed(std::string_view bytes) {
  // One launch per connection: anything after it spoils the connection.
  if (status_ == Status::complete && !bytes.empty()) return status_ = Status::invalid;
  if (status_ != Status::incomplete) return status_;
  buffer_.append(bytes);
  if (buffer_.size() < kHeader) return status_;
  const std::uint32_t length = get_u32(buffer_);
  // Bytes beyond header plus length are a second message in the stream. With a length of 10 and 15
  // bytes buffered, the connection is invalid.
  if (length > kMaxLaunchPayload || buffer_.size() > kHeader + length) return status_ = Status::invalid;
  if (buffer_.size() < kHeader + length) return status_;
  auto launch = decode_payload(std::string_view(buffer_).substr(kHeader));
  if (!launch) return status_ = Status::invalid;
  launch_ = std::move(*launch);
  // The buffer is dropped once the launch is decoded; only `launch_` is kept.
  buffer_.clear();
  return status_ = Status::complete;
}

}  // namespace parlune::platform
