"""Prints the live records of a DBF table, one JSON line each, as an
independent reader (dbfread) sees them; memo contents included."""
import json
import sys

from dbfread import DBF, FieldParser


class AllFields(FieldParser):
    # Types this reader does not know come out as raw bytes; the blob type
    # lives in the memo file like a picture memo.
    def parseW(self, field, data):
        return self.parseP(field, data)

    def parseQ(self, field, data):
        return data

    def parseV(self, field, data):
        return data


def plain(value):
    if isinstance(value, (bytes, bytearray)):
        return "hex:" + bytes(value).hex()
    return repr(value)


table = DBF(sys.argv[1], encoding="latin1", parserclass=AllFields, char_decode_errors="strict")
for record in table:
    print(json.dumps([[name, plain(value)] for name, value in record.items()]))
