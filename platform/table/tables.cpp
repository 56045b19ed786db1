// The work areas: which table is open where, under which alias, and which
// area is current. The work itself is in rewrite/ (rewrite/rewrite.h); failures meet the
// default error handling through engine_errors.h.
#include "platform/table/tables.h"

#include <array>
#include <functional>
#include <set>

#include "platform/core/cp866.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/host/dosname.h"
#include "platform/table/engine_errors.h"
#include "platform/table/format.h"
#include "platform/table/open_table.h"
#include "platform/table/rewrite/rewrite.h"
#include "platform/table/table_names.h"

namespace quern {
namespace {

struct Area {
  std::unique_ptr<table::OpenTable> table;
  std::string alias;  // upper case
  table::DueWork due;

  void clear() {
    if (table) table->writeDueSignature();
    table.reset();
    alias.clear();
  }
};

}  // namespace

struct Tables::Impl {
  Impl(Env& e, const Settings& s, WarningSink& w) : env(e), settings(s), warnings(w) {}
  Env& env;
  const Settings& settings;
  WarningSink& warnings;
  std::array<Area, kAreas + 1> areas;  // [0] unused: areas count from 1
  int current = 1;
  ProgressObserver observer;
  std::unique_ptr<table::Plan> dryRun;  // set for a dry run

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
  // Each line names its table, so saying each once says it once per table,
  // however often the table is opened or compacted.
  std::set<std::string> said;
  std::function<void(const std::string&)> warnOnce = [this](const std::string& line) {
    if (said.insert(line).second) warnings.warn(line);
  };
  bool hideDeleted() const { return settings.on(Setting::Deleted); }
  table::WorkContext context() { return {observer, warnOnce, hideDeleted(), dryRun.get()}; }
  bool inUseSeen = false;
  void settle(Area& a) {
    a.due.carryOut(a.table.get(), context());
    if (a.table && a.table->passedOver) inUseSeen = true;
  }
  // The current area after its due work: its table, or null when it is empty.
  table::OpenTable* settledHere() {
    settle(here());
    return open();
  }
};

Tables::Tables(Env& env, const Settings& settings, WarningSink& warnings)
    : impl_(std::make_unique<Impl>(env, settings, warnings)) {}
Tables::Tables(PlanEnv& plan, const Settings& settings, WarningSink& warnings)
    : Tables(static_cast<Env&>(plan), settings, warnings) {
  impl_->dryRun = std::make_unique<table::Plan>(plan);
}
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
      handleError(table::areaError(subcode::kOpenTable, "Нет свободной рабочей области", request.name));
      return false;
    }
    impl_->current = area;
  } else {
    close();
  }
  if (!request.driver.empty() && upper(request.driver) != kEngineSubsystem) {
    handleError(table::areaError(subcode::kOpenTable, "Неизвестный драйвер", request.driver));
    return false;
  }
  const table::TableNames dos = table::namesFor(request.name);
  const std::string alias = request.alias.empty() ? dos.alias : upper(allTrim(request.alias));
  if (impl_->byAlias(alias) != nullptr) {
    handleError(table::areaError(subcode::kOpenTable, "Алиас уже используется", alias));
    return false;
  }
  Env& env = impl_->env;
  table::OpenParams params;
  params.exclusive = request.shared ? !*request.shared : impl_->settings.on(Setting::Exclusive);
  params.readOnly = request.readOnly;
  params.planOnly = impl_->dryRun != nullptr;
  params.shownTable = dos.table;
  params.shownMemo = dos.memo;
  params.memoPath = [&env, &params, &dos] { return table::hostMemoPath(env, dos, params.tablePath); };
  for (;;) {
    params.tablePath = table::hostTablePath(env, dos);
    std::unique_ptr<table::OpenTable> t;
    const table::Failure f = table::OpenTable::open(env, params, &t);
    if (!f) {
      if (impl_->dryRun) impl_->dryRun->restore(*t);
      t->goTop(impl_->hideDeleted());
      Area& a = impl_->here();
      a.table = std::move(t);
      a.alias = alias;
      table::sayNotes(*a.table, impl_->context());
      return true;
    }
    // In use by another program: the default handling lets it fail quietly,
    // and the error output says which table was passed over.
    if (f.status.code() == Status::Code::Busy) {
      impl_->inUseSeen = true;
      const bool memo = !f.file.empty() && f.file != params.tablePath;
      impl_->warnings.warn(toUtf8(memo ? dos.memo : dos.table) + ": in use by another program; passed over");
    }
    if (handleError(table::errorFor(f, dos.table)) != Recovery::Retry) return false;
  }
}

void Tables::pack() {
  if (table::OpenTable* t = impl_->open()) impl_->here().due.pack(*t, impl_->context());
}

namespace {

table::MemoPackPlan planOf(const MemoPackOptions& options) {
  table::MemoPackPlan plan;
  if (options.blockSize && fpt::usableBlockSize(*options.blockSize))
    plan.blockSize = static_cast<uint32_t>(*options.blockSize);
  plan.perRecord = options.progress;
  plan.step = options.step;
  return plan;
}

}  // namespace

bool Tables::memoPack(const MemoPackOptions& options) {
  table::OpenTable* t = impl_->open();
  return t != nullptr && impl_->here().due.memoPack(*t, planOf(options), impl_->context());
}

void Tables::memoPackLater(const MemoPackOptions& options) {
  if (table::OpenTable* t = impl_->open()) impl_->here().due.memoPackLater(*t, planOf(options), impl_->context());
}

void Tables::settle() { impl_->settle(impl_->here()); }

void Tables::close() {
  impl_->settle(impl_->here());
  impl_->here().clear();
}

void Tables::closeAll() {
  for (auto& a : impl_->areas) impl_->settle(a);
  for (auto& a : impl_->areas) a.clear();
  impl_->current = 1;
  // Every file closed means the replaced ones too.
  impl_->env.finishClosing();
}

bool Tables::select(std::string_view alias) {
  Area* a = impl_->byAlias(alias);
  if (a == nullptr) return false;
  impl_->current = static_cast<int>(a - impl_->areas.data());
  return true;
}

void Tables::selectArea(int area) {
  if (area == 0) area = impl_->lowestFree();
  if (area >= 1 && area <= kAreas) impl_->current = area;
}

int Tables::currentArea() const { return impl_->current; }
bool Tables::isOpen() const { return impl_->here().table != nullptr; }

void Tables::goTop() {
  if (auto* t = impl_->settledHere()) t->goTop(impl_->hideDeleted());
}
void Tables::skip(long count) {
  if (auto* t = impl_->settledHere()) t->skip(count, impl_->hideDeleted());
}
bool Tables::eof() {
  auto* t = impl_->settledHere();
  return t == nullptr || t->eof();
}
long Tables::recordNumber() {
  auto* t = impl_->settledHere();
  return t == nullptr ? 0 : t->recordNumber();
}
long Tables::recordCount() {
  auto* t = impl_->settledHere();
  return t == nullptr ? 0 : static_cast<long>(t->header.count);
}
bool Tables::deleted() {
  auto* t = impl_->settledHere();
  return t != nullptr && t->deleted();
}

Value Tables::field(std::string_view alias, std::string_view fieldName) {
  Area* a = impl_->byAlias(alias);
  if (a == nullptr) return Value();
  impl_->settle(*a);
  return a->table->fieldValue(fieldName);
}
Value Tables::field(std::string_view fieldName) {
  auto* t = impl_->settledHere();
  return t == nullptr ? Value() : t->fieldValue(fieldName);
}

bool Tables::passedOverInUse() const { return impl_->inUseSeen; }

bool Tables::packWouldMoveRecords(std::string_view name) {
  return table::hasDeletedRecords(impl_->env, hostPath(impl_->env, table::namesFor(name).table));
}

void Tables::setProgressObserver(ProgressObserver observer) { impl_->observer = std::move(observer); }

}  // namespace quern
