"""A private desktop session with the real screen reader, for the tests of what Orca reads of the game.

An X server (Xvfb, tests/e2e/xdriver.py) under openbox, a session bus of its own (dbus-daemon), the
accessibility bus started at once by at-spi2-core's launcher, a speech-dispatcher on a socket of a private
folder whose only output module writes into a log each text it is given ("start") and, when it has been
spoken to its end, once more ("end"), and Orca started from a command line with a settings folder of its own,
its debug log on a pseudo-terminal (Orca writes it line by line only there). Only processes started here are
ended, by their own ids. Orca is never started with --replace, which ends every process named orca of the
user; and since Orca refuses to start beside another of the same user, it runs in a PID namespace of its own
where one can (root, or unprivileged user namespaces).
"""

import os
import pty
import shutil
import subprocess
import tempfile
import threading
import time

from harness.standins import SessionBus

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Seconds the logging voice takes for each character: a quick reader's pace.
PACE = 0.02

SPEAKER = """#!/bin/sh
# Says a text by writing it down: once when it starts, once more when it has been said to its end.
printf 'start\\t%s\\n' "$1" >> "{log}"
sleep $(awk -v n="${{#1}}" 'BEGIN {{ printf "%.2f", n * {pace} }}')
printf 'end\\t%s\\n' "$1" >> "{log}"
"""

SPEECHD_CONF = """LogLevel 3
DefaultModule logger
AddModule "logger" "sd_generic" "logger.conf"
AudioOutputMethod "alsa"
DefaultLanguage "sk"
"""

LOGGER_CONF = """GenericExecuteSynth "{speaker} \\'$DATA\\'"
GenericDefaultCharset "utf-8"
GenericLanguage "sk" "sk" "utf-8"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "en-us" "en" "utf-8"
AddVoice "sk" "MALE1" "sk"
AddVoice "en" "MALE1" "en"
"""


def _end(proc, timeout=3.0):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Speech:
    """speech-dispatcher on a private socket with the logging voice: `said()` the texts started, in order,
    each with whether it was spoken to its end."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "speechd")
        os.makedirs(os.path.join(self.folder, "modules"))
        self.log = os.path.join(self.folder, "spoken.log")
        open(self.log, "w").close()
        speaker = os.path.join(self.folder, "speak.sh")
        with open(speaker, "w") as f:
            f.write(SPEAKER.format(log=self.log, pace=PACE))
        os.chmod(speaker, 0o755)
        with open(os.path.join(self.folder, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(self.folder, "modules", "logger.conf"), "w") as f:
            f.write(LOGGER_CONF.format(speaker=speaker))
        self.socket = os.path.join(self.folder, "speechd.sock")
        self.address = "unix_socket:" + self.socket
        env = dict(os.environ, HOME=folder)
        with open(os.path.join(folder, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        self.proc = subprocess.Popen(
            ["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", self.socket, "-C", self.folder,
             "-L", self.folder, "-m", "/usr/lib/speech-dispatcher-modules"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                self.close()
                raise AssertionError("speech-dispatcher did not start")
            time.sleep(0.05)

    def said(self):
        """[(text, spoken to its end)] in the order the texts started."""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            lines = [line.rstrip("\n").split("\t", 1) for line in f if "\t" in line]
        said = []
        for kind, text in lines:
            if kind == "start":
                said.append([text, False])
            else:
                for entry in reversed(said):
                    if entry[0] == text and not entry[1]:
                        entry[1] = True
                        break
        return [tuple(entry) for entry in said]

    def texts(self):
        return [text for text, _ in self.said()]

    def close(self):
        _end(self.proc)


class Orca:
    """Orca from a command line, with its own settings folder; its debug log read from a pseudo-terminal
    into `log` as it comes."""

    def __init__(self, folder, env):
        self.prefs = os.path.join(folder, "orca")
        os.makedirs(self.prefs, exist_ok=True)
        self.master, slave = pty.openpty()
        self.tty = os.ttyname(slave)
        self.lines = []
        self.lock = threading.Lock()
        command = ["orca", "-u", self.prefs, "--debug", "--debug-file", self.tty]
        # Alone in a PID namespace, where Orca sees no other of the user (and kills none): as root, or as a user
        # in a user namespace of its own that maps the user to itself (so that D-Bus knows it).
        unshare = shutil.which("unshare")
        for options in (["-p", "-f", "-m", "--mount-proc"], ["-c", "-p", "-f", "-m", "--mount-proc"]):
            if unshare and subprocess.run([unshare, *options, "true"], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL).returncode == 0:
                command = [unshare, *options, "--kill-child=SIGTERM"] + command
                break
        self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                                     start_new_session=True)
        os.close(slave)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *complete, pending = pending.split(b"\n")
            with self.lock:
                self.lines.extend(line.decode(errors="replace").rstrip("\r") for line in complete)

    def log(self):
        with self.lock:
            return list(self.lines)

    def wait_log(self, needle, timeout=20.0, start=0):
        """The index of the first line from `start` on holding `needle`, once there is one; None at the end."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = self.log()
            for i in range(start, len(lines)):
                if needle in lines[i]:
                    return i
            time.sleep(0.05)
        return None

    def alive(self):
        return self.proc.poll() is None

    def close(self):
        _end(self.proc, timeout=5.0)
        try:
            os.close(self.master)
        except OSError:
            pass


class Desktop:
    """The session's buses and speech: `env` is what a program of the session gets, on the X server `display`,
    and with `wayland` (a compositor's environment: WAYLAND_DISPLAY and its XDG_RUNTIME_DIR) on Wayland too;
    Orca itself stays on the X server (GTK's own GDK_BACKEND), where it finds its desktop under any compositor."""

    def __init__(self, display, a11y=True, session=True, wayland=None):
        self.folder = tempfile.mkdtemp(prefix="zarno-orca-")
        self.closers = []
        self.env = dict(os.environ, HOME=self.folder, GSETTINGS_BACKEND="memory",
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        XDG_DATA_HOME=os.path.join(self.folder, "data"),
                        XDG_CACHE_HOME=os.path.join(self.folder, "cache"),
                        XDG_RUNTIME_DIR=os.path.join(self.folder, "run"), NO_AT_BRIDGE="0")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.env["DISPLAY"] = display
        if wayland:
            self.env.update(wayland)
        for name in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "SPEECHD_ADDRESS"):
            self.env.pop(name, None)
        try:
            if session:
                self.bus = SessionBus()
                self.closers.append(self.bus.close)
                self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
            else:
                self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.folder, "no-bus")
            self.launcher = None
            if session and a11y:
                self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env,
                                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL)
                self.closers.append(lambda: _end(self.launcher))
                self._wait_a11y_bus()
            self.speech = Speech(self.folder)
            self.closers.append(self.speech.close)
            self.env["SPEECHD_ADDRESS"] = self.speech.address
        except BaseException:
            self.close()
            raise
        self.orca = None

    def _wait_a11y_bus(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=self.env,
                                   capture_output=True, text=True)
            if reply.returncode == 0 and "unix:" in reply.stdout:
                return
            time.sleep(0.1)
        raise AssertionError("the accessibility bus did not start")

    def start_orca(self):
        self.orca = Orca(self.folder, dict(self.env, GDK_BACKEND="x11"))
        self.closers.append(self.orca.close)
        return self.orca

    def close(self):
        for close in reversed(self.closers):
            try:
                close()
            except Exception:
                pass
        self.closers = []
        shutil.rmtree(self.folder, ignore_errors=True)
