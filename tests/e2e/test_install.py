#!/usr/bin/python3
"""What `cmake --install` puts in place: binary, desktop entry, hicolor icons, AppStream metainfo.

Usage: test_install.py --cmake PATH --build DIR [unittest names...]
"""

import argparse
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

ARGS = argparse.Namespace(cmake=None, build=None)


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
        binary = os.path.join(self.prefix, "bin", "zarno")
        self.assertTrue(os.access(binary, os.X_OK), binary)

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
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_icons(self):
        hicolor = os.path.join(self.prefix, "share", "icons", "hicolor")
        sizes = sorted(os.listdir(hicolor), key=lambda s: int(s.split("x")[0]))
        self.assertTrue(sizes, "no icons")
        self.assertGreaterEqual(int(sizes[0].split("x")[0]), 48, "the smallest icon is under 48 px")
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    ARGS.cmake, ARGS.build = args.cmake, args.build
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
