// The work areas and the engine's errors: everything below works with Status
// and Failure values; here they meet the default error handling.
#include "platform/table/tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

#include "platform/core/cp866.h"
#include "platform/host/dosname.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/table/format.h"
#include "platform/table/open_table.h"
#include "platform/table/operations.h"
#include "platform/core/text.h"

namespace quern {
namespace {

using table::Failure;

// Work recorded by pack() and memoPack() and carried out at the area's next
// observation. Only this process sees the table meanwhile (it is open for
// exclusive use), and only through the area, so the calls' effects may wait
// and be done together.
struct DueStep {
  bool pack = false;
  uint32_t blockSize = 0;  // a compaction's; 0 keeps the current one
};

struct Area {
  std::unique_ptr<table::OpenTable> table;
  std::string alias;  // upper case
  std::vector<DueStep> due;  // in call order: compactions, at most one pack, compactions
  // What the due compactions were found to do when they were called.
  uint32_t dueBlockSize = 0;  // the memo file's block size after them; 0: as it is
  uint32_t checkedAll = 0;    // a due compaction before any pack copies every record's memos at this block size
};

// A long list of calls without an observation between them is carried out
// before it grows further.
constexpr size_t kMaxDue = 16;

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

  void packNow(table::OpenTable& t);
  bool memoPackNow(table::OpenTable& t, const table::MemoPackPlan& plan);
  void settle(Area& a);
  void settleHere() { settle(here()); }
  void settleAll() {
    for (auto& a : areas) settle(a);
  }
};

void Tables::Impl::packNow(table::OpenTable& t) {
  for (;;) {
    const Failure f = table::packTable(t, fraction("pack"));
    if (!f || handleError(errorFor(f, "")) != Recovery::Retry) break;
  }
  t.goTop(hideDeleted());
}

bool Tables::Impl::memoPackNow(table::OpenTable& t, const table::MemoPackPlan& plan) {
  for (;;) {
    const table::MemoPackOutcome o = table::memoPackTable(t, plan, fraction("memo"));
    switch (o.kind) {
      case table::MemoPackOutcome::Kind::Done:
        t.goTop(hideDeleted());
        return true;
      case table::MemoPackOutcome::Kind::NotPossible:
        return false;
      case table::MemoPackOutcome::Kind::Kept:
        std::cerr << o.note << std::endl;
        return false;
      case table::MemoPackOutcome::Kind::Failed:
        if (handleError(errorFor(o.failure, "")) != Recovery::Retry) {
          t.goTop(hideDeleted());
          return false;
        }
        break;
    }
  }
}

// Carries out the area's due work: a pack with compactions around it in one
// pass when that gives the same files, otherwise call by call.
void Tables::Impl::settle(Area& a) {
  if (a.due.empty()) return;
  const std::vector<DueStep> steps = std::move(a.due);
  a.due.clear();  // taken before the work: an error that ends the program must not bring it back
  a.dueBlockSize = a.checkedAll = 0;
  table::OpenTable* t = a.table.get();
  if (t == nullptr) return;
  // Progress and errors name the table of the area at work.
  const int saved = current;
  current = static_cast<int>(&a - areas.data());
  struct Restore {
    int& current;
    int saved;
    ~Restore() { current = saved; }
  } restore{current, saved};

  table::FusedPlan plan;
  bool packed = false;
  for (const DueStep& s : steps) {
    if (s.pack) packed = true;
    else (packed ? plan.after : plan.before).push_back(s.blockSize);
  }
  if (packed && steps.size() > 1) {
    for (;;) {
      table::FusedOutcome o = table::fusedPackTable(*t, plan, fraction("pack"));
      if (o.kind == table::FusedOutcome::Kind::Done) {
        for (const std::string& note : o.notes) std::cerr << note << std::endl;
        t->goTop(hideDeleted());
        return;
      }
      if (o.kind == table::FusedOutcome::Kind::OneByOne) break;
      if (handleError(errorFor(o.failure, "")) != Recovery::Retry) {
        t->goTop(hideDeleted());
        return;
      }
    }
  }
  for (const DueStep& s : steps) {
    if (s.pack) {
      packNow(*t);
    } else {
      table::MemoPackPlan p;
      p.blockSize = s.blockSize;
      memoPackNow(*t, p);
    }
  }
}

Tables::Tables(Env& env) : impl_(std::make_unique<Impl>(env)) {}
Tables::~Tables() {
  // Due work is carried out here as in close(); an error that would end the
  // program cannot leave a destructor, and the files stay as they were.
  try {
    closeAll();
  } catch (...) {
  }
}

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
  std::vector<DueStep>& due = impl_->here().due;
  // Packs in a row are one pack; a pack after a compaction that follows
  // a pack starts a new list.
  if (!due.empty() && due.back().pack) return;
  if (std::any_of(due.begin(), due.end(), [](const DueStep& s) { return s.pack; }) || due.size() >= kMaxDue)
    impl_->settleHere();
  impl_->here().due.push_back({true, 0});
}

bool Tables::memoPack(const MemoPackOptions& options) {
  table::OpenTable* t = impl_->open();
  if (t == nullptr || !t->exclusive || t->readOnly || !t->hasMemo()) return false;
  table::MemoPackPlan plan;
  if (options.blockSize && fpt::usableBlockSize(*options.blockSize)) plan.blockSize = static_cast<uint32_t>(*options.blockSize);
  if (options.progress) {
    // The routine's calls are observable: everything before goes first.
    impl_->settleHere();
    plan.perRecord = options.progress;
    plan.step = options.step;
    return impl_->memoPackNow(*t, plan);
  }
  Area& a = impl_->here();
  if (a.due.size() >= kMaxDue) impl_->settleHere();
  // The result is the one the call would have at once, found now by reading
  // only. The memo file is still the one there was: a reference that leads
  // nowhere in it does so for the due compactions too, and memos keep their
  // lengths, so the block numbers count the same. A compaction found to change
  // nothing is not carried out.
  const bool packDue = std::any_of(a.due.begin(), a.due.end(), [](const DueStep& s) { return s.pack; });
  const uint32_t bs = plan.blockSize != 0 ? plan.blockSize : a.dueBlockSize != 0 ? a.dueBlockSize : t->memoHeader.blockSize;
  // Larger blocks than a check over every record passed need fewer block numbers.
  if (a.checkedAll == 0 || bs < a.checkedAll) {
    const table::MemoPackOutcome o = table::checkMemoPack(*t, bs, packDue);
    switch (o.kind) {
      case table::MemoPackOutcome::Kind::Done:
        if (!packDue) a.checkedAll = bs;
        break;
      case table::MemoPackOutcome::Kind::Kept:
        std::cerr << o.note << std::endl;
        return false;
      case table::MemoPackOutcome::Kind::NotPossible:
        return false;
      case table::MemoPackOutcome::Kind::Failed:
        // A read error: the copy meets it at once, with the error handling.
        impl_->settleHere();
        return impl_->memoPackNow(*t, plan);
    }
  }
  a.dueBlockSize = bs;
  a.due.push_back({false, plan.blockSize});
  return true;
}

void Tables::close() {
  impl_->settleHere();
  impl_->here().table.reset();
  impl_->here().alias.clear();
}

void Tables::closeAll() {
  impl_->settleAll();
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
  impl_->settleHere();
  if (auto* t = impl_->open()) t->goTop(Impl::hideDeleted());
}
void Tables::skip(long count) {
  impl_->settleHere();
  if (auto* t = impl_->open()) t->skip(count, Impl::hideDeleted());
}
bool Tables::eof() const {
  impl_->settleHere();
  auto* t = impl_->open();
  return t == nullptr || t->eof();
}
long Tables::recordNumber() const {
  impl_->settleHere();
  auto* t = impl_->open();
  return t == nullptr ? 0 : t->recordNumber();
}
long Tables::recordCount() const {
  impl_->settleHere();
  auto* t = impl_->open();
  return t == nullptr ? 0 : static_cast<long>(t->header.count);
}
bool Tables::deleted() const {
  impl_->settleHere();
  auto* t = impl_->open();
  return t != nullptr && t->deleted();
}

Value Tables::field(std::string_view alias, std::string_view fieldName) {
  Area* a = impl_->byAlias(alias);
  if (a != nullptr) impl_->settle(*a);
  return a == nullptr ? Value() : a->table->fieldValue(fieldName);
}
Value Tables::field(std::string_view fieldName) {
  impl_->settleHere();
  auto* t = impl_->open();
  return t == nullptr ? Value() : t->fieldValue(fieldName);
}

void Tables::setProgressObserver(ProgressObserver observer) { impl_->observer = std::move(observer); }

Tables& tables() {
  static Tables instance(hostEnv());
  return instance;
}

}  // namespace quern
