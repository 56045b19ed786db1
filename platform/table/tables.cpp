// The work areas and the engine's errors: everything below works with Status
// and Failure values; here they meet the default error handling.
#include "platform/table/tables.h"

#include <array>
#include <cmath>
#include <iostream>

#include "platform/cp866.h"
#include "platform/dosname.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/table/format.h"
#include "platform/table/open_table.h"
#include "platform/table/operations.h"
#include "platform/text.h"

namespace quern {
namespace {

using table::Failure;

struct Area {
  std::unique_ptr<table::OpenTable> table;
  std::string alias;  // upper case
};

std::string describe(const Status& s, const char* otherwise) {
  return s.code() == Status::Code::DiskFull ? cp("Недостаточно места на диске") : cp(otherwise);
}

Error errorFor(const Failure& f, const std::string& fallbackName) {
  Error e;
  e.subsystem = kEngineSubsystem;
  e.operation = f.file.empty() ? fallbackName : hostNameToCp866(f.file);
  e.dosCode = f.status.dosError();
  e.canRetry = true;
  e.canDefault = true;
  switch (f.kind) {
    case Failure::Kind::None: break;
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

Error plainError(int code, const char* description, std::string operation) {
  Error e;
  e.subsystem = kEngineSubsystem;
  e.subcode = code;
  e.description = cp(description);
  e.operation = std::move(operation);
  e.canDefault = true;
  return e;
}

// "C:\BASE\QUERN" -> table "C:\BASE\QUERN.DBF", memo "C:\BASE\QUERN.FPT", alias "QUERN".
struct TableNames {
  std::string table, memo, alias;
};
TableNames namesFor(std::string_view dosName) {
  std::string folder, name;
  splitDosName(dosName, &folder, &name);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return {dot == std::string::npos ? folder + name + ".DBF" : folder + name, folder + stem + ".FPT", upper(stem)};
}

}  // namespace

MemoPackOptions MemoPackOptions::fromValues(const std::vector<Value>& args) {
  MemoPackOptions o;
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : Value(); };
  size_t next = 0;
  if (arg(0).isNumber() || (arg(0).isNil() && !arg(1).isNumber())) {
    // (block size, progress, step); NIL in the first place keeps the block size.
    if (arg(0).isNumber() && std::floor(arg(0).num()) == arg(0).num() && std::fabs(arg(0).num()) < 1e9)
      o.blockSize = static_cast<int>(arg(0).num());
    next = 1;
  }
  if (arg(next).isBlock()) {
    Value block = arg(next);
    o.progress = [block](long recordNumber) { block.call({Value::num(static_cast<double>(recordNumber))}); };
  }
  if (arg(next + 1).isNumber() && arg(next + 1).num() >= 1) o.step = static_cast<long>(arg(next + 1).num());
  return o;
}

struct Tables::Impl {
  explicit Impl(Env& e) : env(e) {}
  Env& env;
  std::array<Area, kAreas + 1> areas;  // [0] unused: areas count from 1
  int current = 1;
  ProgressObserver observer;

  Area& here() { return areas[current]; }
  table::OpenTable* open() { return here().table.get(); }
  int lowestFree() const {
    for (int i = 1; i <= kAreas; ++i)
      if (!areas[i].table) return i;
    return 0;
  }
  Area* byAlias(std::string_view alias) {
    const std::string wanted = upper(allTrim(alias));
    for (int i = 1; i <= kAreas; ++i)
      if (areas[i].table && areas[i].alias == wanted) return &areas[i];
    return nullptr;
  }
  table::Fraction fraction(const char* what) {
    if (!observer) return {};
    table::OpenTable* t = open();
    return [this, t, what](double f) { observer(t->tablePath, what, f); };
  }
  static bool hideDeleted() { return settings().on(Setting::Deleted); }
};

Tables::Tables(Env& env) : impl_(std::make_unique<Impl>(env)) {}
Tables::~Tables() { closeAll(); }

bool Tables::use(const OpenRequest& request) {
  if (request.newArea) {
    const int area = impl_->lowestFree();
    if (area == 0) {
      handleError(plainError(subcode::kOpenTable, "Нет свободной рабочей области", request.name));
      return false;
    }
    impl_->current = area;
  } else {
    close();
  }
  if (!request.driver.empty() && upper(request.driver) != kEngineSubsystem) {
    handleError(plainError(subcode::kOpenTable, "Неизвестный драйвер", request.driver));
    return false;
  }
  const TableNames dos = namesFor(request.name);
  const std::string alias = request.alias.empty() ? dos.alias : upper(allTrim(request.alias));
  if (impl_->byAlias(alias) != nullptr) {
    handleError(plainError(subcode::kOpenTable, "Алиас уже используется", alias));
    return false;
  }
  Env& env = impl_->env;
  table::OpenParams params;
  params.exclusive = request.shared ? !*request.shared : settings().on(Setting::Exclusive);
  params.readOnly = request.readOnly;
  params.memoPath = [&env, memo = dos.memo] { return hostPath(env, memo); };
  for (;;) {
    params.tablePath = hostPath(env, dos.table);
    std::unique_ptr<table::OpenTable> t;
    const Failure f = table::OpenTable::open(env, params, &t);
    if (!f) {
      t->goTop(Impl::hideDeleted());
      impl_->here().table = std::move(t);
      impl_->here().alias = alias;
      return true;
    }
    if (handleError(errorFor(f, dos.table)) != Recovery::Retry) return false;
  }
}

void Tables::pack() {
  table::OpenTable* t = impl_->open();
  if (t == nullptr || !t->exclusive || t->readOnly) return;
  for (;;) {
    const Failure f = table::packTable(*t, impl_->fraction("pack"));
    if (!f || handleError(errorFor(f, "")) != Recovery::Retry) break;
  }
  t->goTop(Impl::hideDeleted());
}

bool Tables::memoPack(const MemoPackOptions& options) {
  table::OpenTable* t = impl_->open();
  if (t == nullptr || !t->exclusive || t->readOnly || !t->hasMemo()) return false;
  table::MemoPackPlan plan;
  if (options.blockSize && fpt::usableBlockSize(*options.blockSize)) plan.blockSize = static_cast<uint32_t>(*options.blockSize);
  plan.perRecord = options.progress;
  plan.step = options.step;
  for (;;) {
    const table::MemoPackOutcome o = table::memoPackTable(*t, plan, impl_->fraction("memo"));
    switch (o.kind) {
      case table::MemoPackOutcome::Kind::Done:
        t->goTop(Impl::hideDeleted());
        return true;
      case table::MemoPackOutcome::Kind::NotPossible:
        return false;
      case table::MemoPackOutcome::Kind::Kept:
        std::cerr << o.note << std::endl;
        return false;
      case table::MemoPackOutcome::Kind::Failed:
        if (handleError(errorFor(o.failure, "")) != Recovery::Retry) {
          t->goTop(Impl::hideDeleted());
          return false;
        }
        break;
    }
  }
}

void Tables::close() {
  impl_->here().table.reset();
  impl_->here().alias.clear();
}

void Tables::closeAll() {
  for (auto& a : impl_->areas) {
    a.table.reset();
    a.alias.clear();
  }
  impl_->current = 1;
}

bool Tables::select(std::string_view alias) {
  for (int i = 1; i <= kAreas; ++i)
    if (impl_->areas[i].table && impl_->areas[i].alias == upper(allTrim(alias))) {
      impl_->current = i;
      return true;
    }
  return false;
}

void Tables::selectArea(int area) {
  if (area == 0) area = impl_->lowestFree();
  if (area >= 1 && area <= kAreas) impl_->current = area;
}

int Tables::currentArea() const { return impl_->current; }
bool Tables::isOpen() const { return impl_->open() != nullptr; }

void Tables::goTop() {
  if (auto* t = impl_->open()) t->goTop(Impl::hideDeleted());
}
void Tables::skip(long count) {
  if (auto* t = impl_->open()) t->skip(count, Impl::hideDeleted());
}
bool Tables::eof() const {
  auto* t = impl_->open();
  return t == nullptr || t->eof();
}
long Tables::recordNumber() const {
  auto* t = impl_->open();
  return t == nullptr ? 0 : t->recordNumber();
}
long Tables::recordCount() const {
  auto* t = impl_->open();
  return t == nullptr ? 0 : static_cast<long>(t->header.count);
}
bool Tables::deleted() const {
  auto* t = impl_->open();
  return t != nullptr && t->deleted();
}

Value Tables::field(std::string_view alias, std::string_view fieldName) {
  Area* a = impl_->byAlias(alias);
  return a == nullptr ? Value() : a->table->fieldValue(fieldName);
}
Value Tables::field(std::string_view fieldName) {
  auto* t = impl_->open();
  return t == nullptr ? Value() : t->fieldValue(fieldName);
}

void Tables::setProgressObserver(ProgressObserver observer) { impl_->observer = std::move(observer); }

Tables& tables() {
  static Tables instance(hostEnv());
  return instance;
}

}  // namespace quern
