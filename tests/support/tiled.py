"""Tiled itself as the peer of the tests: tmxrasterizer renders a map as
Tiled draws it, tiled converts maps and tilesets. Both write their settings
at every run, so each run has a home and XDG folders of its own."""
import os
import shutil
import subprocess
import tempfile

import harness

PACKAGE = "tiled"


def need_tiled():
    harness.need_tools(("tiled", "tmxrasterizer"), PACKAGE)


def _run(args, cwd):
    home = tempfile.mkdtemp(prefix="tiled-home-")
    try:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        return subprocess.run(args, cwd=cwd, env=env, capture_output=True, timeout=120)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def rasterize(map_path, scale=1, smoothing=False):
    """The map as tmxrasterizer draws it: an RGBA Pillow image, or None with
    what it said when it drew nothing."""
    from PIL import Image
    folder = tempfile.mkdtemp(prefix="tiled-render-")
    try:
        out = os.path.join(folder, "render.png")
        args = ["tmxrasterizer", "--scale", str(scale)] + ([] if smoothing else ["--no-smoothing"])
        result = _run(args + [os.path.abspath(map_path), out], cwd=folder)
        if result.returncode != 0 or not os.path.exists(out):
            return None, result.stderr.decode(errors="replace")
        with Image.open(out) as image:
            return image.convert("RGBA"), ""
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def export(kind, source, target, *options):
    """tiled --export-map or --export-tileset (kind "map" or "tileset"): the
    format follows target's extension (or is the first option, as "csv")."""
    return _run(["tiled", "--export-" + kind] + list(options) + [os.path.abspath(source), os.path.abspath(target)],
                cwd=os.path.dirname(os.path.abspath(target)))
