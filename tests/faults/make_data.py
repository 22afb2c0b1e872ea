#!/usr/bin/python3
"""Writes the broken resources of the fault tests from the game's own pictures.

Run from anywhere; the files land beside this script in data/. Uses only the
standard library, and gives the same bytes every time.
"""
import pathlib
import struct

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
