// The terminal key decoder on raw bytes, arriving in pieces at chosen times:
// every step takes bytes it was given, a final decode never asks for more, and
// the decoder hands out no more keys than bytes and holds nothing after its
// timeout has passed.
#include <cstdint>
#include <string_view>

#include "platform/console/terminal/keydecoder.h"

namespace {

void trap(bool broken) {
  if (broken) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The pure function, over every suffix's front.
  for (size_t from = 0; from < bytes.size(); ++from) {
    for (bool final : {false, true}) {
      const quern::DecodeStep step = quern::decodeKey(bytes.substr(from), final);
      if (step.status == quern::DecodeStep::Status::NeedMore) {
        trap(final);
      } else {
        trap(step.length == 0 || step.length > bytes.size() - from);
      }
    }
  }
  // The stateful decoder: the first byte of each piece says how long it is
  // and how many milliseconds pass before it comes.
  quern::KeyDecoder decoder;
  int64_t now = 0;
  size_t keys = 0;
  for (size_t at = 0; at < bytes.size();) {
    const uint8_t head = static_cast<uint8_t>(bytes[at++]);
    const size_t n = std::min<size_t>(1 + head % 8, bytes.size() - at);
    now += (head >> 3) * 10;
    decoder.feed(bytes.substr(at, n), now);
    at += n;
    while (decoder.next(now)) ++keys;
  }
  now += quern::KeyDecoder::kEscTimeoutMs + 1;
  while (decoder.next(now)) trap(++keys > bytes.size());
  trap(decoder.deadline().has_value());
  decoder.takeRefused();
  return 0;
}
