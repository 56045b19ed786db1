/*
 * Turns engine failures and work-area errors into the Error that handleError takes. Literal
 * descriptions pass through cp, while a damaged file's description is CP866 already and is copied
 * unchanged. retryAfter builds on errorFor and treats every answer but Retry as a no.
 */
#include "platform/table/engine_errors.h"

#include "platform/core/cp866.h"
#include "platform/host/dosname.h"

namespace quern::table {
namespace {

// A full disk is named as the cause whichever operation met it.
std::string describe(const Status& s, const char* otherwise) {
  return s.code() == Status::Code::DiskFull ? cp("Недостаточно места на диске") : cp(otherwise);
}

}  // namespace

// Only f.file is converted from a host name; fallbackName is used as given, so it must be CP866
// already.
Error errorFor(const Failure& f, const std::string& fallbackName) {
  Error e;
  e.subsystem = kEngineSubsystem;
  e.operation = f.file.empty() ? fallbackName : hostNameToCp866(f.file);
  e.dosCode = f.status.dosError();
  e.canRetry = true;
  e.canDefault = true;
  switch (f.kind) {
    case Failure::Kind::None: break;
    // Falls through: an InUse failure that does arrive here reads as an open error.
    case Failure::Kind::InUse:  // the rewrite's callers say this on the error output instead
    case Failure::Kind::OpenTable:
      e.subcode = subcode::kOpenTable;
      e.description = cp("Ошибка открытия");
      break;
    case Failure::Kind::OpenMemo:
      e.subcode = subcode::kOpenMemo;
      e.description = cp("Ошибка открытия мемо-файла");
      break;
    case Failure::Kind::Damaged:
      e.subcode = subcode::kCorruption;
      e.description = f.description;
      // Damage is found in the contents, not reported by the host.
      e.dosCode = 0;
      e.canRetry = false;  // the file will not mend itself
      break;
    case Failure::Kind::Read:
      e.subcode = subcode::kRead;
      e.description = describe(f.status, "Ошибка чтения");
      break;
    case Failure::Kind::Write:
      e.subcode = subcode::kWrite;
      e.description = describe(f.status, "Ошибка записи");
      break;
    case Failure::Kind::Create:
      e.subcode = subcode::kCreate;
      e.description = describe(f.status, "Ошибка создания файла");
      break;
  }
  return e;
}

// canRetry and dosCode keep Error's own defaults here.
Error areaError(int code, const char* description, std::string operation) {
  Error e;
  e.subsystem = kEngineSubsystem;
  e.subcode = code;
  e.description = cp(description);
  e.operation = std::move(operation);
  e.canDefault = true;
  return e;
}

bool retryAfter(const Failure& f) { return handleError(errorFor(f, "")) == Recovery::Retry; }

}  // namespace quern::table
