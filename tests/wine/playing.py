"""What the game under Wine is checked for beside the shared scenarios (harness.conformance, played by
test_conformance.py): a whole winning game at another density (test_dpi), the success message's red letters, the
restart after a success by a click, the click rules, the help box with its buttons, icon and owner
and the clicks and keys given meanwhile (which the system's modal loop takes), the pointer's shapes as Windows
has them; and what only the Windows program has: its window's styles and place as Windows sees them (asked by the
probe in the same Wine session) and its icon."""

import time

import numpy as np

from harness.compose import PIECES
from game import (CLIENT, CROSSING_TIMEOUT, LEFT_GOAT, RESTART, RIGHT_CARGO, RIGHT_FERRYMAN, RIGHT_GOAT, RIGHT_WOLF,
                  START, ZONES, Failed, boat_at, load, press_key)
from harness.games import winning_game_by_clicks
from harness.oracle import game as game_steps
from prefix import BOX_TITLE, CAPTION
from harness.xdriver import DriverError


def check_window(game, checks):
    facts = game.facts
    expected = {
        "caption": CAPTION,
        "client_size": f"{CLIENT[0]}x{CLIENT[1]}",
        "caption_bar": "1", "system_menu": "1", "thick_frame": "0", "minimize_box": "0", "maximize_box": "0",
        "layered": "1", "alpha": "255", "alpha_flag": "1", "color_key_flag": "0",
        "double_clicks": "1", "visible": "1",
    }
    wrong = {k: (facts.get(k), v) for k, v in expected.items() if facts.get(k) != v}
    checks.check("window settings as Windows sees them", not wrong,
                  ", ".join(f"{k} is {seen}, not {want}" for k, (seen, want) in wrong.items()))

    left, top, right, bottom = (int(v) for v in facts["window_rect"].split(","))
    dx, dy = (int(v) for v in facts["desktop_origin"].split(","))
    dw, dh = (int(v) for v in facts["desktop_size"].split("x"))
    want = (dx + max(0, (dw - (right - left)) // 2), dy + max(0, (dh - (bottom - top)) // 2))
    checks.check("window centred on the desktop", (left, top) == want, f"at {(left, top)}, expected {want}")
    geometry = game.app.window.get_geometry()
    xpos = game.server.position(game.app.window)
    checks.check("the X window is the whole window, where Windows puts it",
                  (xpos, (geometry.width, geometry.height)) == ((left, top), (right - left, bottom - top)),
                  f"X window {geometry.width}x{geometry.height} at {xpos}")

    prop = game.app.window.get_full_property(game.server.atom("_NET_WM_ICON"), 0)
    values = np.array(prop.value if prop else [], dtype=np.uint64)
    icons, i = {}, 0
    while i + 2 <= len(values):
        w, h = int(values[i]), int(values[i + 1])
        icons[(w, h)] = values[i + 2:i + 2 + w * h].astype(np.uint32).reshape(h, w)
        i += 2 + w * h
    boat = game.composer.picture("lodka").astype(np.uint32)
    bh, bw = boat.shape[:2]
    argb = 0xFF000000 | (boat[:, :, 0] << 16) | (boat[:, :, 1] << 8) | boat[:, :, 2]
    icon = icons.get((bw, bh))
    checks.check("window icon: the boat on white, every pixel opaque", icon is not None and np.array_equal(icon, argb),
                  f"icons {sorted(icons)}" if icon is None else f"{int(np.count_nonzero(icon != argb))} pixels differ")


def check_idle(game, checks):
    before = game.app.cpu_seconds()
    time.sleep(2.0)
    used = game.app.cpu_seconds() - before
    checks.check("an idle game uses no CPU", used < 0.2, f"{used:.2f} s of CPU in 2 s")


def play_winning_game(game, prefix=""):
    """The winning game by clicks, then clicks after its end that change nothing; the state it ends in."""
    steps = winning_game_by_clicks(START)
    if not game.play(steps, lambda zone: game.click(ZONES.point(zone)), prefix + "winning game: ", seconds=2.0):
        return None
    s = steps[-1][2]
    assert s.left == set(PIECES)
    return s


def reach_success(game):
    """The winning game by keys up to its success, each state awaited but not checked (the shared scenarios check
    them): the way to the success message."""
    for step in game_steps("winning game by keys", START):
        press_key(game, step.key)
        picture, wrong = game.looks.wait(step.state, CROSSING_TIMEOUT, interval=0.05)
        if wrong:
            seen = game.checks.save(step.what, picture)
            raise Failed(f"on the way to the success, {step.what}: {wrong}; seen {seen}")
        if step.state.message:
            return step.state
    raise Failed("the winning game by keys has no success")


def check_success_message(game, checks):
    """The success message is red letters starting where the messages start; after it the restart picture starts
    a new game."""
    reach_success(game)
    picture = game.app.screenshot()
    red = np.all(picture == [255, 0, 0], axis=2) & game.band
    ys, xs = np.nonzero(red)
    ok = len(xs) > 200 and xs.min() <= 45 and ys.min() >= 443
    checks.check("success message: red letters from client (39, 443)", ok,
                  f"{len(xs)} red pixels" + (f" from ({xs.min()}, {ys.min()})" if len(xs) else ""))
    game.click(RESTART)
    game.expect("restart after success: the first picture again", START, timeout=5)


def check_click_rules(game):
    goat_loaded = load(START, "koza")
    game.click(RIGHT_GOAT)
    game.expect("click rules: load the goat", goat_loaded, timeout=5)
    game.click(ZONES.overlap("Image2", "PravyKapImg"))  # the cargo place lies over the cabbage zone and wins
    game.expect("click rules: a click where zones overlap goes to the later one (unload)", START, timeout=5)

    cases = [
        ("pressed on the goat, released on the wolf", RIGHT_GOAT, RIGHT_WOLF),
        ("pressed on the goat, released on no zone", RIGHT_GOAT, ZONES.nowhere()),
        ("pressed on no zone, released on the goat", ZONES.nowhere(), RIGHT_GOAT),
        ("pressed on the restart picture, released on the goat", RESTART, RIGHT_GOAT),
    ]
    for name, pressed_at, released_at in cases:
        game.press_release(pressed_at, released_at)
        game.stays("click rules: " + name + " clicks nothing", START, seconds=0.8)

    # The hat of the ferryman, above his zone, lies in the cabbage zone: it loads the cabbage, no crossing starts.
    ferryman = ZONES["PravyChodImg"]
    hat = (ferryman.left + ferryman.width // 2, ferryman.top - 6)
    if ZONES.at(*hat).name != "PravyKapImg":
        raise Failed(f"the point above the ferryman's zone, {hat}, is not in the cabbage zone")
    game.click(hat)
    game.expect("click rules: the ferryman's hat loads the cabbage", load(START, "kapusta"), timeout=5)
    game.stays("click rules: the ferryman's hat starts no crossing", load(START, "kapusta"), seconds=2.0)
    game.click(RIGHT_CARGO)
    game.expect("click rules: unload the cabbage", START, timeout=5)

    game.click(RIGHT_GOAT)
    game.expect("click rules: load the goat for a double click", goat_loaded, timeout=5)
    game.double_click(RIGHT_FERRYMAN)
    arrived = boat_at(goat_loaded, "left")
    game.expect("click rules: a double click on the ferryman crosses once", arrived)
    game.stays("click rules: ... and the boat stays at the far bank", arrived, seconds=2.0)
    game.double_click(LEFT_GOAT)
    game.expect("click rules: a double click loads the goat once", load(arrived, "koza"), timeout=5)
    game.click(RESTART)
    game.expect("click rules: restart", START, timeout=5)


def check_help(game, checks):
    """F1, the goat in the boat: the help in a box with the information icon and OK, which takes what is given
    to the game's window meanwhile; the game goes on after OK."""
    server = game.server
    press_key(game, "2")
    game.expect("help box: the goat into the boat first", load(START, "koza"), timeout=5)
    press_key(game, "F1")
    try:
        box = server.wait_window(BOX_TITLE, timeout=30, alive=game.app.proc)
    except DriverError as error:
        checks.check("help box: F1 shows it", False, str(error))
        return
    facts = game.probe.ask("box", BOX_TITLE)
    checks.check("help box: an OK button only", facts.get("ok_button") == "1" and facts.get("cancel_button") == "0",
                  str(facts))
    checks.check("help box: owned by the game's window", facts.get("owner") == CAPTION, repr(facts.get("owner")))
    # Wine's information icon is a blue disc with a white letter; the error icon is red.
    red = blue = 0
    if facts.get("icon") == "1" and "icon_rect" in facts:
        x0, y0, x1, y1 = (int(v) for v in facts["icon_rect"].split(","))
        r, g, b = np.moveaxis(server.grab(box, x0, y0, x1 - x0, y1 - y0).astype(int), 2, 0)
        red = int(np.count_nonzero((r > 150) & (g < 100) & (b < 100)))
        blue = int(np.count_nonzero((b > 150) & (r < 100)))
    checks.check("help box: the information icon (blue)", blue > 100 and blue > 4 * red,
                  f"{blue} blue and {red} red pixels, {facts}")
    # While the box is up, a click on the game's window and a key typed on the keyboard are the box's, never
    # the game's (Windows disables the window that owns the box): the restart picture, clear of the box, and 0
    # (unload) leave the goat in the boat.
    bx, by = server.position(box)
    geometry = box.get_geometry()
    restart = game.app.root_point(*RESTART)
    if checks.check("help box: the restart picture lies clear of it",
                     not (bx <= restart[0] < bx + geometry.width and by <= restart[1] < by + geometry.height),
                     f"the box at {(bx, by)}, {geometry.width} x {geometry.height}; the restart picture at {restart}"):
        game._gap()
        server.move_to(*restart)
        server.button(True)
        server.button(False)
        game.last_click = time.monotonic()
        server.key("0")
        time.sleep(0.5)
    game.probe.ask("ok", BOX_TITLE)
    try:
        server.wait_gone(BOX_TITLE, timeout=10)
        checks.check("help box: OK closes it", True)
    except DriverError as error:
        checks.check("help box: OK closes it", False, str(error))
        return
    # Wine repaints what the box covered a moment after the box has gone: the game's picture comes back first,
    # then it stays as it was.
    game.expect("help box: the game's picture again once it closed", load(START, "koza"), timeout=5)
    game.stays("help box: the click and the key given while it was up do nothing after it closed",
               load(START, "koza"))
    press_key(game, "BackSpace")
    game.expect("help box: the game goes on after OK", START, timeout=5)
    press_key(game, "2")
    game.expect("help box: ... and loads again", load(START, "koza"), timeout=5)
    press_key(game, "BackSpace")
    game.expect("help box: ... and unloads", START, timeout=5)


def check_pointer(game, checks):
    """The pointer's shape as Windows has it: one handle (GetCursorInfo, in the probe) over the river, where no
    zone lies, another over the restart picture, which always acts; and the picture X shows differs with it. (Which
    shape is where, the hand and the arrow as the screen shows them, the shared scenarios check.)"""
    server = game.server

    def shape_at(point):
        server.move_to(*game.app.root_point(*point))
        time.sleep(0.3)
        return server.pointer_shape(), game.probe.ask("cursor", CAPTION).get("cursor")

    arrow = shape_at(ZONES.nowhere())
    hand = shape_at(ZONES.point("ZnovuImage"))
    checks.check("pointer: one shape over the river, another over the restart picture",
                  arrow[0] != hand[0] and arrow[1] != hand[1] and None not in (arrow[1], hand[1]),
                  f"handles {arrow[1]} and {hand[1]}")
