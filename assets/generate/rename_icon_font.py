#!/usr/bin/env python3
"""Gives the packaged icon font a family name of its own.

The icon font ships inside the terminal. A machine may also have another copy of it installed
under its original family name (Debian's fonts-material-design-icons-iconfont, for one, as
WOFF2); font matching then picks that copy, which may have other glyphs and has to be
decompressed at every start. The packaged copy is renamed so that only it answers to the name
the terminal asks for.

Every name record that says "Material Icons" or "MaterialIcons" is rewritten in place with a
name of the same length, then the checksums of the name table and of the whole font are
computed again. Nothing else in the font changes.

    python3 assets/generate/rename_icon_font.py assets/fonts/MaterialIcons-Regular.ttf
"""
import struct
import sys

RENAMES = [("Material Icons", "Velmora Iconos"), ("MaterialIcons", "VelmoraIconos")]


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def main(path):
    font = bytearray(open(path, "rb").read())
    count = struct.unpack_from(">H", font, 4)[0]
    directory = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", font, 12 + 16 * i)
        directory[tag] = (12 + 16 * i, offset, length)

    entry, offset, length = directory[b"name"]
    _, records, strings = struct.unpack_from(">HHH", font, offset)
    for i in range(records):
        platform, _, _, _, size, start = struct.unpack_from(">6H", font, offset + 6 + 12 * i)
        encoding = "utf-16-be" if platform in (0, 3) else "latin-1"
        at = offset + strings + start
        text = font[at:at + size].decode(encoding)
        for old, new in RENAMES:
            assert len(old) == len(new)
            text = text.replace(old, new)
        font[at:at + size] = text.encode(encoding)
    struct.pack_into(">I", font, entry + 4, checksum(bytes(font[offset:offset + length])))

    _, head, _ = directory[b"head"]
    struct.pack_into(">I", font, head + 8, 0)
    struct.pack_into(">I", font, head + 8, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    open(path, "wb").write(font)


if __name__ == "__main__":
    main(sys.argv[1])
