#!/usr/bin/python3
"""Print the SVG path data of the river in pozadie.svg.

The river is surveyed as the first and last water row in a few columns.
This turns those points into smooth Catmull-Rom curves (as cubic Beziers)
for the water area and for the two black bank lines, so that the painted
water keeps to the survey.  Paste the output into resources/art/pozadie.svg
after changing the survey.

Run: /usr/bin/python3 tools/art/river_path.py
"""

# (x, first water row, last water row); the extra points beyond the
# picture keep the curves' slopes natural at the edges.
TOP = [(-80, 190), (0, 197), (80, 205), (160, 204), (240, 212), (320, 226),
       (400, 248), (480, 292), (560, 329), (639, 357), (720, 384)]
BOTTOM = [(-80, 216), (0, 235), (80, 256), (160, 266), (240, 284), (320, 312),
          (400, 378), (480, 444), (530, 486), (580, 520)]


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def curve(points, dy, move=True):
    """Catmull-Rom through points[1:-1], shifted down by dy."""
    pts = [(x, y + dy) for x, y in points]
    out = []
    if move:
        out.append(f"M{fmt(pts[1][0])},{fmt(pts[1][1])}")
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        out.append(f"C{fmt(c1[0])},{fmt(c1[1])} {fmt(c2[0])},{fmt(c2[1])} "
                   f"{fmt(p2[0])},{fmt(p2[1])}")
    return " ".join(out)


def reverse(points):
    return [(x, y) for x, y in reversed(points)]


def main():
    # Pixel row r covers y r..r+1: the water starts at y = first row and
    # ends at y = last row + 1.
    top = curve(TOP, 0)
    bottom_rev = curve(reverse(BOTTOM), 1, move=False)
    bstart = reverse(BOTTOM)[1]
    print("water:")
    print(f"  {top} L660,360 L660,500 L{fmt(bstart[0])},{fmt(bstart[1] + 1)} "
          f"{bottom_rev} L-20,236 Z")
    # The bank lines lie just outside the water, 2.6 px wide.
    print("top bank line:")
    print("  " + curve(TOP, -1.3))
    print("bottom bank line:")
    print("  " + curve(BOTTOM, 2.3))


if __name__ == "__main__":
    main()
