// The reader's fuzz work, shared by the fuzz target and the regression test
// that replays its inputs. Beyond not crashing, it checks the reader's promises:
//  - it refuses exactly what the engine's open refuses, with the same words;
//  - every record and memo reads as the engine reads it, and no memo read
//    gives more than was asked for or than the memo holds;
//  - nothing is written.
#pragma once

#include "fuzz/table_harness.h"
#include "platform/table/reader.h"

namespace quern::fuzz {

// The first byte picks the input's form: even, the rest is a table beside the
// sample memo file; odd, the rest is read as the FPT target reads its input.
inline void readerInput(const uint8_t* data, size_t size, MemEnv& env) {
  if (size == 0) return;
  if (data[0] % 2 == 0) {
    env.put(kTable, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    env.put(kMemo, sampleMemo());
  } else {
    tableAroundMemo(data + 1, size - 1, env);
  }
}

inline void exerciseReader(MemEnv& env) {
  if (env.get(kTable) == nullptr) return;
  const std::string dbf0 = bytes(env, kTable), fpt0 = bytes(env, kMemo);
  std::unique_ptr<table::TableReader> r;
  const table::Failure refused = table::TableReader::open(
      env, kTable, [] { return kMemo; }, &r);
  table::OpenParams p;
  p.tablePath = kTable;
  p.memoPath = [] { return kMemo; };
  p.exclusive = false;
  p.readOnly = true;
  std::unique_ptr<table::OpenTable> t;
  const table::Failure engine = table::OpenTable::open(env, p, &t);
  require(refused.kind == engine.kind && refused.description == engine.description,
          "the reader refuses what the engine refuses, in the same words");
  if (r && t) {
    require(r->count() == t->header.count, "the same record count");
    uint64_t n = 1;
    for (t->goTop(false); !t->eof() && n <= 2000; t->skip(1, false), ++n) {
      require(r->load(n), "every counted record loads");
      require(r->raw().size() == t->header.recordLength, "a record is its length");
      require(r->deleted() == t->deleted(), "the same deletion flag");
      for (size_t i = 0; i < r->fields().size(); ++i) {
        const dbf::Field& f = r->fields()[i];
        const std::string engineValue = show(t->fieldValue(f.name));
        if (!dbf::memoType(f.type)) {
          // Two fields of one name: the engine finds the first.
          if (t->header.find(f.name) == &t->header.fields[i])
            require(show(r->value(i)) == engineValue, "a field reads as the engine reads it");
          continue;
        }
        const table::MemoRef m = r->memo(i);
        std::string data;
        require(r->memoData(m, 0, 1 << 20, &data).isOk(), "a memo that is there reads");
        require(data.size() <= m.length || m.state != table::MemoRef::State::Here, "no more than the memo holds");
        std::string part;
        r->memoData(m, 3, 5, &part).ignore();
        require(part.size() <= 5 && part == data.substr(std::min<size_t>(3, data.size()), 5),
                "a part is the memo's part");
        if (t->header.find(f.name) == &t->header.fields[i] && m.length <= (1 << 20))
          require(show(Value(data)) == engineValue, "a memo reads as the engine reads it");
      }
    }
    require(!r->load(uint64_t{r->count()} + 1), "nothing past the count");
    require(!r->changedOnDisk(), "an unchanged table is unchanged");
  }
  r.reset();
  t.reset();
  require(bytes(env, kTable) == dbf0 && bytes(env, kMemo) == fpt0, "reading writes nothing");
}

}  // namespace quern::fuzz
