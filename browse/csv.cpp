/*
 * Turns one open table into CSV text, handing the output piece by piece to a callback. The header
 * row comes first, then each record is loaded and its fields appended to a line buffer that is
 * written at the row's end, or earlier when a memo fills it. The reader holds one current record,
 * so a record has to be loaded before its fields, memos or deletion mark are asked for.
 */
#include "csv.h"

#include <quern/platform/core/codepages.h>

#include <string>

#include "values.h"

namespace quern::browse {
namespace {

constexpr size_t kMemoPiece = 64 * 1024;
constexpr uint64_t kProgressStep = 4096;

std::string quoted(std::string_view s, bool always) {
  if (!always && s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool csvColumn(const dbf::Field& f) {
  // The hidden field of null flags (type 0) is the table's bookkeeping, not data.
  return f.type != '0';
}

}  // namespace

CsvResult writeCsv(table::TableReader& r, const std::function<bool(std::string_view)>& write, const CsvOptions& o) {
  const auto& fields = r.fields();
  std::string line;
  bool first = true;
  for (const dbf::Field& f : fields) {
    if (!csvColumn(f)) continue;
    line += (first ? "" : ",") + quoted(tableTextToUtf8(r.facts().codePage, f.name), false);
    first = false;
  }
  line += "\r\n";
  if (!write(line)) return CsvResult::WriteFailed;
  std::string piece;
  for (uint64_t n = 1; n <= r.count(); ++n) {
    if (o.progress && n % kProgressStep == 0 && !o.progress(n)) return CsvResult::Stopped;
    if (!r.load(n)) return CsvResult::ReadFailed;
    if (r.deleted() && !o.withDeleted) continue;
    line.clear();
    first = true;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!csvColumn(fields[i])) continue;
      if (!first) line += ',';
      first = false;
      if (!fields[i].memo()) {
        line += quoted(csvText(r, i), false);
        continue;
      }
      // A memo bypasses quoted(), since its opening and closing quotes may go out in different
      // writes.
      const table::MemoRef m = r.memo(i);
      if (m.state != table::MemoRef::State::Here) continue;  // no memo: an empty field
      line += '"';
      for (uint64_t at = 0; at < m.length; at += kMemoPiece) {
        if (!r.memoData(m, at, kMemoPiece, &piece).isOk()) return CsvResult::ReadFailed;
        std::string text = tableTextToUtf8(r.facts().codePage, piece);
        // After an insertion at q the original quote sits at q + 1, so the search resumes at q +
        // 2; from q + 1 it would find the same quote for ever. For a"b, q is 1, the text becomes
        // a""b and the search goes on at 3.
        for (size_t q = text.find('"'); q != std::string::npos; q = text.find('"', q + 2)) text.insert(q, 1, '"');
        line += text;
        if (line.size() >= kMemoPiece) {
          if (!write(line)) return CsvResult::WriteFailed;
          line.clear();
        }
        if (piece.size() < kMemoPiece) break;  // the memo file ended early
      }
      line += '"';
    }
    line += "\r\n";
    if (!write(line)) return CsvResult::WriteFailed;
  }
  return CsvResult::Done;
}

}  // namespace quern::browse
