"""Writes DBF tables with FPT memo files for samples, tests and benchmarks.

An independent writer, on purpose: it shares no code with the engine, so a
fault in one is not hidden by the same fault in the other.
"""
import struct

CP = "cp866"


class Field:
    def __init__(self, name, ftype, length, decimals=0):
        self.name, self.type, self.length, self.decimals = name, ftype, length, decimals


def _encode_value(field, value, memo_ref):
    """The bytes of one field; memo fields take the block number from memo_ref."""
    if field.type in "MGP":
        block = memo_ref(value) if value is not None else 0
        if field.length == 4:
            return struct.pack("<I", block)
        return (b"%*d" % (field.length, block)) if block else b" " * field.length
    if value is None:
        return b" " * field.length
    if field.type == "C":
        raw = value.encode(CP) if isinstance(value, str) else value
        return raw[: field.length].ljust(field.length, b" ")
    if field.type == "N":
        text = ("%.*f" % (field.decimals, value)).encode()
        return text.rjust(field.length)[-field.length:]
    if field.type == "D":
        return value.encode()
    if field.type == "L":
        return b"T" if value else b"F"
    raise ValueError("unsupported field type " + field.type)


class MemoWriter:
    """Appends memos to an FPT file and returns their block numbers."""

    def __init__(self, path, block_size):
        self.file = open(path, "wb")
        self.block_size = block_size
        self.next_block = (512 + block_size - 1) // block_size
        self.file.write(b"\0" * (self.next_block * block_size))

    def add(self, data, memo_type=1):
        raw = data.encode(CP) if isinstance(data, str) else data
        block = self.next_block
        body = struct.pack(">II", memo_type, len(raw)) + raw
        blocks = (len(body) + self.block_size - 1) // self.block_size
        self.file.write(body.ljust(blocks * self.block_size, b"\0"))
        self.next_block += blocks
        return block

    def close(self, pad_last=True):
        header = struct.pack(">IHH", self.next_block, 0, self.block_size)
        self.file.seek(0)
        self.file.write(header)
        self.file.close()


def write_table(path, fields, records, version=0xF5, memo_path=None, block_size=64, unreferenced_every=0):
    """records: iterable of (deleted, [values]); memo values are str/bytes or None.

    unreferenced_every=n writes a dead memo (an edited memo's old text) before every n-th memo.
    Returns the number of records written.
    """
    memo = MemoWriter(memo_path, block_size) if memo_path else None
    later = version in (0x30, 0x31, 0x32)
    has_memo = any(f.type in "MGP" for f in fields)
    header_len = 32 + 32 * len(fields) + 1 + (263 if later else 0)
    record_len = 1 + sum(f.length for f in fields)
    count = 0
    memo_seen = [0]

    def memo_ref(value):
        memo_seen[0] += 1
        if unreferenced_every and memo_seen[0] % unreferenced_every == 0:
            memo.add(value + " (old version)" if isinstance(value, str) else value)
        return memo.add(value)

    with open(path, "wb") as out:
        out.write(b"\0" * header_len)
        buf = []
        for deleted, values in records:
            row = [b"*" if deleted else b" "]
            for f, v in zip(fields, values):
                row.append(_encode_value(f, v, memo_ref))
            buf.append(b"".join(row))
            count += 1
            if len(buf) >= 4096:
                out.write(b"".join(buf))
                buf.clear()
        out.write(b"".join(buf))
        out.write(b"\x1a")
        flags = 0x02 if has_memo and later else 0
        head = struct.pack("<B3BIHH16xBB2x", version, 126, 12, 22, count, header_len, record_len, flags, 0x65)
        descriptors = b""
        offset = 1
        for f in fields:
            length, decimals = (f.length & 0xFF, f.length >> 8) if f.type == "C" else (f.length, f.decimals)
            descriptors += struct.pack("<11scIBB14x", f.name.encode().ljust(11, b"\0"), f.type.encode(), offset, length, decimals)
            offset += f.length
        out.seek(0)
        out.write(head + descriptors + b"\x0d")
    if memo:
        memo.close()
    return count
