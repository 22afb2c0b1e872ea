#!/usr/bin/python3
"""Builds the Windows installer, zarno-VERSION-windows-x64.msi, from zarno.wxs
with wixl (Debian's package wixl), and its winget manifest beside it.

Usage: installer.py --files DIR --icon ICO --version V --msi OUT [--winget OUT]
  --files   the installed files (zarno.exe, README.txt and the licences)
  --icon    the icon of the Start-menu entry and the Uninstall entry

The same inputs give the same bytes on any machine, in any time zone and
under any umask: wixl writes the time of the build into the summary
information and a random package code, so it runs at SOURCE_DATE_EPOCH
(or 0 where it is not set; faketime, as UTC) and the package code is set afterwards (msibuild) to one
made from what the package holds. The product code is one for each version,
made from the version, so that a rebuild of a version is the same product;
the upgrade code, in zarno.wxs, is one for ever.
"""

import argparse
import datetime
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
WXS = os.path.join(HERE, "zarno.wxs")
# The name space of the codes made here; never to change, or a version's
# product code changes with it.
NAMESPACE = uuid.UUID("83bc066e-9be6-43f9-864f-7ce72a3b3269")
FILES = ("zarno.exe", "README.txt", "LICENSE.txt", "DejaVuFonts-LICENSE.txt")
HOMEPAGE = "https://zarno.invalid/"


def braced(u):
    return "{" + str(u).upper() + "}"


def product_code(version):
    return braced(uuid.uuid5(NAMESPACE, f"zarno product {version}"))


def upgrade_code():
    with open(WXS, encoding="utf-8") as f:
        return braced(uuid.UUID(re.search(r'UpgradeCode="([0-9A-F-]+)"', f.read()).group(1)))


def package_code(version, paths):
    digest = hashlib.sha256(version.encode())
    for path in paths:
        with open(path, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return braced(uuid.uuid5(NAMESPACE, f"zarno package {digest.hexdigest()}"))


def build_msi(files, icon, version, out, epoch):
    if not re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+", version):
        raise SystemExit(f"installer.py: version {version!r} is not a.b.c")
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")
    # wixl takes no absolute paths of sources: everything goes into one folder.
    with tempfile.TemporaryDirectory(prefix="zarno-msi-") as tmp:
        os.mkdir(os.path.join(tmp, "files"))
        inputs = []
        for name in FILES:
            path = os.path.join(tmp, "files", name)
            shutil.copyfile(os.path.join(files, name), path)
            inputs.append(path)
        shutil.copyfile(icon, os.path.join(tmp, "zarno.ico"))
        shutil.copyfile(WXS, os.path.join(tmp, "zarno.wxs"))
        inputs.append(os.path.join(tmp, "zarno.ico"))
        for path in inputs:
            os.utime(path, (epoch, epoch))
        env = dict(os.environ, TZ="UTC")
        fake = ["faketime", "-f", when]
        code = product_code(version)
        subprocess.run(fake + ["wixl", "-a", "x64", "-D", f"Version={version}", "-D", f"ProductCode={code}",
                               "-D", "Files=files", "-D", "Icon=zarno.ico", "-o", "zarno.msi", "zarno.wxs"],
                       cwd=tmp, env=env, check=True)
        subprocess.run(fake + ["msibuild", "zarno.msi", "-s", f"Žarno {version}", "The Žarno authors", "x64;1051",
                               package_code(version, inputs)],
                       cwd=tmp, env=env, check=True)
        os.chmod(os.path.join(tmp, "zarno.msi"), 0o644)
        shutil.copyfile(os.path.join(tmp, "zarno.msi"), out)
    return code


def winget_manifest(version, msi, code):
    """A singleton winget manifest of the installer (the format of winget-pkgs)."""
    with open(msi, "rb") as f:
        sha = hashlib.sha256(f.read()).hexdigest().upper()
    return f"""# The winget manifest of the Windows installer, written by tools/release.
PackageIdentifier: Zarno.Zarno
PackageVersion: {version}
PackageLocale: sk-SK
Publisher: The Žarno authors
PackageName: Žarno
PackageUrl: {HOMEPAGE}
License: MIT
ShortDescription: Prevez vlka, kozu a kapustu cez rieku
Description: >-
  The river-crossing puzzle of the wolf, the goat and the cabbage, played with
  the mouse or the keys, with a hint and moves taken back; in Slovak.
Tags:
  - puzzle
  - game
Installers:
  - Architecture: x64
    InstallerType: msi
    Scope: machine
    InstallerUrl: {HOMEPAGE}{os.path.basename(msi)}
    InstallerSha256: {sha}
    ProductCode: "{code}"
    UpgradeBehavior: install
    AppsAndFeaturesEntries:
      - DisplayName: Žarno
        Publisher: The Žarno authors
        DisplayVersion: {version}
        ProductCode: "{code}"
        UpgradeCode: "{upgrade_code()}"
ManifestType: singleton
ManifestVersion: 1.6.0
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--winget")
    args = parser.parse_args()
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    missing = [n for n in FILES if not os.path.isfile(os.path.join(args.files, n))]
    if missing:
        sys.exit(f"installer.py: {args.files} lacks {', '.join(missing)}")
    code = build_msi(args.files, args.icon, args.version, args.msi, epoch)
    if args.winget:
        with open(args.winget, "w", encoding="utf-8") as f:
            f.write(winget_manifest(args.version, args.msi, code))


if __name__ == "__main__":
    main()
