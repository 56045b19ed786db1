// Why opening a table or an operation on it failed, for the caller to say or
// to turn into an Error of the default error handling.
#pragma once

#include <string>
#include <utility>

#include "platform/core/status.h"

namespace quern::table {

// Why an open or an operation failed, for the caller to turn into an Error.
struct Failure {
  // InUse: another process opened the table during a rewrite, which was abandoned.
  enum class Kind { None, OpenTable, OpenMemo, Damaged, Read, Write, Create, InUse };
  Kind kind = Kind::None;
  Status status;            // the host's answer, for the open, read and write kinds
  std::string description;  // CP866, for Damaged
  std::string file;         // host path

  explicit operator bool() const { return kind != Kind::None; }
  static Failure of(Kind kind, Status status) {
    Failure f;
    f.kind = kind;
    f.file = status.file();
    f.status = std::move(status);
    return f;
  }
  static Failure damaged(std::string file, std::string description) {
    Failure f;
    f.kind = Kind::Damaged;
    f.file = std::move(file);
    f.description = std::move(description);
    return f;
  }
};

}  // namespace quern::table
