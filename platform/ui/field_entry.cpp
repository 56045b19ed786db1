#include "platform/ui/field_entry.h"

#include <optional>

#include "platform/core/cp866.h"
#include "platform/script/routines.h"
#include "platform/ui/picture.h"

namespace quern {
namespace {

constexpr int kStatusRow = 0;
constexpr int kInsertMarkCol = 60;
constexpr int kMessageCol = 66;
constexpr Tone kBell{800, 3};

bool isTypedChar(int k) { return k >= 32 && k <= 255 && k != 127; }

// A text on the status row that gives back the cells under it when it goes.
class StatusText {
 public:
  StatusText(Console& con, int col) : con_(con), col_(col) {}
  ~StatusText() { hide(); }
  void show(const std::string& text) {
    if (shown_ == text) return;
    hide();
    under_.clear();
    for (size_t i = 0; i < text.size(); ++i)
      under_.push_back({con_.cells().ch(kStatusRow, col_ + static_cast<int>(i)),
                        con_.cells().attr(kStatusRow, col_ + static_cast<int>(i))});
    for (size_t i = 0; i < text.size(); ++i)
      con_.cells().put(kStatusRow, col_ + static_cast<int>(i), text[i], con_.colours().standard());
    shown_ = text;
  }
  void hide() {
    for (size_t i = 0; i < under_.size(); ++i)
      con_.cells().put(kStatusRow, col_ + static_cast<int>(i), under_[i].first, under_[i].second);
    under_.clear();
    shown_.clear();
  }

 private:
  Console& con_;
  int col_;
  std::string shown_;
  std::vector<std::pair<char, uint8_t>> under_;
};

uint8_t activeAttr(const EntryServices& with) {
  const ColourSetting& c = with.console.colours();
  return with.settings.on(Setting::Intensity) ? c.enhanced() : c.standard();
}
uint8_t inactiveAttr(const EntryServices& with) {
  const ColourSetting& c = with.console.colours();
  return with.settings.on(Setting::Intensity) ? c.attr(5) : c.standard();
}

Value readValue(const EntryField& f) {
  Value v = f.read();
  // A field edits a text, a number, a date or a logical.
  if (!v.isText() && !v.isNumber() && !v.isDate() && !v.isLogical()) argumentError(op::kGet);
  return v;
}

// The edit of one field: its text in the positions of its mask, and the cursor.
class FieldEditor {
 public:
  FieldEditor(const EntryServices& with, const EntryField& f, StatusText& insertMark, StatusText& message)
      : with_(with),
        f_(f),
        original_(readValue(f)),
        picture_(parsePicture(f.picture)),
        insertMark_(insertMark),
        message_(message) {
    mask_ = editMask(original_, picture_, with_.settings.dateFormat());
    text_ = maskedText(original_, mask_, picture_, with_.settings.dateFormat());
    shownFirst_ = text_;
    pos_ = first();
  }

  // Edits until a key asks to leave and `leaves(key)` allows it; returns that
  // key. The variable then holds the value (or, after Esc, the one it had).
  int run(const std::function<bool(int)>& leaves) {
    for (;;) {
      draw(activeAttr(with_));
      placeCursor();
      const int k = with_.keyboard.wait();
      message_.hide();
      const bool firstKey = firstKey_;
      firstKey_ = false;
      switch (k) {
        case key::kEsc:
          if (!with_.settings.on(Setting::Escape)) break;
          if (stored_) f_.write(original_);
          finish();
          return k;
        case key::kEnter:
        case key::kUp:
        case key::kDown:
        case key::kPgUp:
        case key::kPgDn:
          if (leaves(k) && store()) {
            finish();
            return k;
          }
          break;
        case key::kLeft: pos_ = previous(pos_).value_or(pos_); break;
        case key::kRight: pos_ = following(pos_).value_or(pos_); break;
        case key::kHome: pos_ = first(); break;
        case key::kEnd: pos_ = afterLastFilled(); break;
        case key::kBackspace:
          if (auto p = previous(pos_)) {
            pos_ = *p;
            remove(pos_);
          }
          break;
        case key::kDel: remove(pos_); break;
        case key::kIns:
          with_.settings.set(Setting::Insert, Value(!with_.settings.on(Setting::Insert)));
          firstKey_ = firstKey;  // the mode changes nothing in the field
          break;
        case key::kCtrlY:
          for (size_t i = pos_; i < text_.size(); ++i)
            if (isEditable(i)) text_[i] = ' ';
          break;
        default:
          if (!isTypedChar(k)) {
            firstKey_ = firstKey;  // a key the entry ignores changes nothing in the field either
            break;
          }
          if (firstKey && (picture_.clearOnFirstKey || original_.isNumber())) clear();
          if (type(static_cast<char>(k))) break;
          // Typed past the end.
          entryBell(with_);
          if (leaves(k) && store()) {
            finish();
            return k;
          }
          pos_ = lastEditable();
          break;
      }
    }
  }

  // Writes the part of the text that the field's width shows around the cursor.
  void draw(uint8_t attr) {
    if (pos_ < offset_) offset_ = pos_;
    if (width() > 0 && pos_ >= offset_ + width()) offset_ = pos_ - width() + 1;
    std::string visible = offset_ < text_.size() ? text_.substr(offset_, width()) : "";
    visible.resize(width(), ' ');
    with_.console.writeAt(f_.row, f_.col, visible, attr);
  }

 private:
  size_t width() const { return picture_.scrollWidth ? static_cast<size_t>(*picture_.scrollWidth) : text_.size(); }
  void placeCursor() {
    Console& con = with_.console;
    const bool insert = with_.settings.on(Setting::Insert);
    con.setCursorShape(insert ? Console::CursorShape::Block : Console::CursorShape::Line);
    con.setCursor(f_.row, f_.col + static_cast<int>(std::min(pos_ - offset_, width())));
    if (insert && with_.settings.on(Setting::Scoreboard))
      insertMark_.show("Ins");
    else
      insertMark_.hide();
  }

  bool isEditable(size_t i) const { return editable(mask_, i, original_.kind()); }
  size_t first() const {
    for (size_t i = 0; i < text_.size(); ++i)
      if (isEditable(i)) return i;
    return 0;
  }
  size_t lastEditable() const {
    for (size_t i = text_.size(); i-- > 0;)
      if (isEditable(i)) return i;
    return 0;
  }
  std::optional<size_t> following(size_t p) const {
    for (size_t i = p + 1; i < text_.size(); ++i)
      if (isEditable(i)) return i;
    return std::nullopt;
  }
  std::optional<size_t> previous(size_t p) const {
    for (size_t i = p; i-- > 0;)
      if (isEditable(i)) return i;
    return std::nullopt;
  }
  size_t afterLastFilled() const {
    for (size_t i = text_.size(); i-- > 0;)
      if (isEditable(i) && text_[i] != ' ') return following(i).value_or(i);
    return first();
  }
  // The last position of the run of editable positions that holds p.
  size_t runEnd(size_t p) const {
    while (p + 1 < text_.size() && isEditable(p + 1)) ++p;
    return p;
  }
  void clear() {
    for (size_t i = 0; i < text_.size(); ++i)
      if (isEditable(i)) text_[i] = ' ';
    pos_ = first();
  }
  void remove(size_t p) {
    if (!isEditable(p)) return;
    size_t end = runEnd(p);
    text_.erase(p, 1);
    text_.insert(end, 1, ' ');
  }

  // Puts a typed character at the cursor; false when it runs past the end.
  bool type(char c) {
    if (original_.isNumber() && c == '.' && mask_.find('.') != std::string::npos) {
      toDecimals();
      return true;
    }
    if (!isEditable(pos_)) return false;  // a field with no positions at all
    auto stored = acceptTyped(mask_[pos_], c, original_.kind(), picture_.upper);
    if (!stored) return true;  // refused: the field stays as it was
    if (with_.settings.on(Setting::Insert)) {
      size_t end = runEnd(pos_);
      if (text_[end] != ' ') {  // nothing is pushed out of the field
        entryBell(with_);
        return true;
      }
      text_.erase(end, 1);
      text_.insert(pos_, 1, ' ');
    }
    text_[pos_] = *stored;
    auto next = following(pos_);
    if (!next) return false;
    pos_ = *next;
    return true;
  }

  // "." in a number: the whole part moves right against the point, the cursor after it.
  void toDecimals() {
    const size_t point = mask_.find('.');
    std::string whole;
    for (size_t i = 0; i < point; ++i)
      if (isEditable(i) && text_[i] != ' ') whole += text_[i];
    for (size_t i = point; i-- > 0;)
      if (isEditable(i)) {
        text_[i] = whole.empty() ? ' ' : whole.back();
        if (!whole.empty()) whole.pop_back();
      }
    pos_ = following(point).value_or(pos_);
  }

  // Stores the edited value and asks the validation; false keeps the user here.
  bool store() {
    // Untouched, the value stays exactly as it was (a number too wide for its
    // picture, decimals the picture does not show).
    auto value = text_ == shownFirst_ ? std::optional<Value>(original_)
                                      : valueFromMasked(text_, mask_, original_, with_.settings.dateFormat());
    if (!value) {
      if (with_.settings.on(Setting::Scoreboard)) message_.show(cp("Неверная дата"));
      entryBell(with_);
      return false;
    }
    f_.write(*value);
    stored_ = true;
    return !f_.valid || f_.valid(*value);
  }

  void finish() {
    insertMark_.hide();
    with_.console.setCursorShape(Console::CursorShape::Line);
  }

  const EntryServices& with_;
  const EntryField& f_;
  Value original_;
  Picture picture_;
  StatusText& insertMark_;
  StatusText& message_;
  std::string mask_;
  std::string text_;
  std::string shownFirst_;
  size_t pos_ = 0;
  size_t offset_ = 0;
  bool firstKey_ = true;
  bool stored_ = false;
};

}  // namespace

void entryBell(const EntryServices& with) {
  if (with.settings.on(Setting::Bell)) with.speaker.tone(kBell.frequency, kBell.ticks);
}

void showField(const EntryServices& with, const EntryField& field) {
  StatusText none(with.console, kInsertMarkCol), message(with.console, kMessageCol);
  const int row = with.console.row(), col = with.console.col();
  FieldEditor(with, field, none, message).draw(inactiveAttr(with));
  with.console.setCursor(row, col);
}

int readFields(const EntryServices& with, const std::vector<EntryField>& fields, size_t first) {
  if (fields.empty()) return 0;
  for (const auto& f : fields) showField(with, f);
  StatusText insertMark(with.console, kInsertMarkCol), message(with.console, kMessageCol);
  const bool exitSwitch = with.settings.on(Setting::Exit);
  size_t i = std::min(first, fields.size() - 1);
  const size_t last = fields.size() - 1;
  for (;;) {
    auto leaves = [&](int k) {
      if (k == key::kUp) return i > 0 || exitSwitch;
      if (k == key::kDown) return i < last || exitSwitch;
      return true;
    };
    FieldEditor editor(with, fields[i], insertMark, message);
    const int k = editor.run(leaves);
    showField(with, fields[i]);
    switch (k) {
      case key::kEsc:
      case key::kPgUp:
      case key::kPgDn: return k;
      case key::kUp:
        if (i == 0) return k;
        --i;
        break;
      default:  // Enter, Down, typing past the end
        if (i == last) return k;
        ++i;
        break;
    }
  }
}

}  // namespace quern
