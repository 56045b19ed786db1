/*
 * Turns a table's text into CP866 or UTF-8 by the mark byte of its header. Both conversions look
 * the mark up in one constant list, whose entry points to the code points of the upper half, or to
 * null when the text is CP866 already. Bytes below 0x80 pass through unchanged, so an unlisted
 * mark keeps its ASCII and loses just the upper half.
 */
#include "platform/core/codepages.h"

#include <array>

#include "platform/core/codepage_tables.h"
#include "platform/core/cp866.h"

namespace quern {
namespace {

struct Mark {
  uint8_t mark;
  int number;
  const codepage_tables::Upper* upper;  // null for CP866 itself
};

using namespace codepage_tables;
// Several marks may share a page, as 0x03, 0x57, 0x58 and 0x59 all give 1252. The first entry with
// a mark wins.
constexpr Mark kMarks[] = {
    {0x00, 866, nullptr}, {0x26, 866, nullptr}, {0x65, 866, nullptr},   {0x01, 437, &k437},     {0x02, 850, &k850},
    {0x03, 1252, &k1252}, {0x57, 1252, &k1252}, {0x58, 1252, &k1252},   {0x59, 1252, &k1252},   {0x64, 852, &k852},
    {0x66, 865, &k865},   {0x67, 861, &k861},   {0x6A, 737, &k737},     {0x6B, 857, &k857},     {0x7C, 874, &k874},
    {0x7D, 1255, &k1255}, {0x7E, 1256, &k1256}, {0x96, 10007, &k10007}, {0x97, 10029, &k10029}, {0x98, 10006, &k10006},
    {0xC8, 1250, &k1250}, {0xC9, 1251, &k1251}, {0xCA, 1254, &k1254},   {0xCB, 1253, &k1253},
};

const Mark* find(uint8_t mark) {
  for (const Mark& m : kMarks)
    if (m.mark == mark) return &m;
  return nullptr;
}

}  // namespace

int codePageOfMark(uint8_t mark) {
  const Mark* m = find(mark);
  return m ? m->number : 0;
}

std::string tableTextToCp866(uint8_t mark, std::string_view text) {
  const Mark* m = find(mark);
  if (m != nullptr && m->upper == nullptr) return std::string(text);
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, 0xC0 would be negative and pass as ASCII; cast, it reads entry 0x40 of
    // the page.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) continue;
    if (m == nullptr) {
      c = kMissingGlyph;
      continue;
    }
    // A table's text is data: a character CP866 shows only for a control code is missing.
    c = cp866ByteOf((*m->upper)[b - 0x80], ControlGlyphs::kExcluded).value_or(kMissingGlyph);
  }
  return out;
}

std::string tableTextToUtf8(uint8_t mark, std::string_view text) {
  const Mark* m = find(mark);
  if (m != nullptr && m->upper == nullptr) return toUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else
      out += encodeUtf8(m == nullptr ? char32_t{0xFFFD} : (*m->upper)[b - 0x80]);
  }
  return out;
}

}  // namespace quern
