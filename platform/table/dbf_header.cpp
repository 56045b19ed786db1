#include "platform/table/dbf_header.h"

#include <algorithm>

#include "platform/core/cp866.h"
#include "platform/core/text.h"
#include "platform/table/format.h"

namespace quern::dbf {

using endian::getLE16;
using endian::getLE32;

bool Field::memo() const { return memoType(type); }

bool Header::hasMemoFields() const {
  for (const auto& f : fields)
    if (memoType(f.type)) return true;
  return false;
}

const Field* Header::find(std::string_view name) const {
  const std::string wanted = upper(name);
  for (const auto& f : fields)
    if (upper(f.name) == wanted) return &f;
  return nullptr;
}

std::string damageDescription(Damage d) {
  switch (d) {
    case Damage::None: return "";
    case Damage::TooShort: return cp("Таблица повреждена: файл короче заголовка");
    case Damage::Version: return cp("Неизвестный формат таблицы");
    case Damage::NoTerminator: return cp("Таблица повреждена: нет конца описания полей");
    case Damage::HeaderLength: return cp("Таблица повреждена: неверная длина заголовка");
    case Damage::RecordLength: return cp("Таблица повреждена: неверная длина записи");
    case Damage::Truncated: return cp("Таблица повреждена: файл короче числа записей");
    case Damage::RecordsAfter: return cp("Таблица повреждена: записи после последней учтённой");
  }
  return "";
}

Damage parseHeader(const uint8_t* bytes, size_t n, uint64_t fileSize, Header* out) {
  if (n < kHeaderSize || fileSize < kHeaderSize) return Damage::TooShort;
  Header h;
  h.version = bytes[kOffVersion];
  if (!acceptedVersion(h.version)) return Damage::Version;
  h.flags = bytes[kOffTableFlags];
  h.count = getLE32(bytes + kOffCount);
  h.headerLength = getLE16(bytes + kOffHeaderLength);
  h.recordLength = getLE16(bytes + kOffRecordLength);
  if (h.headerLength < kHeaderSize + 1 || h.headerLength > fileSize) return Damage::HeaderLength;

  // Descriptors run to the terminator, which must stand before the header
  // length (the header length never exceeds n: it is at most 65,535 and the file size).
  const size_t limit = std::min<size_t>(h.headerLength, n);
  size_t at = kHeaderSize;
  while (at < limit && bytes[at] != kTerminator && bytes[at] != kTerminatorAlt) at += kDescriptorSize;
  if (at >= limit) return Damage::NoTerminator;
  const size_t fieldCount = (at - kHeaderSize) / kDescriptorSize;

  // C fields carry a high length byte in the decimal count; some writers leave
  // junk there instead, so the record length decides which reading holds.
  uint64_t sumWide = 1, sumNarrow = 1;
  for (size_t i = 0; i < fieldCount; ++i) {
    const uint8_t* d = bytes + kHeaderSize + i * kDescriptorSize;
    sumNarrow += d[kDescLength];
    sumWide += d[kDescLength] + (d[kDescType] == 'C' ? 256u * d[kDescDecimals] : 0u);
  }
  bool wide;
  if (sumWide == h.recordLength)
    wide = true;
  else if (sumNarrow == h.recordLength)
    wide = false;
  else
    return Damage::RecordLength;

  uint32_t offset = 1;
  h.fields.reserve(fieldCount);
  for (size_t i = 0; i < fieldCount; ++i) {
    const uint8_t* d = bytes + kHeaderSize + i * kDescriptorSize;
    Field f;
    size_t len = 0;
    while (len < kDescNameSize && d[kDescName + len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d + kDescName), len);
    f.type = static_cast<char>(d[kDescType]);
    f.decimals = d[kDescDecimals];
    f.length = d[kDescLength] + (wide && f.type == 'C' ? 256u * f.decimals : 0u);
    if (wide && f.type == 'C') f.decimals = 0;
    // Records are laid out in descriptor order, and the lengths, which add up
    // to the record length, give the positions. The offset slot is not read:
    // writers keep a memory address there, or offsets counted from the record's
    // start or from after its deletion flag, and every reader goes by the lengths.
    f.offset = offset;
    offset += f.length;
    h.fields.push_back(std::move(f));
  }
  if (h.dataEnd() > fileSize) return Damage::Truncated;
  *out = std::move(h);
  return Damage::None;
}

Damage checkExtent(const Header& h, uint64_t fileSize, int byteAtEnd) {
  const uint64_t end = h.dataEnd();
  if (end > fileSize) return Damage::Truncated;
  uint64_t tail = fileSize - end;
  if (tail > 0 && byteAtEnd == kEndOfFile) --tail;
  // A pack would drop whole records standing after the counted ones.
  if (tail >= h.recordLength) return Damage::RecordsAfter;
  return Damage::None;
}

}  // namespace quern::dbf
