"""The program's icon at the sizes desktops ask for: one design, the boat on a
transparent ground (the scalable icon's), drawn at each size.

Called by render.py, which hands over the bytes of the one-image
resources/zarno.ico (the 91x90 boat on its white square that the window
itself shows, which stays as it is).  Writes:

  resources/icons/windows/zarno.ico   the Windows icon resource: the 91x90
      image of zarno.ico first, byte for byte, then square images of 16, 20,
      24, 32, 40 and 48 pixels (32-bit, alpha) and 64, 72, 80, 96, 128 and
      256 pixels (PNG, as Windows stores its large icons), so that what
      Explorer and the taskbar ask for at any density is the one design;
  resources/icons/hicolor/<N>x<N>/apps/zarno.png for N in 16, 24, 32, 48,
      64, 128 and 256
  resources/icons/web/zarno-{192,512}.png  the page's app icons, on a
      transparent ground, and zarno-maskable-512.png, the icon inside the
      maskable safe zone (the middle 80 %) on the sky's colour, which a
      phone cuts to its own shape

The sizes up to 24 pixels come from zarno-icon-small.svg, a simplified
drawing with thicker outlines; the larger ones from zarno-icon.svg, which is
also installed as the theme's scalable icon.  Like every picture here, the
output is a pure function of the sources.
"""

import io
import os
import struct

import numpy as np
from PIL import Image

from render import ART, OUT, rsvg, write

SMALL_SVG = os.path.join(ART, "zarno-icon-small.svg")
LARGE_SVG = os.path.join(ART, "zarno-icon.svg")
WINDOWS_SIZES = [16, 20, 24, 32, 40, 48, 64, 72, 80, 96, 128, 256]
THEME_SIZES = [16, 24, 32, 48, 64, 128, 256]
WEB_SIZES = [192, 512]
# The sky at the top of the background picture: the page's theme colour.
SKY = (0x7F, 0xC0, 0xEE)


def render_icon(size):
    """The icon at `size` x `size` pixels, RGBA with straight alpha."""
    return rsvg(SMALL_SVG if size <= 24 else LARGE_SVG, size, size)


def png_bytes(rgba):
    buf = io.BytesIO()
    Image.fromarray(rgba, "RGBA").save(buf, "PNG", optimize=False)
    return buf.getvalue()


def dib32_bytes(rgba):
    """An icon image as Windows keeps it: a 32-bit BGRA DIB, bottom-up, of
    twice the height for the AND mask that follows it (set where the image
    is fully transparent, for programs that ignore the alpha)."""
    h, w, _ = rgba.shape
    xor = rgba[::-1, :, [2, 1, 0, 3]].tobytes()
    mask_row = ((w + 31) // 32) * 4
    bits = np.packbits(rgba[::-1, :, 3] == 0, axis=1)
    mask = bytearray()
    for row in bits:
        line = row.tobytes()
        mask += line + b"\0" * (mask_row - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + bytes(mask)


def windows_ico(first_ico, images):
    """An ICO whose first image is the one image of `first_ico` (an ICO file's
    bytes), unchanged, followed by `images` (RGBA arrays)."""
    count = struct.unpack_from("<H", first_ico, 4)[0]
    if count != 1:
        raise ValueError(f"zarno.ico holds {count} images, not one")
    first_entry = first_ico[6:6 + 16]
    size, offset = struct.unpack_from("<II", first_entry, 8)
    blobs = [first_ico[offset:offset + size]]
    heads = [first_entry[:12]]
    for rgba in images:
        h, w, _ = rgba.shape
        data = png_bytes(rgba) if w >= 64 else dib32_bytes(rgba)
        # A width or height of 256 is written as 0.
        heads.append(struct.pack("<BBBBHHI", w % 256, h % 256, 0, 0, 1, 32, len(data)))
        blobs.append(data)
    at = 6 + 16 * len(blobs)
    directory = struct.pack("<HHH", 0, 1, len(blobs))
    for head, blob in zip(heads, blobs):
        directory += head[:8] + struct.pack("<II", len(blob), at)
        at += len(blob)
    return directory + b"".join(blobs)


def maskable(size):
    """The icon at 70 % of `size`, centred on the sky: whole inside the safe zone."""
    inner = round(size * 0.7)
    icon = Image.fromarray(render_icon(inner), "RGBA")
    ground = Image.new("RGBA", (size, size), SKY + (255,))
    ground.alpha_composite(icon, ((size - inner) // 2, (size - inner) // 2))
    return np.array(ground.convert("RGB").convert("RGBA"))


def save_web():
    for n in WEB_SIZES:
        write(os.path.join(OUT, "icons", "web", f"zarno-{n}.png"), png_bytes(render_icon(n)))
    write(os.path.join(OUT, "icons", "web", "zarno-maskable-512.png"), png_bytes(maskable(512)))


def save_all(first_ico):
    rendered = {n: render_icon(n) for n in sorted(set(WINDOWS_SIZES + THEME_SIZES))}
    write(os.path.join(OUT, "icons", "windows", "zarno.ico"),
          windows_ico(first_ico, [rendered[n] for n in WINDOWS_SIZES]))
    for n in THEME_SIZES:
        write(os.path.join(OUT, "icons", "hicolor", f"{n}x{n}", "apps", "zarno.png"), png_bytes(rendered[n]))
    save_web()
