#!/usr/bin/python3
"""Checks of the release packages tools/release makes: what the Windows zip and
the .deb hold, the icon and version information inside zarno.exe, lintian's
verdict, and, given a second release of the same commit, that both have the
same bytes.

Usage: test_packages.py --dist DIR [--again DIR] [unittest names...]
Needs icoutils (wrestool, icotool), dpkg-deb and lintian. Closes with the line
"N passed, N failed".
"""

import argparse
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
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
DEB = f"zarno_{VERSION}_amd64.deb"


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

    def test_icon_sizes_with_alpha_after_the_window_image(self):
        group = os.path.join(self.tmp.name, "MAINICON.ico")
        with open(group, "wb") as f:
            f.write(run("wrestool", "-x", "-t14", "-n", "MAINICON", self.exe))
        listing = run("icotool", "-l", group).decode().splitlines()
        sizes = [tuple(int(re.search(f"--{k}=([0-9]+)", line).group(1)) for k in ("width", "height", "bit-depth"))
                 for line in listing]
        self.assertEqual(sizes, [(91, 90, 24)] + [(n, n, 32) for n in (16, 20, 24, 32, 48, 256)])
        # The first image is the window's own, byte for byte.
        ico = read(os.path.join(ROOT, "resources", "zarno.ico"))
        size, offset = struct.unpack_from("<II", ico, 6 + 8)
        first = run("wrestool", "-x", "--raw", "-t3", "-n1", self.exe)
        self.assertEqual(first, ico[offset:offset + size])
        # The others see through at the corners and show the boat in the middle.
        with tempfile.TemporaryDirectory() as out:
            run("icotool", "-x", "-o", out, group)
            for name in sorted(os.listdir(out))[1:]:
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


class ReproducibleTest(unittest.TestCase):
    def test_same_bytes_from_two_releases(self):
        if not ARGS.again:
            self.skipTest("no second release given")
        for name in (DEB, ZIP):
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
