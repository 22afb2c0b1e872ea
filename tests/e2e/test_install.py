#!/usr/bin/python3
"""What `cmake --install` puts in place: binary, desktop entry, hicolor icons, AppStream metainfo,
manual page, copyright file and changelog.

Usage: test_install.py --cmake PATH --build DIR [unittest names...]
"""

import argparse
import configparser
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

ARGS = argparse.Namespace(cmake=None, build=None)
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def project_version():
    with open(os.path.join(ARGS.build, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="zarno-install-")
        subprocess.run([ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        apps = os.path.join(cls.prefix, "share", "applications")
        desktops = [name for name in os.listdir(apps) if name.endswith(".desktop")]
        assert len(desktops) == 1, desktops
        cls.desktop_id = desktops[0]
        cls.desktop = configparser.ConfigParser(interpolation=None, strict=True)
        cls.desktop.optionxform = str
        cls.desktop.read(os.path.join(apps, cls.desktop_id), encoding="utf-8")
        cls.metainfo = os.path.join(cls.prefix, "share", "metainfo", cls.desktop_id[:-len(".desktop")] + ".metainfo.xml")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_binary(self):
        # A game: in games/, as Debian keeps them.
        binary = os.path.join(self.prefix, "games", "zarno")
        self.assertTrue(os.access(binary, os.X_OK), binary)
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "bin", "zarno")))

    def test_desktop_entry(self):
        entry = self.desktop["Desktop Entry"]
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], "zarno")
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["Categories"], "Game;LogicGame;")
        self.assertEqual(entry["Icon"], "zarno")
        self.assertTrue(entry["Name"])
        validator = shutil.which("desktop-file-validate")
        if validator:
            result = subprocess.run([validator, os.path.join(self.prefix, "share", "applications", self.desktop_id)],
                                    capture_output=True, text=True)
            # Debian 12's desktop-file-utils (0.26) predates SingleMainWindow
            # (the Desktop Entry Specification 1.5) and calls it unknown.
            remarks = [line for line in result.stdout.splitlines() if '"SingleMainWindow"' not in line]
            self.assertEqual(remarks, [], result.stdout + result.stderr)
        self.assertEqual(entry["SingleMainWindow"], "true")
        self.assertEqual(entry["Name[sk]"], "Žarno")

    def test_icons(self):
        hicolor = os.path.join(self.prefix, "share", "icons", "hicolor")
        sizes = sorted((s for s in os.listdir(hicolor) if s != "scalable"), key=lambda s: int(s.split("x")[0]))
        self.assertEqual(sizes, [f"{n}x{n}" for n in (16, 24, 32, 48, 64, 128, 256)])
        with open(os.path.join(hicolor, "scalable", "apps", "zarno.svg"), encoding="utf-8") as f:
            svg = ET.fromstring(f.read())
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("width"), svg.get("height"))
        for size in sizes:
            with self.subTest(size=size), Image.open(os.path.join(hicolor, size, "apps", "zarno.png")) as icon:
                self.assertEqual(icon.format, "PNG")
                self.assertEqual("%dx%d" % icon.size, size)

    def test_metainfo(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", self.metainfo], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        root = ET.parse(self.metainfo).getroot()
        self.assertEqual(root.findtext("launchable[@type='desktop-id']"), self.desktop_id)
        self.assertEqual(root.findtext("id") + ".desktop", self.desktop_id)
        self.assertEqual(root.findtext("icon"), self.desktop["Desktop Entry"]["Icon"])
        self.assertEqual(root.findtext("provides/binary"), "zarno")
        self.assertEqual(root.findtext("project_license"), "MIT")
        self.assertIsNotNone(root.find("content_rating[@type='oars-1.1']"))
        self.assertEqual(root.find("releases/release").get("version"), project_version())
        image = root.find("screenshots/screenshot[@type='default']/image")
        self.assertTrue(image.text.startswith("https://"), image.text)
        # The screenshot it names: the committed picture of a won game, at its size.
        with Image.open(os.path.join(ROOT, "dist", "linux", os.path.basename(image.text))) as shot:
            self.assertEqual(shot.size, (int(image.get("width")), int(image.get("height"))))
            px = shot.convert("RGB").load()
            red = sum(1 for x in range(39, 400) for y in range(443, 466) if px[x, y] == (255, 0, 0))
            self.assertGreater(red, 300, "no red message in the screenshot")

    def test_documents(self):
        man = os.path.join(self.prefix, "share", "man", "man6", "zarno.6.gz")
        with gzip.open(man, "rt", encoding="utf-8") as f:
            page = f.read()
        self.assertRegex(page, rf'^\.TH ZARNO 6 \S+ "zarno {re.escape(project_version())}"')
        for key in ("Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Backspace", "F1", "F2", "a hint"):
            self.assertIn(key, page, "the manual page lists the keys")
        doc = os.path.join(self.prefix, "share", "doc", "zarno")
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith(f"zarno ({project_version()}) "))
        with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
            copyright_file = f.read()
        self.assertIn("License: Expat\n", copyright_file)
        self.assertIn("License: bitstream-vera\n", copyright_file)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    ARGS.cmake, ARGS.build = args.cmake, args.build
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
