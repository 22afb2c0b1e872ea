"""Stand-ins of the desktop's accessibility status and of speech-dispatcher, for the tests of what the game says.

A private session bus (dbus-daemon --session) carries a status service of our
own that owns org.a11y.Bus and answers org.a11y.Status.ScreenReaderEnabled
with the value the test sets; a speech service of our own speaks SSIP on a
Unix socket in a private folder, which the game's libspeechd finds through
its own setting SPEECHD_ADDRESS, and records every text it is asked to speak
with its priority. Only processes started here are ended, by their own ids.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import threading

from jeepney import MessageType, new_error, new_method_return
from jeepney.bus_messages import message_bus
from jeepney.io.blocking import open_dbus_connection

from harness import waits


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
    """Owns org.a11y.Bus on the bus at `address` and answers Get(org.a11y.Status, ScreenReaderEnabled) with
    `enabled`; counts the questions in `asked`."""

    def __init__(self, address, enabled):
        self.enabled = enabled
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
        if interface == "org.freedesktop.DBus.Properties" and member == "Get" and \
                tuple(msg.body) == ("org.a11y.Status", "ScreenReaderEnabled"):
            self.asked += 1
            self.conn.send(new_method_return(msg, "v", (("b", self.enabled),)))
        else:
            self.conn.send(new_error(msg, "org.freedesktop.DBus.Error.UnknownMethod"))

    def close(self):
        self._stop_serving()
        self.conn.close()


class SpeechService(Serving):
    """Speaks SSIP on a Unix socket of a private folder (`address`, as SPEECHD_ADDRESS takes it): answers what a
    client of speech-dispatcher asks and records in `spoken` each text sent to be spoken, with its priority, in
    order; `connections` counts the clients that came."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zarno-speechd-")
        self.path = os.path.join(self.folder, "speechd.sock")
        self.address = "unix_socket:" + self.path
        self.spoken = []
        self.connections = 0
        self.lock = threading.Lock()
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(self.path)
        self.sock.listen(4)
        self.sock.settimeout(0.2)
        self._start_serving()

    def _receive(self):
        client, _ = self.sock.accept()
        return client

    def _handle(self, client):
        with self.lock:
            self.connections += 1
        threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        lines = client.makefile("rb")
        priority = "text"
        with client, lines:
            for raw in lines:
                line = raw.decode("utf-8").rstrip("\r\n")
                words = line.split()
                if not words:
                    continue
                command = words[0].upper()
                if command == "SPEAK":
                    client.sendall(b"230 OK RECEIVING DATA\r\n")
                    text = []
                    for data in lines:
                        data = data.decode("utf-8").rstrip("\r\n")
                        if data == ".":
                            break
                        text.append(data[1:] if data.startswith("..") else data)
                    with self.lock:
                        self.spoken.append((priority, "\n".join(text)))
                    client.sendall(b"225-1\r\n225 OK MESSAGE QUEUED\r\n")
                elif command == "QUIT":
                    client.sendall(b"231 HAPPY HACKING\r\n")
                    return
                elif command == "SET" and len(words) >= 4 and words[2].upper() == "PRIORITY":
                    priority = words[3].lower()
                    client.sendall(b"202 OK PRIORITY SET\r\n")
                elif command == "SET" and len(words) >= 3 and words[2].upper() == "CLIENT_NAME":
                    client.sendall(b"208 OK CLIENT NAME SET\r\n")
                else:
                    client.sendall(b"200 OK\r\n")

    def texts(self):
        with self.lock:
            return list(self.spoken)

    def wait_texts(self, count, timeout=5.0, activity=None):
        """The texts once there are `count` of them, or those there are once the game (its `activity`) has
        been idle a while past `timeout` seconds (harness.waits)."""
        return waits.until(self.texts, lambda texts: len(texts) >= count, activity, least=timeout, interval=0.02)[0]

    def close(self):
        self._stop_serving()
        self.sock.close()
        shutil.rmtree(self.folder, ignore_errors=True)
