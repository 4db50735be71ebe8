/*
 * Encodes and decodes the messages between the typer and its helper: samples go out through
 * AppendSample, types come back through AppendType and are taken by TakeType from a buffer that
 * may end in the middle of one. OpenMagic prepares the library that names the types.
 */
#include "index/file_types_protocol.h"

#include <cstring>

namespace diskcat::index {
namespace {

void AppendU32(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); }

}  // namespace

void AppendSample(std::string& request, std::span<const std::uint8_t> sample) {
  AppendU32(request, static_cast<std::uint32_t>(sample.size()));
  request.append(reinterpret_cast<const char*>(sample.data()), sample.size());
}

void AppendType(std::string& reply, const char* type) {
  const std::size_t length = type != nullptr ? std::strlen(type) : 0;
  if (type == nullptr || length > kMaxTypeBytes) return AppendU32(reply, kNoType);
  AppendU32(reply, static_cast<std::uint32_t>(length));
  reply.append(type, length);
}

// True with `complete` unset means that more bytes are needed; complete without a type means that
// the helper had none.
bool TakeType(std::string& replies, TakenType& taken) {
  taken = TakenType{};
  std::uint32_t length = 0;
  if (replies.size() < sizeof length) return true;
  std::memcpy(&length, replies.data(), sizeof length);
  // Tested before the limit, which kNoType exceeds.
  if (length == kNoType) {
    replies.erase(0, sizeof length);
    taken.complete = true;
    return true;
  }
  if (length > kMaxTypeBytes) return false;
  // Nothing is erased yet, so the next call reads the length again.
  if (replies.size() < sizeof length + length) return true;
  taken.type = replies.substr(sizeof length, length);
  replies.erase(0, sizeof length + length);
  taken.complete = true;
  return true;
}

magic_t OpenMagic() {
  magic_t cookie = magic_open(MAGIC_ERROR | MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_ELF);
  // A cookie without its database is closed here; otherwise the caller owns it.
  if (cookie != nullptr && magic_load(cookie, nullptr) != 0) {
    magic_close(cookie);
    return nullptr;
  }
  return cookie;
}

}  // namespace diskcat::index
