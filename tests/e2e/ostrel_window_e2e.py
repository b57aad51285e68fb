"""Ostrel in a real window: open the Northern California example, check that every control has an
accessible name, read the station count from the table, run the best fit from its menu item and read
the report in the strain history, then drag the mouse due east across the plot and read the measured
distance and azimuth in its status field; pick strain at a point in the middle of the plot and read
what the pick gave in that field; open the nearest-neighbour panel from its menu item, start
the grid and read the plot's status text describing it; open the scale bar panel from its menu item.

Usage: ostrel_window_e2e.py OSTREL EXAMPLE
"""

import re
import sys

import pyatspi

import atspi_support as at


def main():
    program, example = sys.argv[1], sys.argv[2]
    proc = at.start([program, example])
    try:
        app = at.application("ostrel")
        frame = at.find(app, role=pyatspi.ROLE_FRAME, contains="norcal_gnss_velocities_m")

        at.press(at.find(frame, role=pyatspi.ROLE_PAGE_TAB, name="Stations"))
        table = at.find(frame, role=pyatspi.ROLE_TABLE, name="Stations")
        controls = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX,
                    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TEXT,
                    pyatspi.ROLE_TABLE, pyatspi.ROLE_CHECK_MENU_ITEM)
        unnamed = at.unnamed_controls(frame, controls)
        if unnamed:
            raise at.E2EFailure("controls without an accessible name: " + "; ".join(unnamed))
        rows = at.wait_for("284 rows in the stations table", lambda: at.table_rows(table) == 284 and 284)
        print(f"e2e: the stations table shows {rows} stations")

        at.press(at.menu_item(frame, "Best Fit for All Stations"))
        at.press(at.find(frame, role=pyatspi.ROLE_PAGE_TAB, name="Strain History"))
        history = at.find(frame, role=pyatspi.ROLE_TEXT, name="Strain History")
        report = at.wait_for("a report in the strain history",
                             lambda: "2D Strain calculation" in at.text_of(history) and at.text_of(history))
        if "Total number of stations = 284" not in report:
            raise at.E2EFailure("the report does not count the 284 stations:\n" + report[:400])
        print("e2e: the strain history holds the best-fit report")

        at.press(at.find(frame, role=pyatspi.ROLE_PAGE_TAB, name="Plot"))
        plot = at.find(frame, name="Plot area")
        field = at.find(frame, role=pyatspi.ROLE_TEXT, name="Plot coordinates")
        x, y, w, h = at.wait_for("the plot on screen", lambda: (lambda e: e.width > 100 and (e.x, e.y, e.width, e.height))(
            plot.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)))
        y0 = y + h // 2
        pyatspi.Registry.generateMouseEvent(x + w // 4, y0, "b1p")
        for k in range(1, 11):
            pyatspi.Registry.generateMouseEvent(x + w // 4 + k * w // 20, y0, "abs")
        pattern = re.compile(r"^P1 = -?\d+\.\d\d°, -?\d+\.\d\d°  P2 = -?\d+\.\d\d°, -?\d+\.\d\d°  "
                             r"Dist\. \(km\) = \d+\.\d\d  Angle = 90\.00")
        try:
            text = at.wait_for("the measured distance in the plot's status field",
                               lambda: pattern.match(at.text_of(field)) and at.text_of(field))
        finally:
            pyatspi.Registry.generateMouseEvent(x + w // 4 + w // 2, y0, "b1r")
        print("e2e: a drag across the plot reads " + text)
        at.wait_for("the default text after the release",
                    lambda: at.text_of(field).startswith("Hold MB1 and drag to see coordinates."))

        # A pick with the panel's settings as they come: the status field says what the point gave
        # (an estimate, or why there is none), and where, in longitude and latitude.
        at.press(at.menu_item(frame, "Pick Strain at a Point"))
        pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")
        place = re.compile(r"^(No strain|Strain) at point \(longitude = -?\d+\.\d{4}°, latitude = -?\d+\.\d{4}°\): ")
        text = at.wait_for("what the pick gave in the plot's status field",
                           lambda: place.match(at.text_of(field)) and at.text_of(field))
        print("e2e: a pick in the middle of the plot reads: " + " ".join(text.split()))

        at.press(at.menu_item(frame, "Nearest-Neighbour Grid…"))
        panel = at.find(app, name="Nearest")
        at.press(at.find(panel, role=pyatspi.ROLE_PUSH_BUTTON, name="Start"))
        text = at.wait_for("the grid described in the plot's status text",
                           lambda: "Nearest Neighbor. Grid spacing (km) = " in at.text_of(field) and at.text_of(field))
        print("e2e: the plot's status text reads: " + " ".join(text.split()))

        at.press(at.menu_item(frame, "Scale Bar"))
        bar = at.find(at.find(app, name="ScaleBar"), name="Scale bar")
        at.wait_for("the scale bar on screen", lambda: bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).height > 100)
        print("e2e: the scale bar panel opened from its menu item")
    finally:
        at.stop(proc)


if __name__ == "__main__":
    at.run(main)
