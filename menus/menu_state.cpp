#include "menus/menu_state.h"

#include <algorithm>
#include <cmath>

#include "menus/menus.h"
#include "platform/core/text.h"
#include "platform/script/routines.h"

namespace quern {

Value& menuVar(std::string_view name) {
  Value* v = memvars().find(name);
  if (v == nullptr) noVariable(Memvars::normalize(name));
  return *v;
}

long menuWhole(std::string_view name) {
  const Value& v = menuVar(name);
  if (!v.isNumber() || !std::isfinite(v.num())) argumentError(op::kAdd);
  return static_cast<long>(v.num());
}

ValueList& menuItems(const Value& menuArray) {
  if (!menuArray.isList()) argumentError(op::kIndex);
  return *menuArray.list();
}

namespace {

// Kept inside the code block of B, so the view can be found again from the
// value; evaluating the block does nothing.
struct BrowseHandle {
  std::shared_ptr<BrowseView> view;
  Value operator()(std::vector<Value>&) const { return Value(); }
};

}  // namespace

Value browseValue(std::shared_ptr<BrowseView> view) { return Value::makeBlock(BrowseHandle{std::move(view)}); }

BrowseView& browseOf(const Value& b, std::string_view operation) {
  const BrowseHandle* handle = b.isBlock() ? b.block()->target<BrowseHandle>() : nullptr;
  if (handle == nullptr) argumentError(operation);
  return *handle->view;
}

bool moveByKey(int key, bool pageDownAtLast) {
  BrowseView& b = browseOf(menuVar("B"), op::kBrowseVariable);
  switch (key) {
    case key::kUp:
      b.up();
      return true;
    case key::kDown:
      b.down();
      return true;
    case key::kPgDn:
      if (pageDownAtLast || menuWhole("N") != static_cast<long>(menuItems(menuVar("MENUARRAY")).size())) b.pageDown();
      return true;
    case key::kPgUp:
      if (menuWhole("N") != 1) b.pageUp();
      return true;
    case key::kEnd:
    case key::kCtrlPgDn:
      b.goBottom();
      return true;
    case key::kHome:
    case key::kCtrlPgUp:
      b.goTop();
      return true;
    default:
      return false;
  }
}

int firstItemOf(std::optional<long> first, size_t count) {
  if (count == 0) return 0;
  return static_cast<int>(std::clamp(first.value_or(1), 1L, static_cast<long>(count)));
}

Value handlerValue(void (*handler)(int)) {
  return Value::makeBlock([handler](std::vector<Value>& args) {
    handler(intArg(args, 0, op::kEval));
    return Value();
  });
}

bool keepsWindow(const Value& saver) { return saver.isText() && upper(left(saver.text(), 4)) == "SAVE"; }

std::optional<std::string> textOrNothing(const Value& v) {
  if (!v.isText() || isBlankText(v.text())) return std::nullopt;
  return v.text();
}

BrowseMenuCall::BrowseMenuCall(int top, int left, int bottom, int right, const Value& menuArray,
                               const std::optional<std::string>& title, const std::optional<std::string>& menuColor,
                               const std::optional<std::string>& titleColor)
    : screen_(console().save()), color_(console().colorText()), scope_(memvars()) {
  auto textOrNil = [](const std::optional<std::string>& t) { return t ? Value(*t) : Value(); };
  declare("YTOP", Value::num(top));
  declare("XLEFT", Value::num(left));
  declare("YBOTTOM", Value::num(bottom));
  declare("XRIGHT", Value::num(right));
  declare("MENUARRAY", menuArray);
  declare("B", Value());
  declare("TITLE", textOrNil(title));
  declare("MENUCOLOR", textOrNil(menuColor));
  declare("TITLECOLOR", textOrNil(titleColor));
}

BrowseMenuCall::~BrowseMenuCall() {
  const Value* saver = memvars().find("SAVER");
  if (saver == nullptr || !keepsWindow(*saver)) console().restore(screen_);
  console().setColor(color_);
}

void BrowseMenuCall::run(const Value& handler, const std::function<void()>& afterFormat) {
  const int top = static_cast<int>(menuWhole("YTOP")), left = static_cast<int>(menuWhole("XLEFT"));
  const int bottom = static_cast<int>(menuWhole("YBOTTOM")), right = static_cast<int>(menuWhole("XRIGHT"));
  const Value menuArray = menuVar("MENUARRAY");
  const size_t count = menuItems(menuArray).size();
  declare("LOGFLAG", Value::makeList(ValueList(count)));
  FORMMENUAR(left, right, menuItems(menuArray), *menuVar("LOGFLAG").list());
  if (afterFormat) afterFormat();
  SAYMENUWIN(top, left, bottom, right, textOrNothing(menuVar("TITLE")), textOrNothing(menuVar("MENUCOLOR")),
             textOrNothing(menuVar("TITLECOLOR")));
  auto view = CREATEMENU(top, left, bottom, right, menuArray, menuVar("LOGFLAG"));
  menuVar("B") = browseValue(view);
  BROWSEMENU(*view, handler);
}

}  // namespace quern
