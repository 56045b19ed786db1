// FREADLN and FEOF over one file in memory that shrinks, grows or says a size
// other than what it holds between the calls: reading to the end always ends
// (every call moves on or reaches the end), and no byte the file does not hold
// comes back. Shared by the fuzz target and the test that replays its inputs.
//
// Input: the window, the count, the delimiter's length and bytes, the script's
// length and bytes (one a call: its low two bits 0 change the file before the
// call, its high bits say how), then the file's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "fileio/fileio.h"
#include "fuzz/fault.h"
#include "fuzz/one_file_env.h"

namespace quern::fuzz {

inline void exerciseReadLines(const uint8_t* data, size_t size) {
  if (size < 4) return;
  ReadLineOptions options;
  options.window = 1 + data[0] % 64 + (data[0] & 0x40 ? 512 : 0);
  options.count = 1 + data[1] % 4;
  const size_t delimiterLength = 1 + data[2] % 3;
  size_t at = 3;
  if (size < at + delimiterLength + 1) return;
  options.delimiter.assign(reinterpret_cast<const char*>(data + at), delimiterLength);
  at += delimiterLength;
  const size_t scriptWanted = data[at++];
  const size_t scriptLength = std::min(scriptWanted, size - at);
  const uint8_t* script = data + at;
  at += scriptLength;
  OneFileEnv env;
  env.data.assign(reinterpret_cast<const char*>(data + at), size - at);
  std::replace(env.data.begin(), env.data.end(), static_cast<char>(kUnread), static_cast<char>(kUnread - 1));

  DosFiles fs(env);
  const int h = fs.open(OneFileEnv::kName);
  if (h < 0) throw Fault{"the file does not open"};
  size_t held = env.data.size();  // every byte the file has held, as the bound of the calls
  for (size_t call = 0; !FEOF(fs, h); ++call) {
    if (call > held + scriptLength + 2) throw Fault{"the reading never ends"};
    const uint8_t op = call < scriptLength ? script[call] : 1;
    if ((op & 3) == 0) {
      std::string& d = env.data;
      switch ((op >> 2) % 4) {
        case 0: d.resize(d.size() * (op >> 4) / 16); break;  // shrinks
        case 1:
          if (d.size() < (1u << 16)) d += d + "\r\n";
          break;                                                    // grows
        case 2: env.claimedSize = d.size() * (op >> 4) / 8; break;  // the size lies
        default: env.claimedSize.reset(); break;                    // tells the truth again
      }
      held += env.data.size();
    }
    const int64_t before = FILEPOS(fs, h);
    const std::string line = FREADLN(fs, h, options);
    if (line.find(static_cast<char>(kUnread)) != std::string::npos) throw Fault{"a byte not read came back"};
    if (FILEPOS(fs, h) <= before && !FEOF(fs, h)) throw Fault{"a call neither moved on nor reached the end"};
  }
  fs.close(h);
}

}  // namespace quern::fuzz
