#include <algorithm>

#include "platform/table/engine_errors.h"
#include "platform/table/rewrite/rewrite.h"

namespace quern::table {
namespace {

// A long list of calls without an observation between them is carried out
// before it grows further.
constexpr size_t kMaxDue = 16;

// Another process opened the table during the rewrite: it was abandoned and
// the table is passed over, as a table in use is; nothing more is rewritten.
bool passedOver(OpenTable& t, const Failure& f, const WorkContext& c) {
  if (f.kind != Failure::Kind::InUse) return false;
  c.warn(f.description.empty() ? inUseNote(t) : f.description);
  t.exclusive = false;
  t.passedOver = true;
  return true;
}

// A memo file that cannot be copied faithfully is left byte for byte, its
// missing signature too.
void keptAsItIs(OpenTable& t) { t.signatureDue = false; }

}  // namespace

void sayNotes(OpenTable& t, const WorkContext& c) {
  for (const std::string& note : t.notes) c.warn(note);
  t.notes.clear();
}

Fraction WorkContext::fraction(const OpenTable& t, const char* what) const {
  if (!observer) return {};
  return [&obs = observer, &t, what](double f) { obs(t.tablePath, what, f); };
}

void packNow(OpenTable& t, const WorkContext& c) {
  while (const Failure f = packTable(t, c.fraction(t, "pack")))
    if (passedOver(t, f, c) || !retryAfter(f)) break;
  sayNotes(t, c);
  t.goTop(c.hideDeleted);
}

// A dry run's due work: the sizes it would leave, found by reading only.
void planNow(OpenTable& t, const FusedPlan& steps, bool packed, const AfterPack& known, const WorkContext& c) {
  while (const Failure f = c.dryRun->carryOut(t, steps, packed, known, c.fraction(t, "pack"), c.warn))
    if (!retryAfter(f)) break;
  t.goTop(c.hideDeleted);
}

bool memoPackNow(OpenTable& t, const MemoPackPlan& plan, const WorkContext& c) {
  for (;;) {
    const MemoPackOutcome o = memoPackTable(t, plan, c.fraction(t, "memo"));
    sayNotes(t, c);
    switch (o.kind) {
      case MemoPackOutcome::Kind::Done: t.goTop(c.hideDeleted); return true;
      case MemoPackOutcome::Kind::Kept: keptAsItIs(t); [[fallthrough]];
      case MemoPackOutcome::Kind::NotPossible:
        if (!o.note.empty()) c.warn(o.note);
        return false;
      case MemoPackOutcome::Kind::Failed:
        if (passedOver(t, o.failure, c) || !retryAfter(o.failure)) {
          t.goTop(c.hideDeleted);
          return false;
        }
        break;
    }
  }
}

void DueWork::pack(OpenTable& t, const WorkContext& c) {
  if (!t.exclusive || t.readOnly) return;
  // Packs in a row are one pack; a pack after a compaction that follows
  // a pack starts a new list.
  if (!steps_.empty() && steps_.back().pack) return;
  if (std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.pack; }) || steps_.size() >= kMaxDue)
    carryOut(&t, c);
  steps_.push_back({true, 0});
}

bool DueWork::memoPack(OpenTable& t, const MemoPackPlan& plan, const WorkContext& c) {
  if (!t.exclusive || t.readOnly || !t.hasMemo()) return false;
  // A dry run calls no progress routine: the compaction waits as any other.
  if (plan.perRecord && c.dryRun == nullptr) {
    // The routine's calls are observable: everything before goes first.
    carryOut(&t, c);
    return memoPackNow(t, plan, c);
  }
  // The check counts on the due compactions' results, found by their checks.
  if (steps_.size() >= kMaxDue || unchecked_) carryOut(&t, c);
  // The result is the one the call would have at once, found now by reading
  // only. The memo file is still the one there was: a reference that leads
  // nowhere in it does so for the due compactions too, and memos keep their
  // lengths, so the block numbers count the same. A compaction found to change
  // nothing is not carried out.
  // A dry run's table that a planned pack left sees its live records only.
  const bool liveOnly =
      t.planned.packed || std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.pack; });
  const uint32_t current = t.planned.memoBlockSize != 0 ? t.planned.memoBlockSize : t.memoHeader.blockSize;
  const uint32_t bs = plan.blockSize != 0 ? plan.blockSize : dueBlockSize_ != 0 ? dueBlockSize_ : current;
  // Larger blocks than a check over every record passed need fewer block numbers.
  if (checkedAll_ == 0 || bs < checkedAll_) {
    // A dry run's plan takes the pack's and the next compaction's figures from this reading.
    const MemoPackOutcome o = checkMemoPack(t, bs, liveOnly, nullptr, {}, c.dryRun != nullptr ? &afterPack_ : nullptr);
    switch (o.kind) {
      case MemoPackOutcome::Kind::Done:
        if (!liveOnly) checkedAll_ = bs;
        break;
      case MemoPackOutcome::Kind::Kept:
        keptAsItIs(t);
        c.warn(o.note);
        return false;
      case MemoPackOutcome::Kind::NotPossible: return false;
      case MemoPackOutcome::Kind::Failed:
        // A read error: the copy meets it at once, with the error handling.
        carryOut(&t, c);
        return memoPackNow(t, plan, c);
    }
  }
  dueBlockSize_ = bs;
  steps_.push_back({false, plan.blockSize});
  return true;
}

void DueWork::memoPackLater(OpenTable& t, const MemoPackPlan& plan, const WorkContext& c) {
  // A progress routine's calls are observable, and a dry run plans only
  // compactions whose result was found: both as with the answer.
  if (plan.perRecord || c.dryRun != nullptr) {
    memoPack(t, plan, c);
    return;
  }
  if (!t.exclusive || t.readOnly || !t.hasMemo()) return;
  if (steps_.size() >= kMaxDue) carryOut(&t, c);
  // The work finds what a check would: the one-pass rewrite leaves the files
  // of the calls one by one, and one by one each compaction says its line.
  unchecked_ = true;
  steps_.push_back({false, plan.blockSize});
}

void DueWork::afterSwitch(OpenTable& t, const SwitchAnswer& answer, const WorkContext& c) {
  t.switchWaits = false;
  t.releaseLeases();
  sayNotes(t, c);
  const Failure& f = answer.failure;
  if (answer.heldBack || (f && !passedOver(t, f, c) && retryAfter(f))) carryOut(&t, c);
}

void DueWork::carryOut(OpenTable* t, const WorkContext& c) {
  if (steps_.empty()) return;
  const std::vector<Step> steps = std::move(steps_);
  steps_.clear();  // taken before the work: an error that ends the program must not bring it back
  dueBlockSize_ = checkedAll_ = 0;
  unchecked_ = false;
  const AfterPack known = afterPack_;
  afterPack_ = {};
  if (t == nullptr) return;

  FusedPlan plan;
  bool packed = false;
  for (const Step& s : steps) {
    if (s.pack)
      packed = true;
    else
      (packed ? plan.after : plan.before).push_back(s.blockSize);
  }
  if (c.dryRun != nullptr) return planNow(*t, plan, packed, known, c);
  if (packed && steps.size() > 1) {
    for (;;) {
      // Only this pass's switch may wait: nothing of the work comes after it.
      t->switchQueue = c.switches;
      const FusedOutcome o = fusedPackTable(*t, plan, c.fraction(*t, "pack"));
      t->switchQueue = nullptr;
      sayNotes(*t, c);
      if (o.kind == FusedOutcome::Kind::Done) {
        for (const std::string& note : o.notes) c.warn(note);
        t->goTop(c.hideDeleted);
        return;
      }
      if (o.kind == FusedOutcome::Kind::OneByOne) break;
      if (passedOver(*t, o.failure, c) || !retryAfter(o.failure)) {
        t->goTop(c.hideDeleted);
        return;
      }
    }
  }
  for (const Step& s : steps) {
    if (!t->exclusive) break;  // passed over on the way
    if (s.pack) {
      packNow(*t, c);
    } else {
      MemoPackPlan p;
      p.blockSize = s.blockSize;
      memoPackNow(*t, p, c);
    }
  }
}

}  // namespace quern::table
