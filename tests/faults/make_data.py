#!/usr/bin/python3
"""Writes the broken resources of the fault tests from the game's own pictures.

Run from anywhere; the files land beside this script in data/. Uses only the
standard library, and gives the same bytes every time.
"""
import pathlib
import struct
import zlib

here = pathlib.Path(__file__).resolve().parent
resources = here.parent.parent / "resources"
data = here / "data"
data.mkdir(exist_ok=True)

kapusta = (resources / "kapusta.bmp").read_bytes()
# Cut off in the middle of the pixel rows.
(data / "kapusta-truncated.bmp").write_bytes(kapusta[:54 + 3000])

koza = bytearray((resources / "koza.bmp").read_bytes())
# The same file claiming 8 bits per pixel.
struct.pack_into("<H", koza, 28, 8)
(data / "koza-8bit.bmp").write_bytes(bytes(koza))

form = (resources / "Unit1.form").read_text().splitlines()
line = next(i for i, text in enumerate(form) if text.strip() == "object LavyKozaImg: TImage") + 4
form[line] = form[line].replace("Height", "Heigth")
(data / "Unit1-misspelt.form").write_text("\n".join(form) + "\n")
print("misspelt property on line", line + 1)

# A component of a kind the window cannot hold.
form = (resources / "Unit1.form").read_text().splitlines()
line = next(i for i, text in enumerate(form) if text.strip() == "object ZnovuImage: TImage")
form[line] = form[line].replace("TImage", "TButton")
(data / "Unit1-unknown-kind.form").write_text("\n".join(form) + "\n")
print("unknown component kind on line", line + 1)


# The pictures painted for a factor of 2 that cannot be used.
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


# What a web server sends for a file it has not: a page, not a picture.
(data / "kapusta@2x-page.png").write_bytes(b"<!DOCTYPE html>\n<html><body><h1>Not Found</h1></body></html>\n")

# The header of a decompression bomb: it claims 16384 x 16384 pixels (768 MB
# once decoded); only its first 64 rows of zeros follow, deflated, since the
# picture must be refused by its header alone, before any of it is decoded.
side = 16384
rows = zlib.compress(bytes(side * 3 + 1) * 64, 9)
(data / "kapusta@2x-bomb.png").write_bytes(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
    chunk(b"IDAT", rows) + chunk(b"IEND", b""))

# The game's own picture with an empty image data chunk before its first one.
png = (resources / "kapusta@2x.png").read_bytes()
at = png.index(b"IDAT") - 4
(data / "kapusta@2x-empty-idat.png").write_bytes(png[:at] + chunk(b"IDAT", b"") + png[at:])

# The restart picture for 2 cut off in the middle of its image data.
png = (resources / "znovu@2x.png").read_bytes()
(data / "znovu@2x-truncated.png").write_bytes(png[:len(png) // 2])

# A palette picture of the cabbage's size for 2 whose palette has one colour,
# while its pixels name the colours 1 to 255.
width, height = 162, 158
rows = b"".join(b"\0" + bytes((x + y) % 255 + 1 for x in range(width)) for y in range(height))
(data / "kapusta@2x-short-palette.png").write_bytes(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
    chunk(b"PLTE", bytes((40, 160, 40))) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
