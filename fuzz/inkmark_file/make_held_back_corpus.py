#!/usr/bin/python3
"""Writes the held-back corpus of the inkmark file target: from each seed inkmark file, its packed record
array with one length or count of one record made to lie (one more than the bytes left, 0x7FFFFFFF or
0xFFFFFFFF, taken in turn), the array cut short inside and between records, and the compound file itself cut
short.

    make_held_back_corpus.py SEED.dmk... OUTPUT_FOLDER

Needs python3-olefile. The records are walked by their layouts to find where their lengths stand."""
import os
import struct
import sys

import olefile

LIES = ("one_more", 0x7FFFFFFF, 0xFFFFFFFF)


class Walk:
    """Walks one record, noting its length and count fields as (offset, form, width)."""

    def __init__(self, body):
        self.body, self.at, self.fields = body, 0, []

    def word(self, at):
        return struct.unpack_from("<H", self.body, at)[0]

    def dword(self, at):
        return struct.unpack_from("<I", self.body, at)[0]

    def header(self):
        self.at += 6 + self.word(self.at + 4)

    def skip(self, count):
        self.at += count

    def length(self):
        self.fields.append((self.at, "dword", 4))
        self.at += 4
        return self.dword(self.at - 4)

    def run(self):
        self.skip(self.length())

    def item(self):
        self.length()
        self.run()

    def text(self):
        if self.body[self.at] < 0xFF:
            width, length = 1, self.body[self.at]
        elif self.word(self.at + 1) != 0xFFFF:
            width, length = 3, self.word(self.at + 1)
        else:
            width, length = 7, self.dword(self.at + 3)
        self.fields.append((self.at, "text", width))
        self.at += width + length

    def count(self):
        self.fields.append((self.at, "count", 2))
        self.at += 2
        return self.word(self.at - 2)


def caption_line(w):
    w.item()
    w.skip(7 * 4 + 60)


def event(w):
    w.text()
    w.skip(12)
    w.text()
    w.skip(4)
    w.text()


def walk(body):
    """The length and count fields of a record of an inkmark file, by what the record starts with."""
    w = Walk(body)
    if body[:11] == b"\x0aPRIVATEKEY":
        w.text(); w.skip(4); w.run(); w.skip(4)
    elif body[:5] == b"TABAK":
        w.skip(5); w.length(); w.length()
        return w.fields
    elif body[:2] == b"\xff\xff":
        name = body[6:6 + w.word(4)]
        w.header()
        if name == b"CSign":
            w.run(); w.run(); w.run()
        elif name == b"CUserData":
            w.item(); w.item()
            keys = w.length() + w.length()
            w.skip(keys + 8)
            w.skip(w.length() + 1)
            w.skip(4)
        elif name == b"CFontData":
            w.item(); w.item()
        elif name == b"CWatermark":
            caption_line(w); w.skip(4); caption_line(w)
        elif name == b"CObjectState":
            w.text(); w.text(); w.text(); w.skip(60)
        elif name == b"CSigShow":
            w.skip(2 * w.count()); w.skip(2 * w.count()); w.skip(12)
    else:
        items = w.count()
        name = body[8:8 + w.word(6)]
        w.header()
        for index in range(items):
            if index:
                w.skip(2)
            if name == b"CSignEvent":
                event(w)
            elif name == b"CCardNumber":
                w.text(); w.skip(8); w.run()
        if name == b"CCardNumber":
            w.skip(12)
    assert w.at == len(body), "walked %d of %d bytes" % (w.at, len(body))
    return w.fields


def lying(body, field, lie):
    offset, form, width = field
    if lie == "one_more":
        lie = len(body) - offset - width + 1
    prefix = {"dword": b"", "text": b"\xff\xff\xff", "count": b"\xff\xff"}[form]
    return body[:offset] + prefix + struct.pack("<I", lie) + body[offset + width:]


def packed(records):
    table = b"".join(struct.pack("<I", len(body) + 8) for body, _ in records)
    bodies = b"".join(struct.pack("<I", len(body)) + body + struct.pack("<I", flags) for body, flags in records)
    return struct.pack("<I", len(records)) + table + bodies


def records_of(stream):
    count, = struct.unpack_from("<I", stream, 0)
    offset, records = 4 + 4 * count, []
    for _ in range(count):
        size, = struct.unpack_from("<I", stream, offset)
        flags, = struct.unpack_from("<I", stream, offset + 4 + size)
        records.append((stream[offset + 4:offset + 4 + size], flags))
        offset += size + 8
    return records


def main():
    seeds, output = sys.argv[1:-1], sys.argv[-1]
    os.makedirs(output, exist_ok=True)

    def write(name, data):
        with open(os.path.join(output, name), "wb") as out:
            out.write(data)

    for seed in seeds:
        stem = os.path.splitext(os.path.basename(seed))[0]
        with open(seed, "rb") as whole:
            file_bytes = whole.read()
        stream = olefile.OleFileIO(seed).openstream("AmbrelStream").read()
        records = records_of(stream)
        for index, (body, flags) in enumerate(records):
            for number, field in enumerate(walk(body)):
                lie = LIES[number % len(LIES)]
                lied = list(records)
                lied[index] = (lying(body, field, lie), flags)
                write("%s_lie_r%d_f%d_%s" % (stem, index, number, lie if isinstance(lie, str) else "%08x" % lie),
                      packed(lied))
            write("%s_cut_r%d" % (stem, index), packed(records[:index] + [(body[:len(body) // 2], flags)]))
        write("%s_cut_stream" % stem, stream[:len(stream) - 3])
        write("%s_cut_file" % stem, file_bytes[:len(file_bytes) // 2])


if __name__ == "__main__":
    main()
