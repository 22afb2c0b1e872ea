"""Stand-ins of the desktop's accessibility status and of the services behind it, for the tests of how the game
finds the screen reader.

A private session bus (dbus-daemon --session) carries a status service of our
own that owns org.a11y.Bus, answers the properties of org.a11y.Status
(IsEnabled, ScreenReaderEnabled) with the value the test sets, says so when it
changes (PropertiesChanged), and gives the accessibility bus's address
(GetAddress): that of a listening socket of ours, which counts the clients
that come and, `silent`, never answers them, as a hanging bus does (the real
accessibility bus and Orca are in tests/orca). Only processes started here are ended, by their own ids.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import threading

from jeepney import DBusAddress, MessageType, new_error, new_method_return, new_signal
from jeepney.bus_messages import message_bus
from jeepney.io.blocking import open_dbus_connection



class SessionBus:
    """A private session bus: its address in `address`."""

    def __init__(self):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.proc.stdout.readline().decode().strip()
        if not self.address:
            self.close()
            raise AssertionError("dbus-daemon gave no address")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=5)
        self.proc.stdout.close()


class Serving:
    """Serves in a thread of its own until closed: the thread waits a moment at a time for what comes
    (`_receive`, which raises TimeoutError when nothing came) and gives it to `_handle`, and sees between two
    waits whether it is to stop; it ends too when what it serves from is closed under it (`_closed`)."""

    _closed = (OSError,)

    def _start_serving(self):
        self._stop = False
        self.thread = threading.Thread(target=self._serve_until_stopped, daemon=True)
        self.thread.start()

    def _serve_until_stopped(self):
        while not self._stop:
            try:
                what = self._receive()
            except TimeoutError:
                continue
            except self._closed:
                return
            self._handle(what)

    def _stop_serving(self):
        self._stop = True
        self.thread.join(timeout=2)


class StatusService(Serving):
    """Owns org.a11y.Bus on the bus at `address` and answers the properties of org.a11y.Status with `enabled`
    (set it with `set_enabled`, which says so on the bus), counting the questions in `asked`, and GetAddress with
    `a11y_address`; a `silent` one takes every question and answers none."""

    def __init__(self, address, enabled, a11y_address="", silent=False):
        self.enabled = enabled
        self.a11y_address = a11y_address
        self.silent = silent
        self.asked = 0
        self.conn = open_dbus_connection(bus=address)
        reply = self.conn.send_and_get_reply(message_bus.RequestName("org.a11y.Bus"))
        assert reply.body[0] == 1, f"org.a11y.Bus not ours: {reply.body}"
        self._start_serving()

    _closed = (OSError, ValueError)

    def _receive(self):
        return self.conn.receive(timeout=0.2)

    def _handle(self, msg):
        header = msg.header
        if header.message_type != MessageType.method_call:
            return
        fields = header.fields
        member = fields.get(3)     # HeaderFields.member
        interface = fields.get(2)  # HeaderFields.interface
        if self.silent:
            self.asked += 1
            return
        if interface == "org.freedesktop.DBus.Properties" and member == "Get" and \
                tuple(msg.body) in (("org.a11y.Status", "ScreenReaderEnabled"), ("org.a11y.Status", "IsEnabled")):
            self.asked += 1
            self.conn.send(new_method_return(msg, "v", (("b", self.enabled),)))
        elif interface == "org.freedesktop.DBus.Properties" and member == "GetAll" and \
                tuple(msg.body) == ("org.a11y.Status",):
            self.asked += 1
            self.conn.send(new_method_return(msg, "a{sv}", ({"IsEnabled": ("b", self.enabled),
                                                               "ScreenReaderEnabled": ("b", self.enabled)},)))
        elif interface == "org.a11y.Bus" and member == "GetAddress":
            self.conn.send(new_method_return(msg, "s", (self.a11y_address,)))
        else:
            self.conn.send(new_error(msg, "org.freedesktop.DBus.Error.UnknownMethod"))

    def set_enabled(self, enabled):
        """Changes the status and says so, as the accessibility bus's launcher does when Orca sets it."""
        self.enabled = enabled
        self.conn.send(new_signal(DBusAddress("/org/a11y/bus", interface="org.freedesktop.DBus.Properties"),
                                  "PropertiesChanged", "sa{sv}as",
                                  ("org.a11y.Status", {"IsEnabled": ("b", enabled)}, [])))

    def close(self):
        self._stop_serving()
        self.conn.close()


class SilentRegistry(Serving):
    """The accessibility bus's registry on the bus at `address`, as far as an application meets it: it takes the
    application in (Embed, counted in `embedded`), and is offered each key (NotifyListenersSync, counted in
    `keys`) but never answers one, as a screen reader that hangs leaves it."""

    _closed = (OSError, ValueError)

    def __init__(self, address):
        self.embedded = 0
        self.keys = 0
        self.conn = open_dbus_connection(bus=address)
        reply = self.conn.send_and_get_reply(message_bus.RequestName("org.a11y.atspi.Registry"))
        assert reply.body[0] == 1, f"org.a11y.atspi.Registry not ours: {reply.body}"
        self._start_serving()

    def _receive(self):
        return self.conn.receive(timeout=0.2)

    def _handle(self, msg):
        if msg.header.message_type != MessageType.method_call:
            return
        member = msg.header.fields.get(3)
        if member == "Embed":
            self.embedded += 1
            self.conn.send(new_method_return(msg, "(so)", ((self.conn.unique_name, "/org/a11y/atspi/accessible/root"),)))
        elif member == "NotifyListenersSync":
            self.keys += 1
        else:
            self.conn.send(new_error(msg, "org.freedesktop.DBus.Error.UnknownMethod"))

    def close(self):
        self._stop_serving()
        self.conn.close()


class Listener(Serving):
    """A listening Unix socket in a private folder (`path`, and `address` as D-Bus writes it) that takes its
    clients and never reads nor answers what they send, as a hanging bus does; `connections` counts them."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zarno-bus-")
        self.path = os.path.join(self.folder, "bus.sock")
        self.address = "unix:path=" + self.path
        self.connections = 0
        self.held = []
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(self.path)
        self.sock.listen(4)
        self.sock.settimeout(0.2)
        self._start_serving()

    def _receive(self):
        client, _ = self.sock.accept()
        return client

    def _handle(self, client):
        self.connections += 1
        self.held.append(client)

    def open_connections(self):
        """How many of the clients have not closed their end; what they sent is read and dropped."""
        count = 0
        for client in list(self.held):
            try:
                while client.recv(4096, socket.MSG_DONTWAIT):
                    pass
            except BlockingIOError:
                count += 1  # nothing more to read: still open
            except OSError:
                pass
        return count

    def close(self):
        self._stop_serving()
        for client in self.held:
            client.close()
        self.sock.close()
        shutil.rmtree(self.folder, ignore_errors=True)
