#include "platform/privileged/protocol.h"

#include <vector>

namespace chronalt::privileged {
namespace {

// The fields of a line: single blanks between them, printable ASCII only.
std::optional<std::vector<std::string_view>> fieldsOf(std::string_view line, std::string& reason) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ' ') {
      if (line[i] < 0x21 || line[i] > 0x7e) {
        reason = "a byte that is not printable ASCII";
        return std::nullopt;
      }
      continue;
    }
    if (i == start) {
      reason = "an empty field";
      return std::nullopt;
    }
    fields.push_back(line.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

// A decimal number in [min, max]: an optional minus sign only where min is
// negative, no leading zeros, no "-0".
std::optional<int64_t> decimal(std::string_view text, int64_t min, int64_t max) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) {
    if (min >= 0) return std::nullopt;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 19) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  if (negative && text == "0") return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // 19 digits fit in 64 unsigned bits; the bounds keep it in range.
  if (negative) {
    if (value > static_cast<uint64_t>(-(min + 1)) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - value);
  }
  if (value > static_cast<uint64_t>(max) || static_cast<int64_t>(value) < min) return std::nullopt;
  return static_cast<int64_t>(value);
}

std::optional<uint32_t> idOf(std::string_view text) {
  const auto id = decimal(text, 1, kMaxId);
  if (!id) return std::nullopt;
  return static_cast<uint32_t>(*id);
}

// Takes one LF-ended line off the front of the buffer; Rejected when none
// ends within the limit.
ReadStatus takeLine(std::string_view buffer, std::string_view& line, std::string& reason) {
  const size_t end = buffer.find('\n');
  if (end == std::string_view::npos) {
    if (buffer.size() < kMaxRequestLine) return ReadStatus::NeedMore;
    reason = "a line longer than " + std::to_string(kMaxRequestLine) + " bytes";
    return ReadStatus::Rejected;
  }
  if (end + 1 > kMaxRequestLine) {
    reason = "a line longer than " + std::to_string(kMaxRequestLine) + " bytes";
    return ReadStatus::Rejected;
  }
  line = buffer.substr(0, end);
  return ReadStatus::Message;
}

std::optional<Reply> parseReplyHeader(std::string_view line, std::string& reason) {
  const auto fields = fieldsOf(line, reason);
  if (!fields) return std::nullopt;
  const std::vector<std::string_view>& f = *fields;
  Reply reply;
  if (f[0] == "ready" && f.size() == 2) {
    const auto version = decimal(f[1], 1, kMaxId);
    if (!version) {
      reason = "a version that is not a number";
      return std::nullopt;
    }
    reply.kind = ReplyKind::Ready;
    reply.code = static_cast<int32_t>(*version);
    return reply;
  }
  struct Shape {
    const char* name;
    ReplyKind kind;
    int64_t max;
  };
  static constexpr Shape kShapes[] = {{"result", ReplyKind::Result, kMaxErrno},
                                      {"output", ReplyKind::Output, kMaxOutputChunk},
                                      {"exit", ReplyKind::Exit, kMaxExitStatus}};
  for (const Shape& shape : kShapes) {
    if (f[0] != shape.name) continue;
    if (f.size() != 3) {
      reason = std::string("\"") + shape.name + "\" without exactly an id and a number";
      return std::nullopt;
    }
    const auto id = idOf(f[1]);
    // An output chunk is never empty.
    const auto number = decimal(f[2], shape.kind == ReplyKind::Output ? 1 : 0, shape.max);
    if (!id || !number) {
      reason = std::string("\"") + shape.name + "\" with a number out of range";
      return std::nullopt;
    }
    reply.kind = shape.kind;
    reply.id = *id;
    reply.code = static_cast<int32_t>(*number);
    return reply;
  }
  reason = "an unknown reply";
  return std::nullopt;
}

}  // namespace

std::optional<Request> parseRequest(std::string_view line, std::string& reason) {
  const auto fields = fieldsOf(line, reason);
  if (!fields) return std::nullopt;
  const std::vector<std::string_view>& f = *fields;
  Request request;
  // Every request names its id second.
  const std::optional<uint32_t> id = f.size() >= 2 ? idOf(f[1]) : std::nullopt;
  if (f[0] == "clock" && f.size() == 5) {
    const auto seconds = decimal(f[2], 0, kMaxClockSeconds);
    const auto ms = decimal(f[3], 0, 999);
    const auto monotonic = decimal(f[4], 0, INT64_MAX);
    if (id && seconds && ms && monotonic) {
      request.kind = RequestKind::SetClock;
      request.seconds = *seconds;
      request.milliseconds = static_cast<uint32_t>(*ms);
      request.monotonic = *monotonic;
    } else {
      reason = "\"clock\" with an id, a second, a millisecond or a moment out of range";
      return std::nullopt;
    }
  } else if (f[0] == "interval" && f.size() == 3) {
    const auto value = decimal(f[2], INT32_MIN, INT32_MAX);
    if (!id || !value) {
      reason = "\"interval\" with an id or a value out of range";
      return std::nullopt;
    }
    request.kind = RequestKind::WriteInterval;
    request.interval = static_cast<int32_t>(*value);
  } else if (f[0] == "verb" && f.size() == 3) {
    const auto verb = shared::verbFromWord(f[2]);
    if (!id || !verb) {
      reason = "\"verb\" with an id out of range or an unknown verb";
      return std::nullopt;
    }
    request.kind = RequestKind::RunVerb;
    request.verb = *verb;
  } else if (f[0] == "cancel" && f.size() == 2) {
    if (!id) {
      reason = "\"cancel\" with an id out of range";
      return std::nullopt;
    }
    request.kind = RequestKind::Cancel;
  } else {
    reason = "an unknown request or a wrong number of fields";
    return std::nullopt;
  }
  request.id = *id;
  return request;
}

std::string encodeRequest(const Request& request) {
  const std::string id = std::to_string(request.id);
  switch (request.kind) {
    case RequestKind::SetClock:
      return "clock " + id + ' ' + std::to_string(request.seconds) + ' ' +
             std::to_string(request.milliseconds) + ' ' + std::to_string(request.monotonic) + '\n';
    case RequestKind::WriteInterval:
      return "interval " + id + ' ' + std::to_string(request.interval) + '\n';
    case RequestKind::RunVerb:
      return "verb " + id + ' ' + std::string(shared::verbWord(request.verb)) + '\n';
    case RequestKind::Cancel:
      return "cancel " + id + '\n';
  }
  return {};
}

std::string encodeReply(const Reply& reply) {
  const std::string id = std::to_string(reply.id);
  switch (reply.kind) {
    case ReplyKind::Ready:
      return "ready " + std::to_string(reply.code) + '\n';
    case ReplyKind::Result:
      return "result " + id + ' ' + std::to_string(reply.code) + '\n';
    case ReplyKind::Output:
      return "output " + id + ' ' + std::to_string(reply.bytes.size()) + '\n' + reply.bytes;
    case ReplyKind::Exit:
      return "exit " + id + ' ' + std::to_string(reply.code) + '\n';
  }
  return {};
}

ReadStatus RequestReader::next(Request& request, std::string& reason) {
  if (rejected_) {
    reason = "an earlier request was rejected";
    return ReadStatus::Rejected;
  }
  std::string_view line;
  ReadStatus status = takeLine(buffer_, line, reason);
  if (status == ReadStatus::Message) {
    const std::optional<Request> parsed = parseRequest(line, reason);
    if (parsed) {
      request = *parsed;
      buffer_.erase(0, line.size() + 1);
    } else {
      status = ReadStatus::Rejected;
    }
  }
  if (status == ReadStatus::Rejected) {
    rejected_ = true;
    buffer_.clear();
  }
  return status;
}

ReadStatus ReplyReader::next(Reply& reply, std::string& reason) {
  if (rejected_) {
    reason = "an earlier reply was rejected";
    return ReadStatus::Rejected;
  }
  // Whole replies are dropped from the front only now and then, not per reply.
  if (consumed_ > kMaxOutputChunk) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  const std::string_view rest = std::string_view(buffer_).substr(consumed_);
  std::string_view line;
  ReadStatus status = takeLine(rest, line, reason);
  std::optional<Reply> header;
  if (status == ReadStatus::Message) {
    header = parseReplyHeader(line, reason);
    if (!header) status = ReadStatus::Rejected;
  }
  if (status == ReadStatus::Message) {
    size_t size = line.size() + 1;
    if (header->kind == ReplyKind::Output) {
      const size_t length = static_cast<size_t>(header->code);
      if (rest.size() < size + length) return ReadStatus::NeedMore;
      header->bytes.assign(rest.substr(size, length));
      header->code = 0;
      size += length;
    }
    reply = std::move(*header);
    consumed_ += size;
  }
  if (status == ReadStatus::Rejected) {
    rejected_ = true;
    buffer_.clear();
    consumed_ = 0;
  }
  return status;
}

}  // namespace chronalt::privileged
