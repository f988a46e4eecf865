#!/usr/bin/env python3
"""Lays out the web build's site: the page and its service worker from src/app/web, the loader,
wasm and data from the browser build, the icons. The build's name is a hash of everything served,
so a rebuilt site gets a new service-worker cache and replaces the one a browser kept.

usage: make_site.py --built DIR --page DIR --out DIR
"""
import argparse
import gzip
import hashlib
import shutil
import sys
from pathlib import Path

BUILT = ["troopline.js", "troopline.wasm", "troopline.data"]
PAGE = ["index.html", "boot.js", "sw.js", "manifest.webmanifest"]
ICONS = ["icons/icon-192.png", "icons/icon-512.png"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--built", required=True)
    ap.add_argument("--page", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    built, page, out = Path(a.built), Path(a.page), Path(a.out)
    sources = [built / f for f in BUILT] + [page / f for f in PAGE + ICONS]
    missing = [str(p) for p in sources if not p.is_file()]
    if missing:
        sys.exit("make_site: missing " + ", ".join(missing))
    h = hashlib.sha256()
    for p in sources:
        h.update(p.name.encode() + b"\0" + p.read_bytes())
    build = h.hexdigest()[:16]

    tmp = out.with_name(out.name + ".tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    (tmp / "icons").mkdir(parents=True)
    for f in BUILT:
        shutil.copyfile(built / f, tmp / f)
    for f in ICONS:
        shutil.copyfile(page / f, tmp / f)
    for f in PAGE:
        text = (page / f).read_text(encoding="utf-8")
        (tmp / f).write_text(text.replace("@BUILD@", build), encoding="utf-8")
    shutil.rmtree(out, ignore_errors=True)
    tmp.rename(out)

    raw = sum((out / f).stat().st_size for f in BUILT + PAGE + ICONS)
    zipped = sum(len(gzip.compress((out / f).read_bytes(), 9)) for f in BUILT + PAGE + ICONS)
    print(f"site {out} build {build}: {raw / 1e6:.2f} MB, {zipped / 1e6:.2f} MB gzipped")


if __name__ == "__main__":
    main()
