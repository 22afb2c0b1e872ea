"""Drives a program's window on a private, headless sway: start sway, launch, find, look, click, type, stop.

sway runs with no GPU (its pixman renderer) and no input devices, as the
unprivileged user nobody (sway refuses to run as root), in a folder of its
own that holds its runtime folder (the Wayland and IPC sockets) and its
configuration: one output, HEADLESS-1, at the size and scale asked. The
pointer and the keyboard are the tests' own virtual ones (vinput.c), with the
standard keymap, so that the program sees the keys' real scan codes.
Screenshots are grim's, exact: the output's pixels as the compositor composed
them. Only processes started here are ever ended, each by its own process id.
"""

import io
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time

import numpy as np
from PIL import Image

from harness.xdriver import DriverError, Program, _end_process
from harness import waits
from harness.oracle import chord

USER = "nobody"
BTN_LEFT = 0x110


class Sway:
    def __init__(self, vinput, width, height, scale, timeout=10.0):
        for program in ("sway", "swaymsg", "grim", "setpriv"):
            if shutil.which(program) is None:
                raise DriverError(f"{program} is not installed (tools/deps test installs it)")
        if not os.access(vinput, os.X_OK):
            raise DriverError(f"the tests' virtual input {vinput} is not built (it needs {vinput.split(':')[-1]})")
        user = pwd.getpwnam(USER)
        self.folder = tempfile.mkdtemp(prefix="zarno-sway-")
        os.chmod(self.folder, 0o755)
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, user.pw_uid, user.pw_gid)
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            # The game's own Xwayland, where a test needs one, is started by the test.
            f.write(f"output HEADLESS-1 resolution {width}x{height} scale {scale}\nxwayland disable\n")
        os.chmod(config, 0o644)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self._log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                                      "sway", "-c", config], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=self._log)
        self.input = None
        try:
            deadline = time.monotonic() + timeout
            while True:
                names = os.listdir(self.runtime)
                display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
                ipc = [n for n in names if n.startswith("sway-ipc")]
                if display and ipc:
                    break
                if self.proc.poll() is not None:
                    raise DriverError("sway ended: " + self.log())
                if time.monotonic() > deadline:
                    raise DriverError("sway did not start: " + self.log())
                time.sleep(0.02)
            self.display = display[0]
            self.socket = os.path.join(self.runtime, ipc[0])
            self.env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.display, "SWAYSOCK": self.socket}
            while self.output() is None:
                if time.monotonic() > deadline:
                    raise DriverError("sway shows no output: " + self.log())
                time.sleep(0.02)
            self.input = subprocess.Popen([vinput], env=dict(os.environ, **self.env), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, text=True)
            self._answer()
            # The compositor draws the pointer into the output: it waits in the corner, off every window.
            self.park()
        except BaseException:
            self.close()
            raise

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")[-3000:]

    def close(self):
        if self.input is not None:
            self.input.stdin.close()
            _end_process(self.input)
            self.input = None
        _end_process(self.proc)
        self._log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    # ------------------------------------------------------------ the compositor

    def msg(self, *args):
        """swaymsg's answer, as JSON."""
        done = subprocess.run(["swaymsg", "-r", *args], env=dict(os.environ, **self.env), capture_output=True,
                              timeout=10)
        if done.returncode != 0:
            raise DriverError(f"swaymsg {' '.join(args)}: {done.stderr.decode()} {done.stdout.decode()}")
        return json.loads(done.stdout)

    def output(self, name="HEADLESS-1"):
        """The output's logical rectangle, its pixel size and its scale; None before it is up."""
        for output in self.msg("-t", "get_outputs"):
            if output["name"] == name and output.get("current_mode"):
                mode = output["current_mode"]
                return output["rect"], (mode["width"], mode["height"]), output["scale"]
        return None

    def connections(self, pid):
        """How many connections process `pid` has open to the compositor (from ss: its sockets whose peer is sway's)."""
        done = subprocess.run(["ss", "-xpn"], capture_output=True, text=True, timeout=10, check=True)
        owners, peers = {}, {}
        for line in done.stdout.splitlines()[1:]:
            fields = line.split()
            # u_str STATE RECV SEND LOCAL-ADDRESS LOCAL-INODE PEER-ADDRESS PEER-INODE users:((...))
            if len(fields) < 9 or not fields[5].isdigit() or not fields[7].isdigit():
                continue
            owners[fields[5]] = {int(p) for p in re.findall(r"pid=(\d+)", " ".join(fields[8:]))}
            peers[fields[5]] = fields[7]
        return sum(1 for inode, pids in owners.items()
                   if pid in pids and self.proc.pid in owners.get(peers[inode], set()))

    def views(self):
        """Every window the compositor shows, with the kind of container it is in ('con' tiled,
        'floating_con' floating)."""
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.msg("-t", "get_tree"))
        return found

    def wait_view(self, matches, timeout=15.0, alive=None):
        """The first window that `matches`; `alive` (a process) must not end meanwhile. Past `timeout` seconds
        the wait goes on while `alive` is busy (harness.waits), up to waits.LIMIT."""
        found, ended = waits.until_found(
            lambda: [view for view in self.views() if matches(view) and view["window_rect"]["width"] > 0],
            alive, timeout, 0.05)
        if found:
            return found[0]
        if ended:
            raise DriverError(f"the program ended ({alive.returncode}) before its window showed")
        raise DriverError(f"no such window: {[(v.get('name'), v.get('app_id')) for v in self.views()]}")

    def wait_views_gone(self, matches, timeout, alive=None):
        """Whether every window that `matches` has gone: past `timeout` seconds, while `alive` is busy."""
        return waits.until(lambda: [view["id"] for view in self.views() if matches(view)], lambda found: not found,
                           waits.activity_of(alive), least=timeout, interval=0.05)[1]

    def layout(self):
        """The logical box around every output: its left, top, width and height."""
        rects = [o["rect"] for o in self.msg("-t", "get_outputs") if o.get("current_mode")]
        left, top = min(r["x"] for r in rects), min(r["y"] for r in rects)
        return (left, top, max(r["x"] + r["width"] for r in rects) - left,
                max(r["y"] + r["height"] for r in rects) - top)

    def screenshot(self, output="HEADLESS-1"):
        """The whole output, in its pixels, as an array (height, width, 3)."""
        done = subprocess.run(["grim", "-l", "0", "-o", output, "-"], env=dict(os.environ, **self.env), capture_output=True,
                              timeout=10)
        if done.returncode != 0:
            raise DriverError("grim: " + done.stderr.decode())
        return np.array(Image.open(io.BytesIO(done.stdout)).convert("RGB"))

    # ------------------------------------------------------------ input

    def _answer(self):
        line = self.input.stdout.readline()
        if line.strip() != "ok":
            raise DriverError(f"the virtual input says {line!r}")

    def send(self, command):
        self.input.stdin.write(command + "\n")
        self.input.stdin.flush()
        self._answer()

    def move_to(self, x, y):
        """The pointer to the logical point (x, y) of the layout, to a twelfth of a unit (a pixel at the
        scales 1, 2, 3, 4 and 6)."""
        left, top, width, height = self.layout()
        self.send(f"move {round((x - left) * 12)} {round((y - top) * 12)} {width * 12} {height * 12}")

    def park(self):
        """The pointer to the layout's bottom-right corner, where no window is."""
        left, top, width, height = self.layout()
        self.move_to(left + width - 1, top + height - 1)

    def button(self, pressed):
        self.send(("press " if pressed else "release ") + str(BTN_LEFT))

    def press_chord(self, name):
        """A key with its modifier keys held ("Control_L+z"), by X names, pressed and released."""
        held, key = chord(name)
        for k in held + [key]:
            self.send(f"keydown {k}")
        for k in reversed(held + [key]):
            self.send(f"keyup {k}")


class WaylandApp(Program):
    """A program started on a Sway as a Wayland client (no X display), with its window found by its process."""

    def __init__(self, sway, command, client_size, timeout=15.0, wait=True, env=None):
        self.sway = sway
        self.output = "HEADLESS-1"  # the output the window is on
        self.client_size = client_size
        env = {k: v for k, v in (os.environ if env is None else env).items() if k not in ("DISPLAY", "SDL_VIDEODRIVER")}
        env.update(sway.env)
        super().__init__(command, env)
        self.view = None
        # Logical units to add to where sway's tree puts the client area: sway may report a window it centred on
        # half a logical unit rounded one way and draw it rounded the other (LoweredTest finds it).
        self.nudge = (0, 0)
        try:
            if wait:
                self.view = sway.wait_view(lambda v: v["pid"] == self.proc.pid, timeout, alive=self.proc)
        except BaseException:
            self.close()
            raise

    def refresh(self):
        """The window as the compositor has it now."""
        self.view = self.sway.wait_view(lambda v: v["pid"] == self.proc.pid, alive=self.proc)
        return self.view

    def client_logical(self):
        """The client area's top-left corner in the layout's logical units."""
        # Asked each time: the compositor places the window where it floats once it has taken its size.
        view = self.refresh()
        return (view["rect"]["x"] + view["window_rect"]["x"] + self.nudge[0],
                view["rect"]["y"] + view["window_rect"]["y"] + self.nudge[1])

    def client_origin(self):
        """The client area's top-left corner in its output's pixels, and the output's scale."""
        rect, _, scale = self.sway.output(self.output)
        x, y = self.client_logical()
        return round((x - rect["x"]) * scale), round((y - rect["y"]) * scale), scale

    def screenshot(self):
        x, y, _ = self.client_origin()
        width, height = self.client_size
        return np.ascontiguousarray(self.sway.screenshot(self.output)[y:y + height, x:x + width])

    def click(self, x, y):
        """A click on the client pixel (x, y)."""
        ox, oy = self.client_logical()
        _, _, scale = self.client_origin()
        self.sway.move_to(ox + x / scale, oy + y / scale)
        self.sway.button(True)
        self.sway.button(False)
        self.sway.park()
