"""The map in a real Ostrel window, step by step as a user sees it, with a screenshot of each step.

1. First sight: the example turned into strain by ostrel-cli (best fit and a strain grid with the
   coastline, as ./scripts/run does) opens in the window, which describes the grid.
2. The inspector names the station symbol the map draws ("Circle").
3. Zoomed to 400 %, the colour scale keeps its place and size in the view while the data grow.
4. The plot saved from the File menu in each of the four picture formats, each file read back by
   an independent tool.
5. The scale bar window shows round ticks with the quantity's name and unit.

Usage: ostrel_map_e2e.py OSTREL OSTREL_CLI EXAMPLE COASTLINE OUTDIR
Screenshots are written to OUTDIR/map-1-first-sight.png and so on.
"""

import math
import os
import re
import subprocess
import sys
import time

import pyatspi

import atspi_support as at


def shoot(out, name):
    time.sleep(1.0)
    path = os.path.join(out, name)
    subprocess.run(["import", "-window", "root", path], check=True)
    print(f"e2e: screenshot {path}")
    return path


def click(node):
    """A real mouse click in the middle of the node: unlike an accessibility action it does not wait
    for what it starts (a modal dialog) to finish."""
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(e.x + e.width // 2, e.y + e.height // 2, "b1c")


def open_from_menu(app, frame, menu, item):
    """Opens the dialog of a menu item by mouse (its title is the item's text without the ellipsis),
    trying again when a click is lost while the window settles."""
    title = item.rstrip("…")
    for attempt in range(3):
        click(at.find(frame, role=pyatspi.ROLE_MENU_ITEM, name=menu))
        entry = at.menu_item(frame, item)
        try:
            at.wait_for(f"the {item} item on screen",
                        lambda: entry.getState().contains(pyatspi.STATE_SHOWING), timeout=5)
            click(entry)
            return at.find(app, role=pyatspi.ROLE_DIALOG, contains=title, timeout=8)
        except at.E2EFailure:
            pyatspi.Registry.generateKeyboardEvent(9, None, pyatspi.KEY_PRESSRELEASE)  # Escape
            time.sleep(1.0)
    raise at.E2EFailure(f"{menu} > {item} did not open its dialog")


def round_ticks(values):
    """Whether ticks are the multiples of one step of 1, 2 or 5 times a power of ten."""
    if len(values) < 2:
        return False
    step = values[1] - values[0]
    if step <= 0:
        return False
    mantissa = step / 10 ** math.floor(math.log10(step))
    if not any(abs(mantissa - m) < 1e-6 for m in (1, 2, 5, 10)):
        return False
    return all(abs(v / step - round(v / step)) < 1e-6 and abs((b - a) - step) < 1e-6 * step
               for v, a, b in zip(values[1:], values, values[1:]))


def item_names(combo):
    """The names of the items a combo box lists."""
    names = []
    for i in range(combo.childCount):
        listing = combo.getChildAtIndex(i)
        names += [listing.getChildAtIndex(j).name for j in range(listing.childCount)]
    return names


def differing_fraction(a, b, geometry):
    """The share of pixels that differ between the same region of two screenshots."""
    crops = []
    for path in (a, b):
        crop = path + ".crop.png"
        subprocess.run(["convert", path, "-crop", geometry, "+repage", crop], check=True)
        crops.append(crop)
    result = subprocess.run(["compare", "-metric", "AE", crops[0], crops[1], "null:"],
                            capture_output=True, text=True)
    w, h = (int(v) for v in geometry.split("+")[0].split("x"))
    return float(result.stderr.split()[0]) / (w * h)


def check_picture(path, fmt):
    """Reads a saved picture back with a tool that is not Ostrel's."""
    at.wait_for(f"the {fmt} file {path}", lambda: os.path.exists(path) and os.path.getsize(path) > 100)
    if fmt == "png":
        with open(path, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                raise at.E2EFailure(f"{path} is not a PNG file")
    elif fmt == "pdf":
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
        if info.returncode != 0 or not re.search(r"^Pages:\s+1$", info.stdout, re.M):
            raise at.E2EFailure(f"pdfinfo does not read {path} as one page: {info.stderr}")
    elif fmt == "eps":
        gs = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", path],
                            capture_output=True, text=True)
        if gs.returncode != 0:
            raise at.E2EFailure(f"Ghostscript does not read {path}: {gs.stderr[:300]}")
    else:
        svg = subprocess.run(["rsvg-convert", "-o", path + ".png", path], capture_output=True, text=True)
        if svg.returncode != 0:
            raise at.E2EFailure(f"librsvg does not read {path}: {svg.stderr[:300]}")


def main():
    program, cli, example, coastline, out = sys.argv[1:6]
    os.makedirs(out, exist_ok=True)
    # Pictures of an earlier run would pass for this one's (and make the save dialog ask to replace).
    for name in os.listdir(out):
        if name.startswith("saved-plot."):
            os.remove(os.path.join(out, name))
    document = os.path.join(out, "norcal_window.ostrel")
    subprocess.run([cli, "compute", example, "--best-fit", "--grid-nn", "25:6:60", "--glyph-scale", "auto",
                    "--limits", "robust", "--title", "Northern California: GNSS strain rate",
                    "--overlay", coastline, "--save", document],
                   check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    proc = at.start([program, document])
    try:
        app = at.application("ostrel")
        frame = at.find(app, role=pyatspi.ROLE_FRAME, contains="norcal_window")
        status = at.find(frame, role=pyatspi.ROLE_TEXT, name="Plot status")
        at.wait_for("the strain grid described in the plot's status",
                    lambda: "Gridded" in at.text_of(status) and at.text_of(status))
        first = shoot(out, "map-1-first-sight.png")

        at.press(at.menu_item(frame, "Inspector"))  # shown at first sight; shows it otherwise
        # A combo box is named by the item it shows; the symbol's is the one that lists "Filled square".
        symbol = at.wait_for("the station symbol menu", lambda: next(
            (node for _, node in at.descendants(app) if node.getRole() == pyatspi.ROLE_COMBO_BOX and
             "Filled square" in item_names(node)), None))
        shown = symbol.name
        if shown != "Circle":
            raise at.E2EFailure(f"the inspector names the station symbol {shown!r}, the map draws circles")
        print("e2e: the inspector names the map's station symbol Circle")
        shoot(out, "map-2-inspector.png")

        plot = at.find(frame, name="Plot area")
        e = plot.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        at.press(at.menu_item(frame, "Zoom In"))
        at.press(at.menu_item(frame, "Zoom In"))
        zoomed = shoot(out, "map-3-zoomed-400.png")
        # The colour scale's bar and tick labels at the upper right, below the title: the same pixels.
        panel = f"30x150+{e.x + e.width - 108}+{e.y + 70}"
        same = differing_fraction(first, zoomed, panel)
        if same > 0.02:
            raise at.E2EFailure(f"the colour scale moved or changed size when zoomed ({same:.1%} of it differs)")
        # The data did grow: the left half of the map changed.
        left = f"{e.width // 2}x{e.height // 2}+{e.x + 10}+{e.y + e.height // 4}"
        grown = differing_fraction(first, zoomed, left)
        if grown < 0.1:
            raise at.E2EFailure(f"zooming in hardly changed the map ({grown:.1%})")
        print(f"e2e: at 400 % the colour scale is unchanged ({same:.1%} differs) while the map grew")

        for k, fmt in enumerate(("png", "svg", "pdf", "eps")):
            path = os.path.join(out, f"saved-plot.{fmt}")
            dialog = open_from_menu(app, frame, "File", f"Save Plot as {fmt.upper()}…")
            name = at.find(dialog, role=pyatspi.ROLE_TEXT, name="File name:")
            name.queryEditableText().setTextContents(path)
            if k == 0:
                shoot(out, "map-4-save-dialog.png")
            at.press(at.find(dialog, role=pyatspi.ROLE_PUSH_BUTTON, name="Save"))
            check_picture(path, fmt)
            print(f"e2e: the plot saved as {fmt.upper()} reads back")

        at.press(at.menu_item(frame, "Scale Bar"))
        bar = at.find(at.find(app, name="ScaleBar"), name="Scale bar")
        ticks = at.wait_for("the scale bar's ticks", lambda: ":" in (bar.description or "") and bar.description)
        title, values = ticks.split(": ", 1)
        if "(nanostrain)" not in title and "(microstrain)" not in title:
            raise at.E2EFailure(f"the scale bar names no unit: {ticks!r}")
        if not round_ticks([float(v) for v in values.split(", ")]):
            raise at.E2EFailure(f"the scale bar's ticks are not round: {ticks!r}")
        print(f"e2e: the scale bar window reads {ticks}")
        shoot(out, "map-5-scale-bar.png")
    finally:
        at.stop(proc)


if __name__ == "__main__":
    at.run(main)
