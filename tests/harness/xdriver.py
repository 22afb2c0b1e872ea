"""Drives a program's window on a private X server: start Xvfb, launch, find, look, click, type, stop.

Everything is parameterised by the command that starts the program and by where
its client area lies inside the X window found by name, so the same driver
serves the native build (client area = the X window) and a build under Wine
(Wine draws its own frame inside the X window, the client area at an offset).
Only processes started here are ever ended, each by its own process id.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

import ctypes
import ctypes.util

import numpy as np
from Xlib import X, XK, Xatom, display as xdisplay, error as xerror, protocol
from Xlib.ext import damage, xtest

from . import waits
from .oracle import chord


class DriverError(AssertionError):
    pass


def _end_process(proc, grace=3.0):
    """Ends a process started here: SIGTERM, and SIGKILL if it does not go."""
    if proc.poll() is not None:
        return proc.returncode
    try:
        os.kill(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        return proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        return proc.wait(timeout=grace)


# The window managers the tests run under: the command that starts each on a display.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "metacity": ["metacity", "--sm-disable", "--compositor=none"],
}


class XServer:
    """A private Xvfb on a display it picks itself (-displayfd), with no window
    manager or with one of WINDOW_MANAGERS running on it."""

    def __init__(self, screen="1280x1024x24", extra_args=(), timeout=10.0, wm=None, server=None, env=None):
        """`server` is another X server's command in place of Xvfb's (one that takes -displayfd), run in
        `env`: Xwayland inside a compositor, its screen the compositor's."""
        self.screen = screen
        self.wm = None
        self.wm_name = wm
        read_end, write_end = os.pipe()
        self._log = tempfile.TemporaryFile()
        args = [*(server or ["Xvfb"]), "-displayfd", str(write_end), *([] if server else ["-screen", "0", screen]),
                "-nolisten", "tcp", "-noreset", *extra_args]
        self.proc = subprocess.Popen(args, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=self._log, env=env)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise DriverError("Xvfb did not report its display: " + self.log())
                chunk = os.read(read_end, 32)
                if not chunk:
                    raise DriverError("Xvfb ended: " + self.log())
                number += chunk
        except BaseException:
            _end_process(self.proc)
            raise
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.conn = xdisplay.Display(self.name)
        self.root = self.conn.screen().root
        # The top-level windows' maps and moves, for the tests of where a window first shows.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.conn.sync()
        self.notices = []
        if wm:
            try:
                self._start_wm(wm, timeout)
            except BaseException:
                self.close()
                raise

    def set_resources(self, text):
        """Sets the server's resource database (the root window's RESOURCE_MANAGER), as xrdb does."""
        self.root.change_property(self.atom("RESOURCE_MANAGER"), Xatom.STRING, 8, text.encode())
        self.conn.sync()


    def _start_wm(self, wm, timeout):
        """Starts the window manager and waits until it manages the screen (EWMH's check window)."""
        command = WINDOW_MANAGERS[wm]
        if shutil.which(command[0]) is None:
            raise DriverError(f"the window manager {command[0]} is not installed (tools/deps test installs it)")
        env = dict(os.environ, DISPLAY=self.name)
        env.pop("WAYLAND_DISPLAY", None)
        self._wm_log = tempfile.TemporaryFile()
        self.wm = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=self._wm_log,
                                   stderr=self._wm_log)
        # Managing means both its check window and the list of what it supports are up.
        check = self.atom("_NET_SUPPORTING_WM_CHECK")
        supported = self.atom("_NET_SUPPORTED")
        deadline = time.monotonic() + timeout
        while (self.root.get_full_property(check, X.AnyPropertyType) is None or
               self.root.get_full_property(supported, X.AnyPropertyType) is None):
            if self.wm.poll() is not None:
                self._wm_log.seek(0)
                raise DriverError(f"{wm} ended ({self.wm.returncode}): " + self._wm_log.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                raise DriverError(f"{wm} did not take the screen within {timeout} s")
            time.sleep(0.02)
        self._wait_wm_serving(wm, deadline)

    def _wait_wm_serving(self, wm, deadline):
        """Waits until the window manager answers requests, not only shows that it is there: it
        tells the frame it would draw around a window of ours that is never shown, as a player's
        long-running window manager does at once."""
        request = self.atom("_NET_REQUEST_FRAME_EXTENTS")
        supported = self.root.get_full_property(self.atom("_NET_SUPPORTED"), Xatom.ATOM)
        if supported is None or request not in supported.value:
            return
        extents = self.atom("_NET_FRAME_EXTENTS")
        probe = self.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
        try:
            while True:
                event = protocol.event.ClientMessage(window=probe, client_type=request, data=(32, [0, 0, 0, 0, 0]))
                self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
                self.conn.flush()
                answered = time.monotonic() + 0.2
                while time.monotonic() < answered:
                    if probe.get_full_property(extents, X.AnyPropertyType) is not None:
                        return
                    time.sleep(0.01)
                if time.monotonic() > deadline:
                    raise DriverError(f"{wm} did not answer a request for a frame's extents")
        finally:
            probe.destroy()
            self.conn.flush()
    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def close(self):
        if self.wm is not None:
            _end_process(self.wm)
            self._wm_log.close()
            self.wm = None
        try:
            self.conn.close()
        except Exception:
            pass
        _end_process(self.proc)
        self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---------------------------------------------------------------- windows

    def atom(self, name):
        return self.conn.intern_atom(name)

    def window_name(self, window):
        """_NET_WM_NAME (UTF-8), or WM_NAME."""
        try:
            prop = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
            if prop is not None:
                return prop.value.decode("utf-8", "replace")
            prop = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
            if prop is not None:
                value = prop.value
                return value.decode("latin-1") if isinstance(value, bytes) else str(value)
        except xerror.XError:
            pass
        return None

    def windows_named(self, name, viewable=True):
        found = []

        def walk(window):
            try:
                children = window.query_tree().children
            except xerror.XError:
                return
            for child in children:
                if self.window_name(child) == name:
                    try:
                        mapped = child.get_attributes().map_state == X.IsViewable
                    except xerror.XError:
                        continue
                    if mapped or not viewable:
                        found.append(child)
                walk(child)

        walk(self.root)
        return found

    def wait_window(self, name, timeout=10.0, viewable=True, alive=None):
        """The first window of this name; `alive` (a process) must not end meanwhile. Past `timeout` seconds the
        wait goes on while `alive` is busy (harness.waits), up to waits.LIMIT."""
        found, ended = waits.until_found(lambda: self.windows_named(name, viewable), alive, timeout, 0.02)
        if found:
            return found[0]
        if ended:
            raise DriverError(f"the program ended ({alive.returncode}) before window {name!r} appeared")
        raise DriverError(f"no window named {name!r} within {timeout} s, nor while the program was busy after")

    def wait_gone(self, name, timeout=10.0, alive=None):
        """Waits until no window of this name is left; past `timeout` seconds, while `alive` (a process) is
        busy."""
        _, gone = waits.until(lambda: self.windows_named(name), lambda found: not found, waits.activity_of(alive),
                              least=timeout, interval=0.02)
        if not gone:
            raise DriverError(f"window {name!r} still there after {timeout} s")

    def position(self, window):
        """The window's top-left corner in root coordinates."""
        pos = self.root.translate_coords(window, 0, 0)
        return pos.x, pos.y

    def frame_extents(self, window):
        """The frame the window manager reports around the window (left, right, top, bottom): _NET_FRAME_EXTENTS."""
        prop = window.get_full_property(self.atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
        return tuple(int(v) for v in prop.value) if prop is not None else (0, 0, 0, 0)

    def outer_rect(self, window):
        """The whole window, frame included, by the frame the window manager reports: (x, y, width, height)."""
        left, right, top, bottom = self.frame_extents(window)
        x, y = self.position(window)
        geometry = window.get_geometry()
        return x - left, y - top, geometry.width + left + right, geometry.height + top + bottom

    def toplevel(self, window):
        """The child of the root that holds the window: the window manager's frame, or the window itself."""
        while True:
            parent = window.query_tree().parent
            if parent == self.root:
                return window
            window = parent

    def placements(self, window):
        """Where a top-level window stood when it was first mapped (None if it was not), and
        the positions it was moved to afterwards, from the root's notices so far."""
        while self.conn.pending_events():
            self.notices.append(self.conn.next_event())
        position, at_map, moves = None, None, []
        for event in self.notices:
            if getattr(event, "window", None) != window:
                continue
            if event.type == X.MapNotify and at_map is None:
                at_map = position
            elif event.type in (X.CreateNotify, X.ConfigureNotify, X.ReparentNotify):
                position = (event.x, event.y)
                if at_map is not None:
                    moves.append(position)
        return at_map, moves

    def grab(self, window, x, y, width, height):
        """Pixels of a window's rectangle as an array (height, width, 3) of RGB bytes."""
        image = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        depth = image.depth
        if depth not in (24, 32):
            raise DriverError(f"unsupported visual depth {depth}")
        data = np.frombuffer(image.data, dtype=np.uint8)
        stride = len(image.data) // height
        rows = data.reshape(height, stride)[:, :width * 4].reshape(height, width, 4)
        return rows[:, :, 2::-1].copy()  # BGRX in memory -> RGB

    # ----------------------------------------------------------------- input

    def move_to(self, x, y):
        xtest.fake_input(self.conn, X.MotionNotify, x=int(x), y=int(y))
        self.conn.sync()

    def button(self, pressed, button=1):
        xtest.fake_input(self.conn, X.ButtonPress if pressed else X.ButtonRelease, button)
        self.conn.sync()

    def focus(self, window):
        """Gives `window` the keyboard, as a window manager would when it comes up."""
        window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
        self.conn.sync()

    def keycode(self, keysym_name):
        code = self.conn.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        if not code:
            raise DriverError(f"no key for {keysym_name!r}")
        return code

    def key(self, keysym_name):
        self.key_down(keysym_name)
        self.key_up(keysym_name)

    def key_down(self, keysym_name):
        xtest.fake_input(self.conn, X.KeyPress, self.keycode(keysym_name))
        self.conn.sync()

    def key_up(self, keysym_name):
        xtest.fake_input(self.conn, X.KeyRelease, self.keycode(keysym_name))
        self.conn.sync()

    def press_chord(self, name):
        """The key of that X name with the modifier keys its name joins to it ("Control_L+z") held,
        let go in the reverse order."""
        held, key = chord(name)
        for modifier in held:
            self.key_down(modifier)
        self.key(key)
        for modifier in reversed(held):
            self.key_up(modifier)

    # --------------------------------------------------------------- pointer

    def pointer_shape(self):
        """The pointer's picture as the screen shows it now (XFixes): size, hot spot and pixels."""
        if not getattr(self, "_xfixes", False):
            self.conn.xfixes_query_version()
            self._xfixes = True
        image = self.conn.xfixes_get_cursor_image(self.root)
        return image.width, image.height, image.xhot, image.yhot, tuple(image.cursor_image)

    def font_cursor_shapes(self, glyphs):
        """The pointer's picture for each named glyph of the cursor font ({"hand": 60}), as a program
        gets it from Xlib's XCreateFontCursor (which takes the pointer theme's picture where there is
        one), shown on a small window of our own."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCreateFontCursor.restype = ctypes.c_ulong
        x11.XCreateFontCursor.argtypes = [ctypes.c_void_p, ctypes.c_uint]
        x11.XDefineCursor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.name.encode())
        if not dpy:
            raise DriverError("Xlib cannot open " + self.name)
        shapes = {}
        try:
            for name, glyph in glyphs.items():
                window = self.root.create_window(0, 0, 16, 16, 0, X.CopyFromParent, override_redirect=True)
                window.map()
                self.conn.sync()
                x11.XDefineCursor(dpy, window.id, x11.XCreateFontCursor(dpy, glyph))
                x11.XSync(dpy, 0)
                self.move_to(8, 8)
                time.sleep(0.1)
                shapes[name] = self.pointer_shape()
                window.destroy()
                self.conn.sync()
        finally:
            x11.XCloseDisplay(dpy)
        return shapes


class Damage:
    """When the X server took each drawing into a window, from a connection of its own: the server stamps each
    of its damage events with its own time (milliseconds of CLOCK_MONOTONIC, the clock of time.monotonic()).

    The events wait in the connection until they are read, so a harness that looks late still misses none, nor
    shifts one: frames() reads them after the fact, each frame the drawings stamped within `apart` ms of each
    other."""

    def __init__(self, server, window):
        self.conn = xdisplay.Display(server.name)
        self.conn.damage_query_version()
        target = self.conn.create_resource_object("window", window.id)
        target.damage_create(damage.DamageReportRawRectangles)
        self.code = self.conn.query_extension(damage.extname).first_event + damage.DamageNotifyCode
        self.conn.sync()
        self.stamps = []

    def frames(self, apart=5):
        """The server's times (ms) of the frames drawn so far, in their order."""
        while self.conn.pending_events():
            event = self.conn.next_event()
            if event.type == self.code:
                self.stamps.append(event.timestamp)
        frames = []
        for stamp in self.stamps:
            if not frames or stamp - frames[-1][-1] > apart:
                frames.append([stamp])
            else:
                frames[-1].append(stamp)
        return [frame[0] for frame in frames]

    def close(self):
        self.conn.close()


def server_ms():
    """Now on the X server's clock, in its milliseconds (modulo 2^32, as its timestamps are)."""
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


def program_env(hide_zenity):
    """A game's environment: this one, or with every PATH folder that holds zenity left out, as on a machine
    without it."""
    env = dict(os.environ)
    if hide_zenity:
        folders = [d for d in env.get("PATH", "").split(os.pathsep)
                   if d and not os.access(os.path.join(d, "zenity"), os.X_OK)]
        env["PATH"] = os.pathsep.join(folders) or tempfile.mkdtemp(prefix="zarno-no-zenity-")
    return env


def child_command(pid, name, timeout=5.0):
    """The command line of the process `name` that process `pid` started, once it runs; None once `pid` has been
    idle a while past `timeout` seconds without it (harness.waits)."""
    return waits.until(lambda: child_command_now(pid, name), lambda command: command is not None,
                       lambda: waits.process_activity(pid), least=timeout, interval=0.02)[0]


def child_command_now(pid, name):
    """The command line of the process `name` that process `pid` started, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            comm, rest = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
            if comm == name and int(rest[1]) == pid:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    return [a.decode() for a in f.read().split(b"\0")[:-1]]
        except (OSError, ValueError):
            continue
    return None


class Program:
    """A program started here with no input and its output dropped, what it writes on stderr kept in a file
    until it is closed; ended by its own process id."""

    def __init__(self, command, env):
        self.command = list(command)
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(self.command, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr)

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def activity(self):
        """What the program has done so far (harness.waits.process_activity): it changes whenever it runs."""
        return waits.process_activity(self.proc.pid)

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def stop(self):
        """Ends the program by its id; returns its exit status."""
        return _end_process(self.proc)

    def close(self):
        self.stop()
        self.stderr.close()


class App(Program):
    """A program started on an XServer, with its main window found by name.

    `client_offset` is where the client area's (0, 0) lies inside the X window
    found by `window_name`; `client_size` is the client area's size.
    """

    def __init__(self, server, command, window_name, client_size, client_offset=(0, 0),
                 env=None, timeout=15.0, wait=True):
        self.server = server
        self.window_name = window_name
        self.client_size = client_size
        self.client_offset = client_offset
        environment = dict(os.environ if env is None else env)
        environment["DISPLAY"] = server.name
        environment.pop("WAYLAND_DISPLAY", None)  # the program is to use this X server, not a Wayland one
        super().__init__(command, environment)
        self.window = None
        if wait:
            try:
                self.find_window(timeout)
            except BaseException:
                self.stop()
                raise

    def find_window(self, timeout=15.0):
        self.window = self.server.wait_window(self.window_name, timeout, alive=self.proc)
        return self.window

    def close_window(self):
        """Asks the program to close its window, as a window manager does when the close box is clicked."""
        event = protocol.event.ClientMessage(
            window=self.window, client_type=self.server.atom("WM_PROTOCOLS"),
            data=(32, [self.server.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=0)
        self.server.conn.sync()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -------------------------------------------------------- client area

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The client area (or a rectangle of it) as an array (height, width, 3)."""
        width = self.client_size[0] - x if width is None else width
        height = self.client_size[1] - y if height is None else height
        ox, oy = self.client_offset
        return self.server.grab(self.window, ox + x, oy + y, width, height)

    def root_point(self, x, y):
        wx, wy = self.server.position(self.window)
        ox, oy = self.client_offset
        return wx + ox + x, wy + oy + y

    def press(self, x, y, button=1):
        self.server.move_to(*self.root_point(x, y))
        self.server.button(True, button)

    def release(self, x, y, button=1):
        self.server.move_to(*self.root_point(x, y))
        self.server.button(False, button)

    def click(self, x, y, button=1):
        self.press(x, y, button)
        self.release(x, y, button)

    def wait_picture(self, matches, timeout=5.0, interval=0.05, size=(None, None)):
        """Takes pictures of the client area (or its top-left part of `size`) until matches(picture) holds;
        returns the last picture and whether it did. Past `timeout` seconds it gives up once the game is plainly
        idle on a picture that does not (harness.waits)."""
        return waits.until(lambda: self.screenshot(width=size[0], height=size[1]), matches, self.activity,
                           least=timeout, interval=interval)

    def cpu_seconds(self):
        """User and system CPU time the program has used so far."""
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks


def proc_status_kib(pid, key):
    """A figure of /proc/PID/status in KiB, such as VmRSS or VmHWM."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


wakeups = waits.wakeups   # the voluntary context switches of a process's threads, each one a sleep that ended
