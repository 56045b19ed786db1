#include <algorithm>

#include "fileio/fileio.h"
#include "packer/packer.h"
#include "platform/console/console.h"
#include "platform/core/errors.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/host/files.h"
#include "platform/runtime/runtime.h"
#include "platform/script/expr.h"
#include "platform/script/memvars.h"

namespace quern {

bool ISNUMERIC(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::string_view("+-.1234567890").find(c) != std::string_view::npos; });
}

namespace {

// Spaces and tabs around names, "=" and values are blanks.
std::string trimBlanks(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

bool acceptedName(const std::string& name) {
  Value* accepted = memvars().find("CONFARRAY");
  if (accepted == nullptr || !accepted->isList()) return false;
  return std::any_of(accepted->list()->begin(), accepted->list()->end(),
                     [&](const Value& entry) { return entry.isText() && textEquals(entry.text(), name); });
}

Value configValue(const std::string& parm) {
  if (ISNUMERIC(parm)) {
    // A numeric-looking value that is no valid expression (".", "1.2.3") stays text.
    if (auto number = evaluateArithmetic(parm)) return *number;
    return Value(parm);
  }
  const std::string up = upper(parm);
  if (at(up, "TRUE .T. YES") > 0) return Value(true);
  if (at(up, "FALSE .F. NO") > 0) return Value(false);
  return Value(parm);
}

}  // namespace

void CONFIG(const std::string& file) { CONFIG(file, {}); }

void CONFIG(const std::string& file, const std::vector<std::string>& textNames) {
  QUERN_ROUTINE("CONFIG");
  Memvars::Scope scope(memvars());
  memvars().declarePrivate("PARNAME");
  memvars().declarePrivate("PARM");
  DosFiles& fs = files();
  if (!fs.exists(file)) return;
  int handle = fs.open(file, DosFiles::kRead);
  // Lines end with LF, and a CR before it is dropped, so that files written on
  // Linux read as well as those written with CR LF.
  const ReadLineOptions lines{1, 512, "\n"};
  bool first = true;
  while (!FEOF(fs, handle)) {
    QUERN_LINE();
    std::string line = FREADLN(fs, handle, lines);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Editors on Linux may start the file with a UTF-8 byte-order mark.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    long cut = at("&&", line);
    if (cut == 0) cut = at("//", line);
    if (cut > 0) line = left(line, cut - 1);
    long eq = at("=", line);
    if (eq == 0) continue;
    const std::string name = trimBlanks(upper(left(line, eq - 1)));
    const std::string parm = trimBlanks(substr(line, eq + 1));
    memvars().assign("PARNAME", Value(name));
    memvars().assign("PARM", Value(parm));
    // An empty name matches every accepted entry but names no variable.
    if (name.empty() || !acceptedName(name)) continue;
    if (isBlankText(parm)) continue;
    const bool asText = std::find(textNames.begin(), textNames.end(), Memvars::normalize(name)) != textNames.end();
    memvars().assign(name, asText ? Value(parm) : configValue(parm));
  }
  fs.close(handle);
}

void SETPUBLIC() {
  QUERN_ROUTINE("SETPUBLIC");
  memvars().declarePublic("CONFARRAY", Value::makeList({Value("BASEDIR")}));
  Settings& s = settings();
  s.set(Setting::Printer, Value("OFF"));
  s.set(Setting::Bell, Value("OFF"));
  s.set(Setting::Scoreboard, Value("OFF"));
  s.set(Setting::Escape, Value("ON"));
  s.set(Setting::DateFormat, Value(at("YYYY", upper(s.dateFormat())) > 0 ? "dd.mm.yyyy" : "dd.mm.yy"));
  s.set(Setting::Deleted, Value("OFF"));
  s.set(Setting::Exclusive, Value("ON"));
  s.set(Setting::Intensity, Value("ON"));
  QUERN_LINE();
  // The database folder is a folder name: a value such as 12 or YES stays the text written.
  CONFIG("ATRIUM.INI", {"BASEDIR"});
  Value* basedir = memvars().find("BASEDIR");
  if (basedir == nullptr) {
    memvars().declarePublic("BASEDIR", Value(""));
    basedir = memvars().find("BASEDIR");
  }
  if (!basedir->isText()) argumentError(op::kSetPublic);
  // A folder written the Linux way (/srv/db) gets a slash, so the report's names read naturally.
  std::string& folder = basedir->text();
  const bool linuxStyle = at("/", folder) > 0 && at("\\", folder) == 0;
  const std::string last = right(folder, 1);
  if (last != "\\" && !(linuxStyle && last == "/")) folder += linuxStyle ? "/" : "\\";
}

}  // namespace quern
