#include "platform/table/replace.h"

#include <array>
#include <cstring>

#include "platform/table/format.h"

namespace quern::table {
namespace {

constexpr char kIntentMagic[8] = {'Q', 'R', 'N', 'I', 'N', 'T', '0', '1'};
constexpr size_t kIntentMax = 64 * 1024;  // a few names; anything larger is not ours

uint32_t crc32(const uint8_t* p, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void putName(std::string& out, const std::string& name) {
  uint8_t len[2];
  endian::putLE16(len, static_cast<uint16_t>(name.size()));
  out.append(reinterpret_cast<const char*>(len), 2);
  out += name;
}

bool exists(Env& env, const std::string& path) {
  DirEntry e;
  return env.stat(path, &e).isOk();
}

// Removes a file when it is there; true when something was removed.
bool removeIfThere(Env& env, const std::string& path) { return exists(env, path) && env.remove(path).isOk(); }

Status readSmallFile(Env& env, const std::string& path, std::string* out) {
  std::unique_ptr<File> f;
  if (Status s = env.open(path, {}, &f); !s) return s;
  uint64_t size = 0;
  if (Status s = f->size(&size); !s) return s;
  if (size > kIntentMax) size = kIntentMax + 1;  // decoding refuses it
  out->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (Status s = f->read(0, out->data(), out->size(), &got); !s) return s;
  out->resize(got);
  return Status::ok();
}

}  // namespace

std::string WorkNames::path(const std::string& name) const { return dir == "/" ? "/" + name : dir + "/" + name; }

std::string encodeIntent(const std::vector<Move>& moves) {
  std::string out(kIntentMagic, sizeof kIntentMagic);
  uint8_t count[4];
  endian::putLE32(count, static_cast<uint32_t>(moves.size()));
  out.append(reinterpret_cast<const char*>(count), 4);
  for (const auto& m : moves) {
    putName(out, m.from);
    putName(out, m.to);
  }
  uint8_t sum[4];
  endian::putLE32(sum, crc32(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  out.append(reinterpret_cast<const char*>(sum), 4);
  return out;
}

bool decodeIntent(const std::string& bytes, std::vector<Move>* moves) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (n < sizeof kIntentMagic + 8 || n > kIntentMax) return false;
  if (std::memcmp(p, kIntentMagic, sizeof kIntentMagic) != 0) return false;
  if (crc32(p, n - 4) != endian::getLE32(p + n - 4)) return false;
  const size_t end = n - 4;
  size_t at = sizeof kIntentMagic;
  const uint32_t count = endian::getLE32(p + at);
  at += 4;
  std::vector<Move> out;
  auto takeName = [&](std::string* name) {
    if (end - at < 2) return false;
    const size_t len = endian::getLE16(p + at);
    at += 2;
    if (len == 0 || end - at < len) return false;
    name->assign(bytes, at, len);
    at += len;
    // Names only, never paths: a damaged record must not reach outside the folder.
    return name->find('/') == std::string::npos && *name != "." && *name != "..";
  };
  for (uint32_t i = 0; i < count; ++i) {
    Move m;
    if (!takeName(&m.from) || !takeName(&m.to)) return false;
    out.push_back(std::move(m));
  }
  if (at != end) return false;
  *moves = std::move(out);
  return true;
}

Status replaceFile(Env& env, const WorkNames& names, const std::string& from, const std::string& to,
                   const AbandonCheck& abandon) {
  if (abandon && abandon()) return Status::busy(names.path(to));
  if (Status s = env.rename(names.path(from), names.path(to)); !s) return s;
  return env.syncDir(names.dir);
}

Status commitMoves(Env& env, const WorkNames& names, const std::vector<Move>& moves, bool* decided,
                   const AbandonCheck& abandon) {
  *decided = false;
  // The new files' names must be durable before an intent can point at them.
  if (Status s = env.syncDir(names.dir); !s) return s;
  const std::string intentPath = names.path(names.intent());
  {
    std::unique_ptr<File> f;
    OpenMode mode;
    mode.write = mode.create = mode.truncate = true;
    if (Status s = env.open(intentPath, mode, &f); !s) return s;
    const std::string bytes = encodeIntent(moves);
    Status s = f->write(0, bytes.data(), bytes.size());
    if (s) s = f->sync();
    if (!s) {
      f.reset();
      env.remove(intentPath).ignore();  // a torn intent is discarded by the next open
      return s;
    }
  }
  if (Status s = env.syncDir(names.dir); !s) {
    env.remove(intentPath).ignore();  // no rename has begun; the next open discards what is left
    return s;
  }
  // Until the first rename everything can still be rolled back: the last
  // moment to give the old files back untouched to a program that asked.
  if (abandon && abandon()) {
    Status s = env.remove(intentPath);
    if (s) s = env.syncDir(names.dir);
    // An intent that stays is withdrawn by the next open, which finds the new files gone.
    s.ignore();
    return Status::busy(names.path(moves.front().to));
  }
  for (size_t i = 0; i < moves.size(); ++i) {
    if (Status s = env.rename(names.path(moves[i].from), names.path(moves[i].to)); !s) {
      if (i == 0) env.remove(intentPath).ignore();  // nothing moved; what stays the next open withdraws
      return s;
    }
    // From the first rename on the replacement is decided: a failure is completed by recover().
    *decided = true;
  }
  if (Status s = env.syncDir(names.dir); !s) return s;
  if (Status s = env.remove(intentPath); !s) return s;
  return env.syncDir(names.dir);
}

Status recover(Env& env, const WorkNames& names, bool* changed) {
  if (changed) *changed = false;
  const std::string intentPath = names.path(names.intent());
  bool touched = false;
  if (exists(env, intentPath)) {
    std::string bytes;
    std::vector<Move> moves;
    if (Status s = readSmallFile(env, intentPath, &bytes); !s) return s;
    if (decodeIntent(bytes, &moves)) {
      // Whole intent: every new file was durable before it was written.
      for (const auto& m : moves) {
        if (!exists(env, names.path(m.from))) continue;  // renamed before the crash
        if (Status s = env.rename(names.path(m.from), names.path(m.to)); !s) return s;
        if (changed) *changed = true;
      }
      if (Status s = env.syncDir(names.dir); !s) return s;
    } else {
      // Torn intent: no rename had begun; the new files go.
      discardWork(env, names);
    }
    if (Status s = env.remove(intentPath); !s) return s;
    touched = true;
  } else {
    touched = removeIfThere(env, names.path(names.newTable()));
    touched = removeIfThere(env, names.path(names.newMemo())) || touched;
  }
  removeLeftoverSharedTemp(env, names.dir);
  if (touched) return env.syncDir(names.dir);
  return Status::ok();
}

void discardWork(Env& env, const WorkNames& names) {
  removeIfThere(env, names.path(names.newTable()));
  removeIfThere(env, names.path(names.newMemo()));
}

Status lockAsNamed(Env& env, File& file, const std::string& path) {
  if (Status s = file.lock(); !s) return s;
  const FileId mine = file.id();
  DirEntry now;
  if (Status s = env.stat(path, &now); !s) return Status::invalid(path, "name moved while locking");
  if (mine.known() && now.id.known() && !(mine == now.id)) return Status::invalid(path, "name moved while locking");
  return Status::ok();
}

Status acquireSharedTemp(Env& env, const std::string& dir, std::unique_ptr<File>* file) {
  const std::string path = WorkNames{dir, ""}.path(kSharedMemoTemp);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::unique_ptr<File> f;
    OpenMode mode;
    mode.write = mode.create = true;
    if (Status s = env.open(path, mode, &f); !s) return s;
    Status s = lockAsNamed(env, *f, path);
    if (s.code() == Status::Code::Invalid) continue;  // someone removed or replaced it meanwhile
    if (!s) return s;
    if (Status t = f->truncate(0); !t) return t;
    *file = std::move(f);
    return Status::ok();
  }
  return Status::busy(path);
}

void removeLeftoverSharedTemp(Env& env, const std::string& dir) {
  const std::string path = WorkNames{dir, ""}.path(kSharedMemoTemp);
  std::unique_ptr<File> f;
  OpenMode mode;
  mode.write = true;
  if (!env.open(path, mode, &f).isOk()) return;
  if (!lockAsNamed(env, *f, path).isOk()) return;  // owned by a compaction at work
  env.remove(path).ignore();  // a leftover that stays is taken over by the next compaction
}

}  // namespace quern::table
