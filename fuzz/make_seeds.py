#!/usr/bin/python3
"""Writes the small seed pictures and window definitions of the fuzz corpus.

    fuzz/make_seeds.py          (from the top of the tree)

The pictures are tiny 24-bit BMPs in each layout the reader accepts (with and
without the file header, bottom-up and top-down, the longer headers) and a
one-image ICO; the game's own kapusta.bmp and zarno.ico are copied beside
them. The definitions are the game's own and a few small variations of it.
The event sequences are written by `events_long --write-seeds`.
"""
import os
import shutil
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def rows(width, height, top_down=False):
    out = b""
    order = range(height) if top_down else range(height - 1, -1, -1)
    for y in order:
        row = b"".join(bytes(((x * 70 + y * 20) % 256, (y * 90) % 256, (x * 40 + 30) % 256)) for x in range(width))
        out += row + b"\0" * ((4 - len(row) % 4) % 4)
    return out


def info_header(width, height, size=40, colours=0):
    head = struct.pack("<IiiHHIIiiII", size, width, height, 1, 24, 0, 0, 2835, 2835, colours, 0)
    return head + b"\0" * (size - 40)


def bmp(width, height, top_down=False, header=40, file_header=True, colours=0):
    dib = info_header(width, -height if top_down else height, header, colours) + b"\0" * (4 * colours)
    dib += rows(width, height, top_down)
    if not file_header:
        return dib
    offset = 14 + header + 4 * colours
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib


def ico(width, height):
    mask_row = ((width + 31) // 32) * 4
    mask = b"".join(bytes([0b10100000] + [0] * (mask_row - 1)) for _ in range(height))
    dib = info_header(width, height * 2) + rows(width, height) + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 0, 0, 1, 24, len(dib), 22)
    return directory + dib


def write(name, data):
    path = os.path.join(CORPUS, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{os.path.relpath(path, ROOT)}: {len(data)} bytes")


def main():
    for sub in ("bmp", "form"):
        os.makedirs(os.path.join(CORPUS, sub), exist_ok=True)
    write("bmp/1x1.bmp", bmp(1, 1))
    write("bmp/3x2.bmp", bmp(3, 2))
    write("bmp/5x3_top_down.bmp", bmp(5, 3, top_down=True))
    write("bmp/2x2_v5_header.bmp", bmp(2, 2, header=124))
    write("bmp/4x1_palette_entries.bmp", bmp(4, 1, colours=2))
    write("bmp/3x3_bare.dib", bmp(3, 3, file_header=False))
    write("bmp/4x4.ico", ico(4, 4))
    shutil.copy(os.path.join(ROOT, "resources", "kapusta.bmp"), os.path.join(CORPUS, "bmp", "kapusta.bmp"))
    shutil.copy(os.path.join(ROOT, "resources", "zarno.ico"), os.path.join(CORPUS, "bmp", "zarno.ico"))

    with open(os.path.join(ROOT, "resources", "Unit1.form"), encoding="latin-1") as f:
        form = f.read()
    shutil.copy(os.path.join(ROOT, "resources", "Unit1.form"), os.path.join(CORPUS, "form", "Unit1.form"))
    write("form/small.form", (
        "object Form1: TForm1\n"
        "  Caption = 'N' + #193 + 'KLAD ''x'''\n"
        "  ClientWidth = 40\n"
        "  ClientHeight = 30\n"
        "  Color = 15790320\n"
        "  BorderIcons = [biSystemMenu, biMinimize]\n"
        "  OnShow = FormShow\n"
        "  object Zone: TImage\n"
        "    Left = -5\n"
        "    Top = 3\n"
        "    Width = 20\n"
        "    Height = 10\n"
        "    Visible = True\n"
        "    OnClick = Button4Click\n"
        "  end\n"
        "  object Znovu: TImage\n"
        "    Left = 10\n"
        "    Top = 10\n"
        "    AutoSize = True\n"
        "    Transparent = True\n"
        "    Picture = 'ZNOVU'\n"
        "  end\n"
        "  object Tik: TTimer\n"
        "    Interval = 50\n"
        "    Enabled = False\n"
        "    OnTimer = Button2Click\n"
        "  end\n"
        "end\n").encode("cp1250"))
    write("form/unknown_handler.form", form.replace("OnClick = Button6Click", "OnClick = Button66Click").encode("latin-1"))
    write("form/unterminated.form", b"object Form1: TForm1\n  Caption = 'ZARNO\nend\n")
    # The smallest 64-bit number, whose magnitude has no 64-bit value.
    write("form/smallest_integer.form", b"object Form1: TForm1\n  ClientWidth = -9223372036854775808\nend\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
