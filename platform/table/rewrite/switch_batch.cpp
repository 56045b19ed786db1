#include "platform/table/rewrite/switch_batch.h"

#include <map>
#include <string>

#include "platform/table/rewrite/operations.h"

namespace quern::table {
namespace {

using Kind = Failure::Kind;

struct Entry {
  PendingSwitch& p;
  std::optional<StagedCommit> commit;
  Failure failure;
  bool heldBack = false;
  bool going = true;  // still to take the next stage
  bool syncs = true;  // its folder is synced at the next barrier
};

// One sync of each folder of the entries that take part: a failure is the
// failure of every entry in that folder.
void barrier(std::vector<Entry>& entries, const std::function<void(Entry&, const Status&)>& failed) {
  std::map<std::string, Status> synced;
  for (Entry& e : entries) {
    if (!e.syncs) continue;
    auto [at, fresh] = synced.try_emplace(e.p.t.names.dir, Status::ok());
    if (fresh) at->second = e.p.t.names.folder->sync();
    if (!at->second) failed(e, at->second);
  }
}

void stop(Entry& e, Failure f) {
  e.failure = std::move(f);
  e.going = e.syncs = false;
}

Failure writeFailure(const Status& s) { return s ? Failure{} : Failure::of(Kind::Write, s); }

// The answer of a switch that went no further before its first rename
// (none for a step that went well).
Failure undecided(OpenTable& t, const Status& s) {
  if (s) return {};
  if (s.code() == Status::Code::Busy) return inUse(t);
  if (savedMeanwhile(s)) return savedOver(t, s);
  return Failure::of(Kind::Write, s);
}

// One step for every entry still going; a failure ends the entry's switch.
void forEachGoing(std::vector<Entry>& entries, const std::function<Failure(Entry&)>& step) {
  for (Entry& e : entries)
    if (e.going)
      if (Failure f = step(e)) stop(e, std::move(f));
}

}  // namespace

std::vector<SwitchAnswer> switchTogether(std::vector<std::unique_ptr<PendingSwitch>>& batch) {
  std::vector<Entry> entries;
  entries.reserve(batch.size());
  for (auto& p : batch) entries.push_back({*p, std::nullopt, {}});

  // The new names durable before the markers go: a power cut must not leave
  // an unmarked file at the shared name. The same sync makes the new tables'
  // names durable, which the intents need.
  barrier(entries, [](Entry& e, const Status& s) { stop(e, Failure::of(Kind::Write, s)); });
  // Each of these steps is taken by every table before the next step: one
  // journal commit then serves the files of several tables where the file
  // system has one.
  forEachGoing(entries, [](Entry& e) { return writeFailure(e.p.newTable->file().sync()); });
  forEachGoing(entries, [](Entry& e) {
    PendingSwitch& p = e.p;
    uint8_t head[fpt::kHeaderSize];
    fpt::encodeHeader(p.memoHeader.nextFree, static_cast<uint16_t>(p.memoHeader.blockSize), head);
    const Status s = p.newMemo->file().write(0, head, sizeof head);
    if (s) p.newMemo->file().startWriteback(0, sizeof head);
    return writeFailure(s);
  });
  forEachGoing(entries, [](Entry& e) { return writeFailure(e.p.newMemo->file().sync()); });
  forEachGoing(entries, [](Entry& e) {
    OpenTable& t = e.p.t;
    e.commit.emplace(t.env, t.names, e.p.moves, [&t] { return t.othersAsked(); });
    return undecided(t, e.commit->writeIntent());
  });
  forEachGoing(entries, [](Entry& e) { return undecided(e.p.t, e.commit->syncIntent()); });
  // The intents durable before any rename.
  barrier(entries, [](Entry& e, const Status& s) {
    e.commit->withdrawIntent();  // no rename has begun; the next open discards what is left
    stop(e, undecided(e.p.t, s));
  });
  // An error is told before anything after it goes past its point of no
  // return: a run that ends there leaves those tables as they were. A table
  // passed over for another program is no error.
  bool errorBefore = false;
  for (Entry& e : entries) {
    if (e.going && errorBefore) {
      // Its intent goes with the others' renames; the new files stay to discard.
      e.commit->withdrawIntent();
      e.heldBack = true;
      e.going = false;
    }
    if (e.going) {
      if (Status s = e.commit->rename(); !s) {
        e.going = false;
        // A switch abandoned for another program has its intent's removal synced with the renames.
        e.syncs = e.commit->abandoned();
        e.failure = e.commit->decided() ? Failure::of(Kind::Write, s) : undecided(e.p.t, s);
      }
    }
    errorBefore = errorBefore || (e.failure && e.failure.kind != Kind::InUse);
  }
  // The renames durable before the intents go.
  barrier(entries, [](Entry& e, const Status& s) {
    if (e.going) stop(e, Failure::of(Kind::Write, s));
  });
  for (Entry& e : entries) e.syncs = e.going;
  for (Entry& e : entries) {
    if (!e.going) continue;
    if (Status s = e.commit->clearUp(); !s) stop(e, Failure::of(Kind::Write, s));
  }
  // The intents' removal durable: an intent brought back after a later edit
  // in place would stop the next open.
  barrier(entries, [](Entry& e, const Status& s) { stop(e, Failure::of(Kind::Write, s)); });

  std::vector<SwitchAnswer> answers;
  for (Entry& e : entries) {
    PendingSwitch& p = e.p;
    OpenTable& t = p.t;
    const bool stands = !e.failure || (e.commit && e.commit->decided());
    if (stands) {
      noteOpenDuringSwitch(t);
      // The switch stands: the new files are the table now. After a failure
      // the names are finished here if the folder lets us; otherwise the next open does.
      if (e.failure) {
        // Recovery reads the old files whole (their checksums) through handles
        // of its own, which our leases on them would refuse.
        t.releaseLeases();
        recover(t.env, t.names).ignore();  // what this cannot finish, the next open does
      }
      t.adopt(p.newTable->keep(), p.headerBytes, p.tableSize);
      t.adoptMemo(p.newMemo->keep(), p.memoHeader, p.memoSize);
    }
    answers.push_back({std::move(e.failure), e.heldBack});
  }
  return answers;
}

}  // namespace quern::table
