#!/usr/bin/python3
"""Checks of the release packages tools/release makes: what the Windows zip and
the .deb hold, the icon and version information inside zarno.exe, lintian's
verdict and the .deb's hardening, the Windows installer installed, upgraded
and removed under Wine with its winget manifest, the source release built
again into the same program, the store texts' validators, the icons' one
design, and, given a second release of the same commit, that both have the
same bytes.

Usage: test_packages.py --dist DIR [--again DIR] [unittest names...]
Needs icoutils (wrestool, icotool), dpkg-deb, lintian, binutils (readelf),
appstream, desktop-file-utils, wine, wixl, msitools, faketime and the game's
build dependencies. Closes with the line "N passed, N failed".
"""

import argparse
import glob
import hashlib
import os
import re
import struct
import subprocess
import shutil
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = argparse.Namespace(dist=None, again=None)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(zarno VERSION ([0-9.]+)", f.read()).group(1)


VERSION = project_version()
FOLDER = f"zarno-{VERSION}-windows-x64"
ZIP = f"{FOLDER}.zip"
MSI = f"{FOLDER}.msi"
WINGET = "Zarno.Zarno.yaml"
DEB = f"zarno_{VERSION}_amd64.deb"
SOURCE = f"zarno-{VERSION}.tar.gz"
# The Windows icon's images after the window's own 91 x 90 boat.
WINDOWS_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 72, 80, 96, 128, 256)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs).stdout


class WindowsZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(os.path.join(ARGS.dist, ZIP))
        cls.tmp = tempfile.TemporaryDirectory(prefix="zarno-package-")
        cls.exe = os.path.join(cls.tmp.name, "zarno.exe")
        with open(cls.exe, "wb") as f:
            f.write(cls.zip.read(f"{FOLDER}/zarno.exe"))

    @classmethod
    def tearDownClass(cls):
        cls.zip.close()
        cls.tmp.cleanup()

    def test_one_folder_with_the_program_licences_and_readme(self):
        self.assertEqual(sorted(self.zip.namelist()),
                         sorted(f"{FOLDER}/{n}" for n in
                                ("zarno.exe", "LICENSE.txt", "DejaVuFonts-LICENSE.txt", "README.txt")))

    def test_texts_in_windows_line_ends(self):
        expected = {
            "LICENSE.txt": crlf(read(os.path.join(ROOT, "LICENSE"))),
            "DejaVuFonts-LICENSE.txt": crlf(read(os.path.join(ROOT, "resources", "DejaVu-LICENSE"))),
        }
        for name in ("LICENSE.txt", "DejaVuFonts-LICENSE.txt", "README.txt"):
            with self.subTest(name=name):
                data = self.zip.read(f"{FOLDER}/{name}")
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a line ends without CR")
                self.assertNotIn(b"\r\r", data)
                if name in expected:
                    self.assertEqual(data, expected[name])
        readme = self.zip.read(f"{FOLDER}/README.txt").decode("utf-8")
        self.assertIn(f"Version {VERSION}.", readme)
        self.assertIn("LICENSE.txt", readme)

    def test_readme_lists_every_key_of_the_game(self):
        """Every key of the README's table of keys is in the zip's list of keys."""
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            table = re.search(r"^\| key \| does \|\n\|---\|---\|\n((?:\|.*\n)+)", f.read(), re.M).group(1)
        wanted = set()
        for row in table.splitlines():
            for key in row.split("|")[1].replace("(or the keypad's)", "").split(","):
                wanted.add(key.strip().strip("`"))
        self.assertIn("H", wanted)
        readme = self.zip.read(f"{FOLDER}/README.txt").decode("utf-8")
        listed = set()
        for left in re.findall(r"^  (\S.*?)\s{2,}\S", readme, re.M):
            for key in left.replace("(or the keypad's)", "").split(","):
                listed.add(key.strip())
        self.assertEqual(sorted(wanted - listed), [])

    def test_icon_sizes_with_alpha_after_the_window_image(self):
        group = os.path.join(self.tmp.name, "MAINICON.ico")
        with open(group, "wb") as f:
            f.write(run("wrestool", "-x", "-t14", "-n", "MAINICON", self.exe))
        listing = run("icotool", "-l", group).decode().splitlines()
        sizes = [tuple(int(re.search(f"--{k}=([0-9]+)", line).group(1)) for k in ("width", "height", "bit-depth"))
                 for line in listing]
        self.assertEqual(sizes, [(91, 90, 24)] + [(n, n, 32) for n in WINDOWS_ICON_SIZES])
        # The first image is the window's own, byte for byte.
        ico = read(os.path.join(ROOT, "resources", "zarno.ico"))
        size, offset = struct.unpack_from("<II", ico, 6 + 8)
        first = run("wrestool", "-x", "--raw", "-t3", "-n1", self.exe)
        self.assertEqual(first, ico[offset:offset + size])
        # The others see through at the corners and show the boat in the middle.
        with tempfile.TemporaryDirectory() as out:
            run("icotool", "-x", "-o", out, group)
            for name in sorted(n for n in os.listdir(out) if "_91x90x" not in n):
                with self.subTest(image=name), Image.open(os.path.join(out, name)) as im:
                    alpha = np.array(im.convert("RGBA"))[:, :, 3]
                    self.assertEqual(alpha[0, 0], 0)
                    self.assertEqual(alpha[-1, -1], 0)
                    self.assertGreater(np.mean(alpha == 255), 0.15)

    def test_version_information_and_manifest(self):
        block = run("wrestool", "-x", "--raw", "-t16", self.exe).decode("utf-16-le", errors="replace")
        strings = dict(re.findall(r"(CompanyName|LegalCopyright|FileVersion|ProductVersion)\x00+([^\x00]+)", block))
        self.assertEqual(strings.get("CompanyName"), "The Žarno authors")
        self.assertIn("The Žarno authors", strings.get("LegalCopyright", ""))
        self.assertEqual((strings.get("FileVersion"), strings.get("ProductVersion")), (VERSION, VERSION))
        manifest = run("wrestool", "-x", "--raw", "-t24", self.exe).decode("utf-8")
        self.assertRegex(manifest, rf'name="Zarno.Zarno" version="{re.escape(VERSION)}.0"')
        languages = set(re.findall(r"--language=([0-9]+)", run("wrestool", "-l", self.exe).decode()))
        self.assertEqual(languages, {"1051"}, "every resource in Slovak")

    def test_no_time_stamp(self):
        data = read(self.exe)
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        self.assertEqual(data[pe:pe + 4], b"PE\0\0")
        self.assertEqual(struct.unpack_from("<I", data, pe + 8)[0], 0)


def msi_table(msi, table):
    """The rows of one table of an MSI (msitools' msiinfo), as dicts by column."""
    lines = run("msiinfo", "export", msi, table).decode("utf-8").splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


class WindowsInstallerTest(unittest.TestCase):
    """The MSI as a Windows user meets it, under Wine: installed without a
    question (msiexec /i /qn), upgraded by the next version, removed (/x)."""

    @classmethod
    def setUpClass(cls):
        cls.msi = os.path.join(ARGS.dist, MSI)
        cls.tmp = tempfile.TemporaryDirectory(prefix="zarno-msi-")
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        loader = "/usr/lib/wine/wine64"
        cls.loader = loader if os.access(loader, os.X_OK) else shutil.which("wine")
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix, WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        if cls.loader.endswith("wine64"):
            cls.env["WINELOADER"] = cls.loader
        cls.env.pop("DISPLAY", None)
        cls.wine("wineboot", "-i", timeout=300)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, capture_output=True, timeout=60)
        cls.tmp.cleanup()

    @classmethod
    def wine(cls, *args, timeout=120):
        return subprocess.run([cls.loader, *args], env=cls.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)

    def msiexec(self, option, msi):
        result = self.wine("msiexec", option, "Z:" + msi.replace("/", "\\"), "/qn", timeout=300)
        self.assertEqual(result.returncode, 0, f"msiexec {option} {msi}: {result.stderr.decode(errors='replace')}")

    def registry(self, key):
        """The keys under `key` (HKLM), each with its values, by path; empty where there is no such key."""
        out = os.path.join(self.tmp.name, "export.reg")
        if self.wine("reg", "export", "HKLM\\" + key, "Z:" + out.replace("/", "\\"), "/y").returncode != 0:
            return {}
        with open(out, "rb") as f:
            text = f.read().decode("utf-16")
        keys = {}
        for block in re.split(r"^\[", text, flags=re.M)[1:]:
            head, _, body = block.partition("]")
            values = dict(re.findall(r'^"([^"]*)"="((?:[^"\\]|\\.)*)"', body, re.M))
            # REG_EXPAND_SZ: hex(2): UTF-16 bytes, in lines that end in a backslash.
            for name, data in re.findall(r'^"([^"]*)"=hex\(2\):((?:[0-9a-f,]|\\\r?\n\s*)*)', body, re.M):
                raw = bytes(int(b, 16) for b in re.findall(r"[0-9a-f]{2}", data))
                values[name] = raw.decode("utf-16-le").rstrip("\0")
            keys[head] = values
        return keys

    def entries(self):
        """The Uninstall entries of the game: product code to values."""
        uninstall = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
        return {k.rsplit("\\", 1)[1]: v for k, v in self.registry(uninstall).items()
                if v.get("DisplayName") == "Žarno"}

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def shortcuts(self):
        # Windows puts a per-machine entry into the common Start menu; Wine
        # into the user's: the entry is looked for in both.
        return glob.glob(self.drive_c("**", "Start Menu", "Programs", "**", "*.lnk"), recursive=True)

    def starts_from(self, link):
        """Whether the shortcut starts the game: its window, ZARNO, on a private X server within a minute."""
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            display = ":" + f.readline().strip()
        try:
            # (The game's output goes nowhere: it outlives start, and would hold a pipe open.)
            subprocess.run([self.loader, "start", "/unix", link], env=dict(self.env, DISPLAY=display),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True,
                                      text=True).stdout
                if re.search(r'"ZARNO": \("zarno\.exe" "zarno\.exe"\)', tree):
                    return True
                time.sleep(0.2)
            return False
        finally:
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
            xvfb.terminate()
            xvfb.wait()

    def installed(self):
        return sorted(os.listdir(self.drive_c("Program Files", "Zarno")))

    def test_installs_upgrades_and_uninstalls(self):
        with zipfile.ZipFile(os.path.join(ARGS.dist, ZIP)) as z:
            z.extractall(self.tmp.name)
        files = os.path.join(self.tmp.name, FOLDER)
        code = msi_table(self.msi, "Property")
        code = {row["Property"]: row["Value"] for row in code}["ProductCode"]

        self.msiexec("/i", self.msi)
        self.assertEqual(self.installed(), sorted(os.listdir(files)))
        for name in os.listdir(files):
            self.assertEqual(read(self.drive_c("Program Files", "Zarno", name)), read(os.path.join(files, name)),
                             name)
        [link] = self.shortcuts()
        self.assertEqual(os.path.basename(link), "Žarno.lnk")
        target = read(link)
        self.assertIn(b"C:\\Program Files\\Zarno\\zarno.exe", target)
        self.assertIn("zarno.ico".encode("utf-16-le"), target, "the shortcut has the game's icon")
        self.assertTrue(self.starts_from(link), "the Start-menu entry starts no game")
        entries = self.entries()
        self.assertEqual(list(entries), [code])
        entry = entries[code]
        self.assertEqual((entry.get("DisplayVersion"), entry.get("Publisher")), (VERSION, "The Žarno authors"))
        self.assertIn("/X" + code, entry.get("UninstallString", ""))
        # The icon of the entry: the product's icon, published with it.
        products = self.registry(r"Software\Classes\Installer\Products")
        [icon] = [v["ProductIcon"] for v in products.values() if v.get("ProductName") == "Žarno"]
        self.assertEqual(read(self.drive_c(*icon.replace("\\\\", "\\").split("\\")[1:])),
                         read(os.path.join(ROOT, "resources", "icons", "windows", "zarno.ico")))

        # The next version over it: one entry, of the new version, its files.
        major, minor, patch = VERSION.split(".")
        newer = f"{major}.{minor}.{int(patch) + 1}"
        upgrade = os.path.join(self.tmp.name, f"zarno-{newer}-windows-x64.msi")
        run("/usr/bin/python3", os.path.join(ROOT, "platform", "win32", "installer.py"), "--files", files,
            "--icon", os.path.join(ROOT, "resources", "icons", "windows", "zarno.ico"), "--version", newer,
            "--msi", upgrade)
        self.msiexec("/i", upgrade)
        entries = self.entries()
        self.assertEqual(len(entries), 1, entries)
        [(new_code, entry)] = entries.items()
        self.assertNotEqual(new_code, code)
        self.assertEqual(entry.get("DisplayVersion"), newer)
        self.assertEqual(self.installed(), sorted(os.listdir(files)))
        self.assertEqual(len(self.shortcuts()), 1)

        # Removed: nothing of it is left.
        self.msiexec("/x", upgrade)
        self.assertEqual(self.entries(), {})
        self.assertFalse(os.path.exists(self.drive_c("Program Files", "Zarno")))
        self.assertEqual(self.shortcuts(), [])
        self.assertEqual([v for v in self.registry(r"Software\Classes\Installer\Products").values()
                          if v.get("ProductName") == "Žarno"], [])
        for c in (code, new_code):
            self.assertFalse(os.path.exists(self.drive_c("windows", "Installer", c)), c)

    def test_per_machine_package_of_the_game(self):
        properties = {row["Property"]: row["Value"] for row in msi_table(self.msi, "Property")}
        self.assertEqual({k: properties.get(k) for k in ("ProductName", "ProductVersion", "Manufacturer", "ALLUSERS",
                                                         "ARPPRODUCTICON", "ProductLanguage")},
                         {"ProductName": "Žarno", "ProductVersion": VERSION, "Manufacturer": "The Žarno authors",
                          "ALLUSERS": "1", "ARPPRODUCTICON": "zarno.ico", "ProductLanguage": "1051"})
        summary = run("msiinfo", "suminfo", self.msi).decode("utf-8")
        self.assertRegex(summary, r"Template: x64;1051\n")
        with open(os.path.join(ROOT, "platform", "win32", "zarno.wxs"), encoding="utf-8") as f:
            upgrade = re.search(r'UpgradeCode="([0-9A-F-]+)"', f.read()).group(1)
        self.assertEqual(properties["UpgradeCode"], "{" + upgrade + "}")
        # The upgrade code finds older versions and a newer one stops the install.
        self.assertEqual(sorted((r["VersionMin"], r["VersionMax"]) for r in msi_table(self.msi, "Upgrade")),
                         [("", VERSION), (VERSION, "")])

    def test_winget_manifest_names_this_installer(self):
        with open(os.path.join(ARGS.dist, WINGET), encoding="utf-8") as f:
            manifest = f.read()
        fields = dict(re.findall(r"^\s*(?:- )?(\w+): \"?([^\"\n]*)\"?$", manifest, re.M))
        properties = {row["Property"]: row["Value"] for row in msi_table(self.msi, "Property")}
        self.assertEqual(fields["InstallerSha256"], hashlib.sha256(read(self.msi)).hexdigest().upper())
        self.assertEqual(fields["ProductCode"], properties["ProductCode"])
        self.assertEqual(fields["UpgradeCode"], properties["UpgradeCode"])
        self.assertEqual((fields["InstallerType"], fields["Scope"], fields["Architecture"]), ("msi", "machine", "x64"))
        self.assertEqual((fields["PackageVersion"], fields["PackageIdentifier"]), (VERSION, "Zarno.Zarno"))
        self.assertTrue(fields["InstallerUrl"].endswith("/" + MSI), fields["InstallerUrl"])
        self.assertEqual((fields["ManifestType"], fields["ManifestVersion"]), ("singleton", "1.6.0"))


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = os.path.join(ARGS.dist, DEB)
        cls.tmp = tempfile.TemporaryDirectory(prefix="zarno-package-")
        run("dpkg-deb", "-x", cls.deb, cls.tmp.name)
        cls.doc = os.path.join(cls.tmp.name, "usr", "share", "doc", "zarno")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_lintian_finds_no_error_nor_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb], capture_output=True, text=True)
        tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_places(self):
        listing = run("dpkg-deb", "-c", self.deb).decode()
        for path in ("./usr/games/zarno", "./usr/share/man/man6/zarno.6.gz", "./usr/share/doc/zarno/copyright",
                     "./usr/share/doc/zarno/changelog.gz", "./usr/share/icons/hicolor/scalable/apps/zarno.svg",
                     "./usr/share/icons/hicolor/16x16/apps/zarno.png"):
            with self.subTest(path=path):
                self.assertRegex(listing, rf"\s{re.escape(path)}\n")
        self.assertNotIn("./usr/bin/", listing)

    def test_copyright_holds_both_licences(self):
        with open(os.path.join(self.doc, "copyright"), encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        paragraphs = text.strip("\n").split("\n\n")
        fields = [dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", p, re.M)) for p in paragraphs]
        files = {p.get("Files"): p.get("License") for p in fields if "Files" in p}
        self.assertEqual(files["*"], "Expat")
        self.assertEqual(files["DejaVuSans.ttf"].split("\n")[0], "bitstream-vera")
        # Every licence text in full: the MIT text, line by line, and the font's.
        for line in read(os.path.join(ROOT, "LICENSE")).decode().splitlines()[4:]:
            if line:
                self.assertIn(" " + line + "\n", text)
        self.assertIn(" Permission is hereby granted, free of charge, to any person obtaining a copy\n"
                      " of the fonts accompanying this license", text)
        for p in paragraphs:
            for line in p.splitlines():
                self.assertTrue(re.match(r"[A-Za-z-]+:|[ \t]", line), f"not a field nor a continuation: {line!r}")

    def test_lintian_pedantic_finds_no_hardening_tag(self):
        result = subprocess.run(["lintian", "--pedantic", "--display-info", self.deb], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual([line for line in result.stdout.splitlines() if "hardening" in line], [])

    def test_hardened_and_linked_to_the_system_runtime(self):
        program = os.path.join(self.tmp.name, "usr", "games", "zarno")
        dynamic = run("readelf", "-d", program).decode()
        self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags: NOW PIE")
        self.assertIn("GNU_RELRO", run("readelf", "-lW", program).decode())
        needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))
        self.assertLessEqual({"libstdc++.so.6", "libgcc_s.so.1"}, needed)
        imported = run("readelf", "--dyn-syms", "-W", program).decode()
        # The C++ runtime is the shared library's, not a copy inside.
        self.assertRegex(imported, r"UND \S+@GLIBCXX_")
        self.assertIn("__stack_chk_fail", imported)
        self.assertRegex(imported, r"UND __\w+_chk@", "no fortified call")

    def test_depends_only_the_libraries_it_links(self):
        program = os.path.join(self.tmp.name, "usr", "games", "zarno")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-d", program).decode())
        # And the one the program loads by name: sd-bus, for the accessibility bus (platform/atspi/SdBus.cpp).
        self.assertNotIn("libsystemd.so.0", needed)
        owners = set()
        for lib in needed + ["libsystemd.so.0"]:
            found = run("dpkg", "-S", f"*/{lib}").decode()
            owners.update(re.findall(r"^([^:,\s]+):amd64: ", found, re.M))
        depends = run("dpkg-deb", "-f", self.deb, "Depends").decode()
        names = {item.split()[0].split(":")[0] for item in depends.split(",")}
        self.assertEqual(names, owners)
        recommends = {item.strip() for item in run("dpkg-deb", "-f", self.deb, "Recommends").decode().split(",")}
        self.assertLessEqual({"zenity", "at-spi2-core", "libdecor-0-plugin-1-cairo"}, recommends)
        self.assertNotIn("speech-dispatcher", recommends)

    def test_store_texts(self):
        share = os.path.join(self.tmp.name, "usr", "share")
        metainfo = os.path.join(share, "metainfo", "invalid.zarno.Zarno.metainfo.xml")
        desktop = os.path.join(share, "applications", "invalid.zarno.Zarno.desktop")
        # What the validators say that the project cannot mend: the component
        # id, which is the game's identity in every store, and the remarks of
        # Debian 12's validators that predate the <developer> tag (AppStream
        # 1.0) and SingleMainWindow (the Desktop Entry Specification 1.5).
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", "--no-color", metainfo],
                                capture_output=True, text=True)
        remarks = [line for line in result.stdout.splitlines() if re.match(r"[EWIP]: ", line)]
        allowed = ("cid-maybe-not-rdns", "cid-contains-uppercase-letter", "unknown-tag developer")
        self.assertEqual([r for r in remarks if not any(a in r for a in allowed)], [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        self.assertEqual([line for line in result.stdout.splitlines() if '"SingleMainWindow"' not in line], [])
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("\nName[sk]=Žarno\n", entry)
        self.assertIn("\nSingleMainWindow=true\n", entry)

        import xml.etree.ElementTree as ET
        root = ET.parse(metainfo).getroot()
        self.assertIsNone(root.find("developer_name"))
        self.assertEqual(root.find("developer").get("id"), "invalid.zarno")
        self.assertEqual(root.findtext("developer/name"), "The Žarno authors")
        self.assertEqual(sorted(c.text for c in root.findall("supports/control")), ["keyboard", "pointing", "touch"])
        colours = {c.get("scheme_preference"): c.text for c in root.findall("branding/color[@type='primary']")}
        self.assertEqual(sorted(colours), ["dark", "light"])
        # Colours of the game's picture: the sky and the grass.
        with Image.open(os.path.join(ROOT, "resources", "pozadie.bmp")) as im:
            picture = {"#%02x%02x%02x" % p for p in im.convert("RGB").getdata()}
        self.assertLessEqual(set(colours.values()), picture)
        release = root.find("releases/release")
        self.assertEqual(release.get("version"), VERSION)
        self.assertTrue(release.findall("description/p") and release.findall("description/ul/li"))
        # How the game is played, in both texts: mouse, keys, touch, hint, undo.
        description = " ".join(root.find("description").itertext())
        summary = run("dpkg-deb", "-f", self.deb, "Description").decode()
        for text in (description, summary):
            for word in ("click", "key", "Space", "hint", "Ctrl+Z", "taken back"):
                self.assertIn(word.lower(), text.lower(), word)
        self.assertIn("touch", description)
        for line in summary.splitlines():
            self.assertLessEqual(len(line), 80)

    def test_dependencies(self):
        # The Wayland window draws into shared memory: no GL or EGL library among what the package pulls in, and
        # the libraries it links named; libdecor's plugin only recommended.
        fields = {name: run("dpkg-deb", "-f", self.deb, name).decode().strip() for name in ("Depends", "Recommends")}
        depends = [d.strip().split()[0] for d in fields["Depends"].replace("|", ",").split(",") if d.strip()]
        for name in depends:
            with self.subTest(depends=name):
                self.assertNotRegex(name, r"^lib(egl|gl|gles|opengl|glx|gbm|drm)|mesa", "a GL library in Depends")
        for name in ("libwayland-client0", "libwayland-cursor0", "libxkbcommon0", "libdecor-0-0"):
            with self.subTest(depends=name):
                self.assertIn(name, depends)
        self.assertIn("libdecor-0-plugin-1-cairo", fields["Recommends"])

    def test_changelog_names_this_version(self):
        changelog = run("gzip", "-dc", os.path.join(self.doc, "changelog.gz")).decode()
        self.assertTrue(changelog.startswith(f"zarno ({VERSION}) "), changelog.splitlines()[0])
        control = run("dpkg-deb", "-f", self.deb, "Version").decode().strip()
        self.assertEqual(control, VERSION)


def icon_outline(rgba, n):
    """The part of an RGBA icon at least half opaque, at n x n pixels."""
    return np.array(Image.fromarray(rgba, "RGBA").resize((n, n), Image.LANCZOS))[:, :, 3] >= 128


class IconDesignTest(unittest.TestCase):
    """One design at every size: the boat on a transparent ground, the theme's
    icons in the .deb and the images after the window's own 91 x 90 boat (on
    its white square, which only the window shows) in zarno.exe. The
    transparent look is the one kept: it is the scalable icon's."""

    def test_every_size_is_the_boat_on_transparency(self):
        icons = {}
        with tempfile.TemporaryDirectory(prefix="zarno-icons-") as tmp:
            run("dpkg-deb", "-x", os.path.join(ARGS.dist, DEB), tmp)
            for path in glob.glob(os.path.join(tmp, "usr", "share", "icons", "hicolor", "*x*", "apps", "zarno.png")):
                with Image.open(path) as im:
                    icons[f"theme {im.size[0]}"] = np.array(im.convert("RGBA"))
            with zipfile.ZipFile(os.path.join(ARGS.dist, ZIP)) as z:
                exe = os.path.join(tmp, "zarno.exe")
                with open(exe, "wb") as f:
                    f.write(z.read(f"{FOLDER}/zarno.exe"))
            group = os.path.join(tmp, "MAINICON.ico")
            with open(group, "wb") as f:
                f.write(run("wrestool", "-x", "-t14", "-n", "MAINICON", exe))
            out = os.path.join(tmp, "images")
            os.mkdir(out)
            run("icotool", "-x", "-o", out, group)
            for name in sorted(os.listdir(out)):
                with Image.open(os.path.join(out, name)) as im:
                    if im.size != (91, 90):
                        icons[f"windows {im.size[0]}"] = np.array(im.convert("RGBA"))
        self.assertEqual(sorted(int(k.split()[1]) for k in icons if k.startswith("theme")),
                         [16, 24, 32, 48, 64, 128, 256])
        self.assertEqual(sorted(int(k.split()[1]) for k in icons if k.startswith("windows")),
                         list(WINDOWS_ICON_SIZES))
        largest = icons["theme 256"]
        for name, rgba in sorted(icons.items()):
            with self.subTest(icon=name):
                n = rgba.shape[0]
                alpha = rgba[:, :, 3]
                self.assertEqual((alpha[0, 0], alpha[0, -1], alpha[-1, 0], alpha[-1, -1]), (0, 0, 0, 0))
                self.assertTrue(0.15 < np.mean(alpha == 255) < 0.6, "the boat's outline, not a square")
                a, b = alpha >= 128, icon_outline(largest, n)
                # Up to 24 pixels a simplified drawing of it, with thicker outlines.
                self.assertGreater((a & b).sum() / (a | b).sum(), 0.75 if n > 24 else 0.5)


class SourceReleaseTest(unittest.TestCase):
    """zarno-VERSION.tar.gz: one folder, reproducible, from which the README's
    build with Debian's flags, given from outside, makes the packaged program."""

    def test_one_folder_in_name_order_without_owner_nor_time(self):
        path = os.path.join(ARGS.dist, SOURCE)
        head = read(path)[:10]
        self.assertEqual(head[3] & 0x08, 0, "a file name in the gzip header")
        self.assertEqual(head[4:8], b"\0\0\0\0", "a time in the gzip header")
        with tarfile.open(path) as tar:
            members = tar.getmembers()
        names = [m.name for m in members]
        self.assertTrue(all(n.startswith(f"zarno-{VERSION}/") for n in names))
        self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
        self.assertEqual({(m.uid, m.gid, m.uname, m.gname) for m in members}, {(0, 0, "", "")})
        self.assertEqual(len({m.mtime for m in members}), 1)
        self.assertIn(f"zarno-{VERSION}/CMakeLists.txt", names)
        self.assertFalse([n for n in names if "/build/" in n or n.endswith("/.git")])

    def test_builds_the_packaged_program(self):
        with tempfile.TemporaryDirectory(prefix="zarno-source-") as tmp:
            src, build, root = (os.path.join(tmp, d) for d in ("src", "linux", "root"))
            os.mkdir(src)
            run("tar", "-xzf", os.path.join(ARGS.dist, SOURCE), "-C", src, "--strip-components=1")
            # The README's build with Debian's hardened flags, and the maps of
            # the release's folders that keep the machine's paths out.
            maps = f"-ffile-prefix-map={src}/= -ffile-prefix-map={tmp}/="
            script = f"""set -e
export DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS {maps}" CXXFLAGS="$CXXFLAGS {maps}"
cmake -S . -B {build} -DCMAKE_BUILD_TYPE=Release -DZARNO_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build {build} -j {os.cpu_count()}
DESTDIR={root} cmake --install {build} --strip
"""
            command = ["bash", "-c", script]
            # Nothing fetched: without a network where the system lets a user have none.
            if subprocess.run(["unshare", "-rn", "true"], capture_output=True).returncode == 0:
                command = ["unshare", "-rn"] + command
            result = subprocess.run(command, cwd=src, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
            packaged = os.path.join(tmp, "deb")
            run("dpkg-deb", "-x", os.path.join(ARGS.dist, DEB), packaged)

            def files(top):
                return sorted(os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs)
            self.assertEqual(files(root), files(packaged))
            for name in files(root):
                with self.subTest(file=name):
                    self.assertEqual(read(os.path.join(root, name)), read(os.path.join(packaged, name)))


class ReproducibleTest(unittest.TestCase):
    def test_same_bytes_from_two_releases(self):
        if not ARGS.again:
            self.skipTest("no second release given")
        for name in (SOURCE, DEB, ZIP, MSI, WINGET):
            with self.subTest(package=name):
                self.assertEqual(read(os.path.join(ARGS.dist, name)), read(os.path.join(ARGS.again, name)))
        with zipfile.ZipFile(os.path.join(ARGS.dist, ZIP)) as a, zipfile.ZipFile(os.path.join(ARGS.again, ZIP)) as b:
            self.assertEqual(a.read(f"{FOLDER}/zarno.exe"), b.read(f"{FOLDER}/zarno.exe"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True)
    parser.add_argument("--again")
    args, rest = parser.parse_known_args()
    ARGS.dist, ARGS.again = args.dist, args.again
    program = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False)
    result = program.result
    bad = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    print(f"{result.testsRun - bad - len(result.skipped)} passed, {bad} failed")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
