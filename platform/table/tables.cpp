// The work areas: which table is open where, under which alias, and which
// area is current. The work itself is in rewrite/ (rewrite/rewrite.h); failures meet the
// default error handling through engine_errors.h.
#include "platform/table/tables.h"

#include <algorithm>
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

// The size of a table's files above which its rewrite takes long enough for
// the tables whose switches wait to be given up first.
constexpr uint64_t kLongWork = uint64_t{32} << 20;

// A table closed with its switch waiting in the batch.
struct Waiting {
  table::OpenTable* table;
  std::unique_ptr<table::OpenTable> owned;  // from the end of its close on
  table::DueWork redo;                      // the close's work, for a retry after the switch
  std::vector<std::function<void()>> then;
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
    if (said.insert(line).second) warn(line);
  };
  // Every line comes after the lines of the tables whose switches wait.
  void warn(const std::string& line) {
    finishSwitches();
    warnings.warn(line);
  }
  bool hideDeleted() const { return settings.on(Setting::Deleted); }
  table::WorkContext context() { return {observer, warnOnce, hideDeleted(), dryRun.get()}; }

  size_t groupMost = 0;
  table::SwitchQueue switches;
  std::vector<Waiting> waiting;
  bool finishing = false;
  void finishSwitches();
  // Whether the table at `tablePath` is one whose switch waits.
  bool waits(const std::string& tablePath);
  bool othersAskForWaiting() {
    return std::any_of(waiting.begin(), waiting.end(), [](const Waiting& w) { return w.table->othersAsked(); });
  }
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

void Tables::Impl::finishSwitches() {
  if (finishing || waiting.empty()) return;
  finishing = true;
  std::vector<std::unique_ptr<table::PendingSwitch>> batch = std::move(switches.batch);
  switches.batch.clear();
  std::vector<table::SwitchAnswer> answers = table::switchTogether(batch);
  std::vector<table::OpenTable*> switched;
  for (const auto& p : batch) switched.push_back(&p->t);
  batch.clear();  // the new files of a switch that went no further go first, as after one switch
  // A table still in its close whose switch is not made yet stays.
  std::vector<Waiting> done, stay;
  for (Waiting& w : waiting) {
    const bool made = std::find(switched.begin(), switched.end(), w.table) != switched.end();
    (made || w.owned ? done : stay).push_back(std::move(w));
  }
  waiting = std::move(stay);
  try {
    for (Waiting& w : done) {
      for (size_t i = 0; i < switched.size(); ++i)
        if (switched[i] == w.table) w.redo.afterSwitch(*w.table, answers[i], context());
      if (w.table->passedOver) inUseSeen = true;
      if (w.owned) w.owned->writeDueSignature();
      w.owned.reset();
      for (const auto& then : w.then) then();
    }
  } catch (...) {
    finishing = false;
    throw;
  }
  finishing = false;
}

bool Tables::Impl::waits(const std::string& tablePath) {
  if (waiting.empty()) return false;
  DirEntry e;
  const bool known = env.stat(tablePath, &e).isOk();
  for (const Waiting& w : waiting)
    if (w.table->tablePath == tablePath || (known && w.table->dbf && w.table->dbf->id() == e.id)) return true;
  return false;
}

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
    // A table whose switch waits is opened again on its new files.
    if (impl_->waits(params.tablePath)) impl_->finishSwitches();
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
      impl_->warn(toUtf8(memo ? dos.memo : dos.table) + ": in use by another program; passed over");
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
  Impl& m = *impl_;
  Area& a = m.here();
  if (m.groupMost == 0 || !a.table || m.dryRun) {
    m.settle(a);
    a.clear();
    return;
  }
  // A waiting table keeps its leases, so another program's open of it waits:
  // the batch is made before a long piece of work, and once one was asked for.
  if (a.table->tableSize + a.table->memoSize > kLongWork || m.othersAskForWaiting()) m.finishSwitches();
  // The entry is there from the start: a line said during the work makes the switch at once.
  m.waiting.push_back({a.table.get(), nullptr, a.due, {}});
  table::WorkContext c = m.context();
  c.switches = &m.switches;
  // The table's switch waits, or it is closed as without a batch (made
  // already, none to make); the entry is settled also when the work ends the program.
  auto settled = [&m, &a] {
    const auto mine = std::find_if(m.waiting.begin(), m.waiting.end(),
                                   [&a](const Waiting& w) { return w.table == a.table.get(); });
    if (a.table->switchWaits) {
      mine->owned = std::move(a.table);
      a.alias.clear();
      return true;
    }
    if (mine != m.waiting.end()) m.waiting.erase(mine);
    return false;
  };
  try {
    a.due.carryOut(a.table.get(), c);
  } catch (...) {
    settled();
    throw;
  }
  if (a.table->passedOver) m.inUseSeen = true;
  if (!settled()) {
    a.clear();
    return;
  }
  if (m.waiting.size() >= m.groupMost) m.finishSwitches();
}

void Tables::groupSwitches(size_t most) {
  impl_->groupMost = most;
  if (most == 0) impl_->finishSwitches();
}

void Tables::afterSwitches(std::function<void()> then) {
  if (impl_->waiting.empty())
    then();
  else
    impl_->waiting.back().then.push_back(std::move(then));
}

void Tables::finishSwitches() { impl_->finishSwitches(); }

void Tables::finishSwitchesOf(std::string_view name) {
  if (impl_->waits(table::hostTablePath(impl_->env, table::namesFor(name)))) impl_->finishSwitches();
}

void Tables::closeAll() {
  impl_->finishSwitches();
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
