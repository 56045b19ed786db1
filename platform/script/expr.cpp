/*
 * Turns the text of an expression into a tree and runs it. The Lexer cuts tokens on demand, the
 * Parser has one method per level of precedence and builds Nodes, and run() walks the finished
 * tree over a Memvars, handing operators to compare() and the arithmetic helpers. Calls are
 * resolved while parsing, so run() only follows stored pointers. Nesting is bounded twice, by
 * depth while parsing and by height for the run. literalForm() goes the other way and writes a
 * value as source text.
 */
#include "platform/script/expr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/cp866.h"
#include "platform/core/date.h"
#include "platform/core/errors.h"
#include "platform/core/number.h"
#include "platform/core/text.h"
#include "platform/script/compare.h"
#include "platform/script/memvars.h"

namespace quern {

// One step of the tree; kind decides which fields count. Operands sit in kids in source order:
// Choose has the condition and then the two values, Call its arguments. A fresh node is a Literal
// holding NIL.
struct Expression::Node {
  enum class Kind {
    Literal,
    List,
    Variable,
    Reference,
    Assign,
    Call,
    Negate,
    Binary,
    Compare,
    And,
    Or,
    Not,
    Choose,
    Sequence,
    Block
  };
  Kind kind = Kind::Literal;
  Value literal;
  std::string name;
  char op = 0;
  Comparison comparison = Comparison::Equals;
  // Borrowed from the routine table given to parse(), which must therefore outlive the expression
  // and every block made from it.
  const RoutineFn* routine = nullptr;
  std::vector<Node> kids;
  // A code block: its parameters and its body, shared with every block value
  // made from it, so a block outlives the expression that wrote it.
  std::vector<std::string> params;
  std::shared_ptr<const Node> body;
  int line = 1;    // of the text where a code block begins, for its frame on the call chain
  int height = 1;  // of the tree below, which bounds the recursion of evaluation
};

namespace {

using Node = Expression::Node;
constexpr int kMaxDepth = 200;                 // bounds the parser's recursion on hostile input
constexpr int kMaxHeight = 2000;               // bounds the evaluator's: a chain 1+1+...+1 nests too
constexpr const char* kBlockForm = "{||...}";  // a code block as the system writes it

enum class Tok { End, Number, Text, Name, True, False, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // the number as written, the text's bytes, the name, the punctuation
  size_t pos = 0;
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // The line (from 1) of the text that holds byte `pos`.
  int lineAt(size_t pos) const {
    return 1 + static_cast<int>(std::count(s_.begin(), s_.begin() + static_cast<long>(std::min(pos, s_.size())), '\n'));
  }

  Token next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
    Token t;
    t.pos = pos_;
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    // A dot starts a number only when a digit follows, so .5 is a number and .T. is left to the
    // tests below. A sign is not part of the token; unary() takes it.
    if (isDigit(c) || (c == '.' && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1]))) {
      size_t start = pos_;
      while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
      if (pos_ < s_.size() && s_[pos_] == '.') {
        ++pos_;
        while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
      }
      t.kind = Tok::Number;
      t.text = s_.substr(start, pos_ - start);
      return t;
    }
    if (c == '"' || c == '\'') {
      // There is no escape: the text runs to the next quote of the same sort, so 'say "no"' keeps
      // its double quotes.
      size_t end = s_.find(c, pos_ + 1);
      if (end == std::string_view::npos) throw SyntaxError("unterminated text", pos_);
      t.kind = Tok::Text;
      t.text = s_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return t;
    }
    // The dot two bytes on tells .N. from .NOT., whose third byte is a letter.
    if (c == '.' && pos_ + 2 < s_.size() && s_[pos_ + 2] == '.') {
      char l = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_ + 1])));
      if (l == 'T' || l == 'Y' || l == 'F' || l == 'N') {
        t.kind = l == 'T' || l == 'Y' ? Tok::True : Tok::False;
        pos_ += 3;
        return t;
      }
    }
    if (c == '.') {
      // .AND., .OR., .NOT. in any letter case.
      for (std::string_view word : {".AND.", ".OR.", ".NOT."}) {
        if (upper(s_.substr(pos_, word.size())) != word) continue;
        t.kind = Tok::Punct;
        t.text = word;
        pos_ += word.size();
        return t;
      }
    }
    if (isNameStart(c)) {
      size_t start = pos_;
      while (pos_ < s_.size() && isNameChar(s_[pos_])) ++pos_;
      t.kind = Tok::Name;
      t.text = s_.substr(start, pos_ - start);
      return t;
    }
    if (c == ':' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') {
      t.kind = Tok::Punct;
      t.text = ":=";
      pos_ += 2;
      return t;
    }
    // Two-character operators are tried before single characters; otherwise <= would arrive as <
    // and then =.
    for (std::string_view two : {"==", "!=", "<=", ">="}) {
      if (s_.substr(pos_, 2) != two) continue;
      t.kind = Tok::Punct;
      t.text = two;
      pos_ += 2;
      return t;
    }
    if (std::string_view("(){},;+-*/@|=<>").find(c) != std::string_view::npos) {
      t.kind = Tok::Punct;
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
    throw SyntaxError(std::string("unexpected character '") + c + "'", pos_);
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

// Recursive descent with two tokens in hand: tok_ is the current one, and ahead_ tells NAME :=
// from a plain NAME and {| from a list. A Parser serves one text and one call of program() or
// arithmetic().
class Parser {
 public:
  // Loads both tokens, so a lexical error at the start is already thrown here. The table may be
  // null for arithmetic() only, which does not reach name().
  Parser(std::string_view text, const RoutineTable* routines) : lexer_(text), routines_(routines) {
    tok_ = lexer_.next();
    ahead_ = lexer_.next();
  }

  Node program() {
    Node seq;
    seq.kind = Node::Kind::Sequence;
    for (;;) {
      if (isPunct(";")) {
        advance();
        continue;
      }
      if (tok_.kind == Tok::End) break;
      seq.kids.push_back(expr());
      if (tok_.kind == Tok::End) break;
      expect(";");
    }
    if (seq.kids.empty()) throw SyntaxError("no expression", tok_.pos);
    return seq;
  }

  // The arithmetic subset: numbers, signs, + - * / and parentheses.
  Node arithmetic() {
    // The flag makes primary() refuse all but numbers and parentheses and keeps a parenthesis at
    // sum(), so comparisons and assignments stay out of reach.
    arithmeticOnly_ = true;
    Node n = sum();
    if (tok_.kind != Tok::End) throw unexpected(tok_);
    return n;
  }

 private:
  bool isPunct(std::string_view p) const { return tok_.kind == Tok::Punct && tok_.text == p; }
  void advance() {
    tok_ = ahead_;
    if (tok_.kind != Tok::End) ahead_ = lexer_.next();
  }
  void expect(std::string_view p) {
    if (!isPunct(p)) throw SyntaxError("expected '" + std::string(p) + "' instead of " + describe(tok_), tok_.pos);
    advance();
  }
  static SyntaxError unexpected(const Token& t) {
    if (t.kind == Tok::End) return SyntaxError("the text ends inside an expression", t.pos);
    return SyntaxError("unexpected " + describe(t), t.pos);
  }
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "the end of the text";
      case Tok::Punct: return "'" + t.text + "'";
      case Tok::Name: return "name " + t.text;
      default: return "a value";
    }
  }

  // Counts one level of parser recursion for the life of the guard. expr(), negation() and unary()
  // each hold one, so in a full expression a parenthesis costs three of the kMaxDepth levels: 65
  // nested pairs use 198, one more would need 201 and is refused.
  struct Depth {
    explicit Depth(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) throw SyntaxError("expression nested too deeply", p_.tok_.pos);
    }
    ~Depth() { --p_.depth_; }
    Parser& p_;
  };

  Node expr() {
    Depth guard(*this);
    // An assignment is known by the token after the name, before anything is consumed. Its value
    // is read by expr() again, so A := B := 1 sets B first and then A.
    if (!arithmeticOnly_ && tok_.kind == Tok::Name && ahead_.kind == Tok::Punct && ahead_.text == ":=") {
      Node n;
      n.kind = Node::Kind::Assign;
      n.name = Memvars::normalize(tok_.text);
      advance();
      advance();
      n.kids.push_back(expr());
      return grown(std::move(n));
    }
    return disjunction();
  }

  Node logical(Node::Kind kind, Node left, Node right) {
    Node n;
    n.kind = kind;
    n.kids.push_back(std::move(left));
    n.kids.push_back(std::move(right));
    return grown(std::move(n));
  }

  Node disjunction() {
    Node n = conjunction();
    while (isPunct(".OR.")) {
      advance();
      // Each round puts the tree so far on the left, so a .OR. b .OR. c groups as (a .OR. b) .OR.
      // c. A long chain thus adds height but no parser depth.
      n = logical(Node::Kind::Or, std::move(n), conjunction());
    }
    return n;
  }

  Node conjunction() {
    Node n = negation();
    while (isPunct(".AND.")) {
      advance();
      n = logical(Node::Kind::And, std::move(n), negation());
    }
    return n;
  }

  Node negation() {
    Depth guard(*this);
    // .NOT. stands above the comparisons and takes a whole one: .NOT. 1 = 2 negates the result of
    // 1 = 2.
    if (!isPunct(".NOT.")) return comparison();
    advance();
    Node n;
    n.kind = Node::Kind::Not;
    n.kids.push_back(negation());
    return grown(std::move(n));
  }

  std::optional<Comparison> comparisonOperator() const {
    if (tok_.kind != Tok::Punct) return std::nullopt;
    static constexpr std::pair<std::string_view, Comparison> kOperators[] = {
        {"=", Comparison::Equals},         {"==", Comparison::ExactEquals}, {"!=", Comparison::NotEquals},
        {"<", Comparison::Less},           {"<=", Comparison::LessOrEqual}, {">", Comparison::Greater},
        {">=", Comparison::GreaterOrEqual}};
    for (const auto& [text, c] : kOperators)
      if (tok_.text == text) return c;
    return std::nullopt;
  }

  Node comparison() {
    Node n = sum();
    while (std::optional<Comparison> c = comparisonOperator()) {
      advance();
      Node cmp;
      cmp.kind = Node::Kind::Compare;
      cmp.comparison = *c;
      cmp.kids.push_back(std::move(n));
      cmp.kids.push_back(sum());
      n = grown(std::move(cmp));
    }
    return n;
  }

  Node binary(char op, Node left, Node right) {
    Node n;
    n.kind = Node::Kind::Binary;
    n.op = op;
    n.kids.push_back(std::move(left));
    n.kids.push_back(std::move(right));
    return grown(std::move(n));
  }

  // Sets the node's height from its kids, refusing trees too tall to evaluate.
  Node grown(Node n) {
    // A leaf has height 1, so 1+1 has 2 and 1+1+1 has 3. A node with kids must pass through here
    // before it becomes a kid itself, as heights are not recomputed later.
    for (const auto& k : n.kids) n.height = std::max(n.height, k.height + 1);
    if (n.height > kMaxHeight) throw SyntaxError("expression too long", tok_.pos);
    return n;
  }

  Node sum() {
    Node n = product();
    while (isPunct("+") || isPunct("-")) {
      char op = tok_.text[0];
      advance();
      n = binary(op, std::move(n), product());
    }
    return n;
  }

  Node product() {
    Node n = unary();
    while (isPunct("*") || isPunct("/")) {
      char op = tok_.text[0];
      advance();
      n = binary(op, std::move(n), unary());
    }
    return n;
  }

  // A minus binds tighter than * and /, so -2*3 is (-2)*3. A plus leaves no node behind, and so no
  // check of its operand's kind.
  Node unary() {
    Depth guard(*this);
    if (isPunct("-")) {
      advance();
      Node n;
      n.kind = Node::Kind::Negate;
      n.kids.push_back(unary());
      return grown(std::move(n));
    }
    if (isPunct("+")) {
      advance();
      return unary();
    }
    return primary();
  }

  static Node literal(Value v) {
    Node n;
    n.literal = std::move(v);
    return n;
  }

  Node primary() {
    Token t = tok_;
    if (t.kind == Tok::Number) {
      advance();
      return literal(numberLiteral(t.text));
    }
    if (isPunct("(")) {
      advance();
      Node n = arithmeticOnly_ ? sum() : expr();
      expect(")");
      return n;
    }
    if (arithmeticOnly_) throw unexpected(t);
    switch (t.kind) {
      case Tok::Text: advance(); return literal(Value(textLiteral(t)));
      case Tok::True: advance(); return literal(Value(true));
      case Tok::False: advance(); return literal(Value(false));
      case Tok::Name: return name();
      default: break;
    }
    // Must come before the list test, because both begin with a brace. The brace and the bar are
    // separate tokens, so blanks between them are allowed.
    if (isPunct("{") && ahead_.kind == Tok::Punct && ahead_.text == "|") return block();
    if (isPunct("{")) {
      advance();
      Node n;
      n.kind = Node::Kind::List;
      if (!isPunct("}")) {
        n.kids.push_back(expr());
        while (isPunct(",")) {
          advance();
          n.kids.push_back(expr());
        }
      }
      expect("}");
      return grown(std::move(n));
    }
    if (isPunct("@")) throw SyntaxError("'@' passes a variable to a routine only", t.pos);
    throw unexpected(t);
  }

  // {|a, b| expr, expr}: the parameters, then expressions whose last gives the value.
  Node block() {
    Node n;
    n.kind = Node::Kind::Block;
    n.line = lexer_.lineAt(tok_.pos);
    advance();
    advance();
    while (!isPunct("|")) {
      if (tok_.kind != Tok::Name)
        throw SyntaxError("a parameter name or '|' expected instead of " + describe(tok_), tok_.pos);
      n.params.push_back(Memvars::normalize(tok_.text));
      advance();
      if (isPunct(","))
        advance();
      else if (!isPunct("|"))
        throw SyntaxError("expected ',' or '|' instead of " + describe(tok_), tok_.pos);
    }
    advance();
    Node body;
    body.kind = Node::Kind::Sequence;
    if (!isPunct("}")) {
      body.kids.push_back(expr());
      while (isPunct(",")) {
        advance();
        body.kids.push_back(expr());
      }
    }
    expect("}");
    body = grown(std::move(body));
    // The body is not among kids, so grown() would miss it. Its height is carried over by hand,
    // and a list or call around the block then counts it.
    n.height = body.height + 1;
    n.body = std::make_shared<const Node>(std::move(body));
    return n;
  }

  Node name() {
    Token t = tok_;
    advance();
    if (!isPunct("(")) {
      // NIL and IIF are plain names to the lexer. NIL is the constant only without a parenthesis
      // after it, and IIF the choice only with one.
      if (upper(t.text) == "NIL") return literal(Value());
      Node n;
      n.kind = Node::Kind::Variable;
      n.name = Memvars::normalize(t.text);
      return n;
    }
    if (upper(t.text) == "IIF") return choice(t);
    Node n;
    n.kind = Node::Kind::Call;
    n.name = Memvars::normalize(t.text);
    // The lookup takes the name as written, the error the normalized one. A miss ends the parse,
    // so run() may follow the pointer unchecked.
    n.routine = routines_->find(t.text);
    if (n.routine == nullptr) throw UnknownRoutine(n.name, t.pos);
    advance();
    // F() passes no argument, while in the loop below each empty place counts as NIL: F(,) passes
    // two.
    if (isPunct(")")) {
      advance();
      return n;
    }
    for (;;) {
      n.kids.push_back(argument());
      if (isPunct(")")) break;
      expect(",");
    }
    advance();
    return grown(std::move(n));
  }

  // IIF(condition, a, b): only the value chosen is evaluated, so it is no routine.
  Node choice(const Token& t) {
    advance();
    Node n;
    n.kind = Node::Kind::Choose;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        if (!isPunct(",")) throw SyntaxError("IIF takes a condition and two values", t.pos);
        advance();
      }
      n.kids.push_back(expr());
    }
    if (!isPunct(")")) throw SyntaxError("IIF takes a condition and two values", t.pos);
    advance();
    return grown(std::move(n));
  }

  Node argument() {
    if (isPunct(",") || isPunct(")")) return literal(Value());  // skipped: NIL
    if (isPunct("@")) {
      advance();
      if (tok_.kind != Tok::Name) throw SyntaxError("a variable name must follow '@'", tok_.pos);
      Node n;
      n.kind = Node::Kind::Reference;
      n.name = Memvars::normalize(tok_.text);
      advance();
      return n;
    }
    return expr();
  }

  // A text is written in UTF-8; a character code page 866 lacks is refused, not replaced.
  static std::string textLiteral(const Token& t) {
    try {
      return fromUtf8(t.text);
    } catch (const EncodingError& e) {
      throw SyntaxError(e.reason(), t.pos + 1 + e.position());
    }
  }

  // The decimals are those written: 39.50 has length 5 and its point at 2, so 5-2-1 gives 2, and
  // 7. gives 0. Without a point the length decides, leading zeros included: ten digits are still
  // fixed, eleven are not.
  static Value numberLiteral(const std::string& text) {
    double v = std::strtod(text.c_str(), nullptr);
    size_t point = text.find('.');
    if (point == std::string::npos) {
      // Whole constants carry the fixed width of 10 while they fit in it.
      if (text.size() <= 10) return Value::fixed(v);
      return Value::num(v);
    }
    return Value::num(v, static_cast<int>(text.size() - point - 1));
  }

  Lexer lexer_;
  const RoutineTable* routines_;
  Token tok_, ahead_;
  bool arithmeticOnly_ = false;
  int depth_ = 0;
};

// A date moved by a number of days; a move off the calendar is the argument
// error of the operation.
Value laterDate(Date d, double days, std::string_view operation) {
  if (auto moved = addDays(d, days)) return Value(*moved);
  argumentError(operation);
}

// A sum keeps the larger number of decimals: 1.5 + 0.25 carries 2. A date and a number add in
// either order, but a blank date falls through to the error.
Value add(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber())
    return Value::num(a.num() + b.num(), std::max(a.number().decimals, b.number().decimals));
  if (a.isText() && b.isText()) {
    checkSize(a.text().size() + b.text().size(), op::kAdd);
    return Value(a.text() + b.text());
  }
  if (a.isDate() && b.isNumber() && !a.date().blank()) return laterDate(a.date(), b.num(), op::kAdd);
  if (a.isNumber() && b.isDate() && !b.date().blank()) return laterDate(b.date(), a.num(), op::kAdd);
  argumentError(op::kAdd);
}

Value subtract(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber())
    return Value::num(a.num() - b.num(), std::max(a.number().decimals, b.number().decimals));
  if (a.isText() && b.isText()) {
    checkSize(a.text().size() + b.text().size(), op::kSubtract);
    // The trailing blanks of the left text move to the end of the result.
    std::string left = trimRight(a.text());
    // For "ab  " - "cd" left is "ab", the join is "abcd", and the two blanks cut off return at the
    // end: "abcd  ". The length is thus the sum checked above.
    std::string s = left + b.text();
    s.append(a.text().size() - left.size(), ' ');
    return Value(s);
  }
  if (a.isDate() && b.isNumber() && !a.date().blank()) return laterDate(a.date(), -b.num(), op::kSubtract);
  if (a.isDate() && b.isDate()) {
    int64_t x = a.date().julian, y = b.date().julian;
    return Value::num(static_cast<double>(x - y));
  }
  argumentError(op::kSubtract);
}

Value multiply(const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber()) argumentError(op::kMultiply);
  // The decimals add up as in written multiplication: 1.25 * 0.5 carries 3.
  return Value::num(a.num() * b.num(), a.number().decimals + b.number().decimals);
}

Value divide(const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber()) argumentError(op::kDivide);
  if (b.num() == 0) return Value::num(0);
  return Value::num(a.num() / b.num(), std::max(a.number().decimals, b.number().decimals));
}

// Evaluates a node by recursion. It relies on the parser for the shape of the tree: the number of
// kids for each kind, a resolved routine, a bounded height. The kinds of the operands are known
// only here, so they are checked at run time.
Value run(const Node& n, Memvars& vars) {
  switch (n.kind) {
    case Node::Kind::Literal: return n.literal;
    case Node::Kind::List: {
      ValueList items;
      for (const auto& k : n.kids) items.push_back(run(k, vars));
      return Value::makeList(std::move(items));
    }
    case Node::Kind::Variable: return vars.visible(n.name);
    case Node::Kind::Reference: return Value();  // only as an argument, see Call
    case Node::Kind::Assign: {
      // The value comes before the lookup, because the right side may itself create or change the
      // variable. It is also returned, which lets assignments chain.
      Value v = run(n.kids[0], vars);
      if (Value* slot = vars.find(n.name))
        *slot = v;
      else
        vars.declarePublic(n.name, v);
      return v;
    }
    case Node::Kind::Call: {
      std::vector<Value> args;
      args.reserve(n.kids.size());
      for (const auto& k : n.kids) {
        if (k.kind == Node::Kind::Reference) {
          // A missing variable goes in as NIL, without the error that reading it by name would
          // raise.
          Value* v = vars.find(k.name);
          args.push_back(v ? *v : Value());
        } else {
          args.push_back(run(k, vars));
        }
      }
      // The routine works on args itself, so what it leaves there are the new values. It could
      // also shorten the vector, hence the double bound of the loop below.
      Value result = (*n.routine)(args);
      // Hand the new values back to the variables passed by reference.
      for (size_t i = 0; i < n.kids.size() && i < args.size(); ++i) {
        const Node& k = n.kids[i];
        if (k.kind != Node::Kind::Reference) continue;
        // Looked up afresh, since the routine may have created or dropped variables. With F(@A,
        // @A) the later place wins.
        if (Value* slot = vars.find(k.name))
          *slot = args[i];
        else
          vars.declarePublic(k.name, args[i]);
      }
      return result;
    }
    case Node::Kind::Negate: {
      Value v = run(n.kids[0], vars);
      if (!v.isNumber()) argumentError(op::kSubtract);
      return Value::num(-v.num(), v.number().decimals);
    }
    case Node::Kind::Binary: {
      // Two statements fix the order: an assignment in the left operand is seen by the right one.
      Value a = run(n.kids[0], vars);
      Value b = run(n.kids[1], vars);
      switch (n.op) {
        case '+': return add(a, b);
        case '-': return subtract(a, b);
        case '*': return multiply(a, b);
        default: return divide(a, b);
      }
    }
    case Node::Kind::Compare: {
      Value a = run(n.kids[0], vars);
      Value b = run(n.kids[1], vars);
      return Value(compare(n.comparison, a, b));
    }
    case Node::Kind::And:
    case Node::Kind::Or: {
      // The right side is evaluated only when the left does not decide.
      const bool isAnd = n.kind == Node::Kind::And;
      const std::string_view name = isAnd ? op::kAnd : op::kOr;
      Value a = run(n.kids[0], vars);
      if (!a.isLogical()) argumentError(name);
      // The left side decides when it differs from isAnd: .F. for .AND., .T. for .OR.
      if (a.logical() != isAnd) return a;
      Value b = run(n.kids[1], vars);
      if (!b.isLogical()) argumentError(name);
      return b;
    }
    case Node::Kind::Not: {
      Value v = run(n.kids[0], vars);
      if (!v.isLogical()) argumentError(op::kNot);
      return Value(!v.logical());
    }
    case Node::Kind::Choose: {
      Value c = run(n.kids[0], vars);
      if (!c.isLogical()) argumentError(op::kIif);
      return run(n.kids[c.logical() ? 1 : 2], vars);
    }
    case Node::Kind::Sequence: {
      Value last;
      for (const auto& k : n.kids) last = run(k, vars);
      return last;
    }
    // The block value owns a share of the body and copies of the parameters, so it needs neither
    // this node nor the Expression. It holds vars by reference, though: the Memvars must outlive
    // every block made over it.
    case Node::Kind::Block: {
      // The parameters are private variables of the block's call, so the
      // routines the block calls see them too.
      return Value::makeBlock([body = n.body, params = n.params, line = n.line, &vars](std::vector<Value>& args) {
        const RoutineFn evaluate = [&](std::vector<Value>& a) {
          // The frame goes away with scope, also when the body throws. Extra arguments are
          // ignored, as the loop runs over the parameters.
          Memvars::Scope scope(vars);
          for (size_t i = 0; i < params.size(); ++i) vars.declarePrivate(params[i], arg(a, i));
          return run(*body, vars);
        };
        // On the call chain a block is named as the system writes it.
        return runFramed(kBlockForm, line, evaluate, args);
      });
    }
  }
  return Value();
}

// Scans the text, not the tree: it counts the digits after each point and keeps the largest count,
// 2 for 1.25*2.5. It suits text that has parsed as arithmetic, where a point can only belong to a
// number.
int decimalsOf(std::string_view text) {
  // The number of decimals the expression's literals carry, as its display keeps them.
  int best = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '.') continue;
    int n = 0;
    while (i + 1 + n < text.size() && isDigit(text[i + 1 + n])) ++n;
    best = std::max(best, n);
  }
  return best;
}

// Double quotes are the rule; single ones serve a text that holds a double quote and no single
// one.
std::string quoted(const std::string& text) {
  char q = text.find('"') != std::string::npos && text.find('\'') == std::string::npos ? '\'' : '"';
  return q + text + q;
}

}  // namespace

Expression Expression::parse(std::string_view text, const RoutineTable& routines) {
  Parser p(text, &routines);
  Expression e;
  e.root_ = std::make_shared<const Node>(p.program());
  return e;
}

// Only parse() fills root_; an Expression made by default has no tree and must not be evaluated.
Value Expression::evaluate(Memvars& vars) const { return run(*root_, vars); }

Value evaluate(std::string_view text, const RoutineTable& routines, Memvars& vars) {
  return Expression::parse(text, routines).evaluate(vars);
}

std::optional<Value> evaluateArithmetic(std::string_view text) {
  Node n;
  try {
    // Text nested too deeply or too long gives nothing as well, since both limits throw
    // SyntaxError.
    n = Parser(text, nullptr).arithmetic();
  } catch (const SyntaxError&) {
    return std::nullopt;
  }
  Memvars none;  // numbers only: no names, and nothing here can fail
  Value v = run(n, none);
  // The decimals come from the text, not from the operators: 1.25*2.5 carries 2 here, where
  // multiply() gave 3.
  return Value::num(v.num(), decimalsOf(text));
}

namespace {

// Writes v onto out; a list that holds itself, or one list many times, would
// never end or grow beyond measure, so nesting is shown to a depth and the
// whole form is cut at kMaxLiteral characters, with a mark.
constexpr int kMaxLiteralDepth = 32;
constexpr size_t kMaxLiteral = 64 * 1024;
constexpr const char* kCutMark = "...";

void writeLiteral(const Value& v, int depth, std::string& out) {
  if (out.size() > kMaxLiteral) return;
  switch (v.kind()) {
    case Value::Kind::Nil: out += "NIL"; return;
    case Value::Kind::Text: out += quoted(v.text()); return;
    case Value::Kind::Number: out += plainNumber(v.num()); return;
    case Value::Kind::Logical: out += v.logical() ? ".T." : ".F."; return;
    case Value::Kind::Date: out += v.date().blank() ? "STOD(\"\")" : "STOD(\"" + dateToDtos(v.date()) + "\")"; return;
    case Value::Kind::List: {
      // The outermost list has depth 0, so 33 levels are written and the next appears as {...}.
      if (depth > kMaxLiteralDepth) {
        out += "{...}";
        return;
      }
      out += "{";
      const auto& items = *v.list();
      for (size_t i = 0; i < items.size() && out.size() <= kMaxLiteral; ++i) {
        if (i) out += ", ";
        writeLiteral(items[i], depth + 1, out);
      }
      out += "}";
      return;
    }
    case Value::Kind::Block: out += kBlockForm; return;
  }
}

}  // namespace

std::string literalForm(const Value& v) {
  std::string out;
  writeLiteral(v, 0, out);
  // The mark comes on top of the limit: a cut form is 65536 + 3 characters long.
  if (out.size() > kMaxLiteral) {
    out.resize(kMaxLiteral);
    out += kCutMark;
  }
  return out;
}

}  // namespace quern
