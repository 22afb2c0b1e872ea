"""Wine for the tests: a prefix of our own under the build directory, the probe program that asks Windows about
the game's windows in the same session, the tests' stand-in of uiautomationcore.dll, and a screen at a given
number of dots per inch.

Wine runs without a window manager (so Wine draws the window's frame itself, and the client area lies at an offset
inside the X window). Only processes started here are ended: the programs by their ids, Wine's by `wineserver -k`
of that prefix.
"""

import contextlib
import os
import shutil
import subprocess

from harness.xdriver import XServer

CAPTION = "ZARNO"
BOX_TITLE = "Zarno"
SCREEN = (1024, 768)
# The calls Wine's trace shows of a traced game (besides every message its window takes): its paints and its
# asking for a finer timer period; the trace's setting for it, each line stamped with Wine's clock.
RELAYED = "gdi32.StretchDIBits;winmm.timeBeginPeriod;winmm.timeEndPeriod"
TRACED = "-all,+timestamp,+relay"


class Wine:
    """A Wine prefix of our own, made once under the build directory."""

    def __init__(self, work):
        self.prefix = os.path.join(work, "prefix")
        loader = "/usr/lib/wine/wine64"
        self.loader = loader if os.access(loader, os.X_OK) else shutil.which("wine")
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        if self.loader.endswith("wine64"):
            self.env["WINELOADER"] = self.loader
        self.env.pop("DISPLAY", None)

    def run(self, *args, display=None, timeout=60):
        env = dict(self.env)
        if display:
            env["DISPLAY"] = display
        return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)

    def prepare(self):
        marker = os.path.join(self.prefix, ".zarno-ready")
        if os.path.exists(marker):
            return
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.prefix)
        self.run("wineboot", "-i", timeout=300)
        # Without a window manager the managed mode waits 2 s on every window that closes.
        self.run(self.loader, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                 "/d", "N", "/f")
        self.run("wineserver", "-w", timeout=120)
        with open(marker, "w"):
            pass

    def server_pids(self):
        """The processes of this prefix's wineserver."""
        pids = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and open(f"/proc/{entry}/comm").read().startswith("wineserver"):
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if b"WINEPREFIX=" + self.prefix.encode() + b"\0" in f.read():
                            pids.append(int(entry))
            except OSError:
                continue
        return pids

    def trace(self):
        """Sets which calls the trace of a traced game shows (RELAYED); the environment of a traced game."""
        self.run(self.loader, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
                 "/d", RELAYED, "/f")
        return dict(self.env, WINEDEBUG=TRACED)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)


class Probe:
    def __init__(self, wine, exe, display):
        self.wine, self.exe, self.display = wine, exe, display

    def ask(self, question, caption, *more):
        # However busy the machine, a question is answered within seconds; a probe that hangs ends after two
        # minutes.
        out = self.wine.run(self.wine.loader, self.exe, question, caption, *more, display=self.display,
                            timeout=120).stdout
        facts = {}
        for line in out.splitlines():
            key, sep, value = line.partition("=")
            if sep:
                facts[key.strip()] = value.strip()
        return facts


class StandIn:
    """The tests' own uiautomationcore.dll in place of Wine's, in the prefix's system folder (where the game
    looks for it) and chosen over Wine's by a DLL override, while inside; Wine's own is put back after.

    What the game tells UI Automation, the stand-in writes down: `lines()` gives each line split at its tabs."""

    def __init__(self, wine, dll):
        self.wine, self.dll = wine, dll
        self.system = os.path.join(wine.prefix, "drive_c", "windows", "system32", "uiautomationcore.dll")
        self.saved = os.path.join(os.path.dirname(wine.prefix), "uiautomationcore.wine.dll")
        self.log = os.path.join(os.path.dirname(wine.prefix), "uia.log")

    def __enter__(self):
        if not os.path.exists(self.saved):
            shutil.copyfile(self.system, self.saved)
        shutil.copyfile(self.dll, self.system)
        if os.path.exists(self.log):
            os.remove(self.log)
        self.env = dict(self.wine.env, ZARNO_UIA_LOG="Z:" + self.log.replace("/", "\\"))
        self.env["WINEDLLOVERRIDES"] += ";uiautomationcore=n,b"
        return self

    def __exit__(self, *exc):
        shutil.copyfile(self.saved, self.system)

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [line.rstrip("\n").split("\t") for line in f]



@contextlib.contextmanager
def screen_at_dpi(wine, dpi, screen):
    """A private X server of `screen` ("WxHxD") with the prefix set to `dpi` dots per inch
    (LogPixels) while inside; afterwards Wine's processes are ended and the prefix set back."""
    key = r"HKCU\Control Panel\Desktop"
    wine.run(wine.loader, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    wine.run("wineserver", "-w", timeout=120)
    server = XServer(screen=screen)
    try:
        yield server
    finally:
        wine.kill()
        server.close()
        wine.run(wine.loader, "reg", "delete", key, "/v", "LogPixels", "/f")
        wine.run("wineserver", "-w", timeout=120)
