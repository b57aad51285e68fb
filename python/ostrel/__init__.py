"""Strain from the displacements or velocities of stations, from Python.

The module drives the same document as the ``ostrel-cli`` program and the Ostrel window: every
computation and every file comes from the same functions, with the same parameters, defaults,
numbers and messages.

Reading gives a :class:`Document`::

    import ostrel
    doc = ostrel.read("examples/norcal_gnss_velocities_m.txt")          # a station file
    doc = ostrel.read("solution.csv", units="mm/yr", columns={"name": "Site"})
    doc = ostrel.read("norcal.ostrel")                                     # a saved document
    doc = ostrel.from_dataframe(df, units="mm/yr")                         # lon, lat, ve, vn, se, sn, ...
    doc = ostrel.from_arrays(lon, lat, ve, vn, se=se, sn=sn, units="m/yr")

Its computations, named after the options of ``ostrel-cli compute``, return pandas DataFrames
with the columns and units of the tidy table that ``ostrel-cli compute --table`` writes: one row
per estimate, an estimate without a result kept as a row of empty values (NaN)::

    doc.best_fit()                       # --best-fit
    doc.best_fit(select=["P181", ...])   # --select ... --best-fit-selected
    doc.at_stations("nn:8:60")           # --at-stations nn:8:60 (or neighbours=8, max_distance=60)
    doc.at_points([(-122.0, 38.0)])      # --at-point -122:38
    doc.delaunay(min_angle=10)           # --delaunay --min-angle 10
    doc.grid_nn("25:8:60")               # --grid-nn 25:8:60 (or spacing=25, neighbours=8, max_distance=60)
    doc.grid_dw("25:40")                 # --grid-dw 25:40 (or spacing=25, alpha=40)

Distances (maximum distance, alpha, spacing) are kilometres for LL and UTM data, data units
otherwise. Each DataFrame carries the calculation reports of its computation as
``df.attrs["report"]`` and what the computation told (estimates without a result,
ill-conditioned fits) as ``df.attrs["messages"]``, which are also issued as warnings. A computation
whose product came out empty raises :class:`OstrelError`, as ``ostrel-cli`` fails then.

Settings of the computations, named after the options of ``ostrel-cli compute`` and with its
defaults, are keyword arguments of :func:`read`, :func:`from_dataframe` and :func:`from_arrays`, or
set later with :meth:`Document.configure`; the cells can be limited to an outline polygon::

    doc = ostrel.read(path, frame="f", errors="2s", error_method="perturbation")
    doc = ostrel.read(path_3d, slice="XZ", datum=0.4, width=0.1)   # or as_2d=True
    doc = ostrel.read(path, deactivate_outliers=True)            # --deactivate-outliers
    doc.grid_nn("25:8:60", outline="outline.txt")                # --outline outline.txt
    doc.grid_compare("25:8:60", "25:40")                         # --grid-compare

Files are written through the program's own writers, atomically::

    doc.write_results("strain.txt")      # --results
    doc.write_table("strain.csv")        # --table (every estimate computed so far)
    doc.save("norcal.ostrel")            # --save
    doc.write_kml("norcal.kml")          # --kml
    doc.export("strain.gpkg")            # --export
    doc.export_raster("strain.tif")      # --export-raster
    doc.plot("map.pdf", color_by="dilatation", limits="robust", scale_bar="scale.pdf",
             overlay=["coast.gpkg:steelblue:0.5"], title="NorCal")   # --plot and its options

Long computations release the interpreter lock, run on the program's threads and stop at Ctrl+C
(KeyboardInterrupt), leaving the document as it was. Bad input raises :class:`OstrelError` with the
message ``ostrel-cli`` prints, naming the file and line ("stations.txt:12: latitude ...").
"""

import warnings as _warnings

import numpy as _np
import pandas as _pd

from . import _ostrel
from ._ostrel import OstrelError, __version__

__all__ = ["Document", "OstrelError", "read", "from_dataframe", "from_arrays", "__version__"]


def _frame(parts, notes=None):
    kinds, names, columns, integer, values = parts
    data = {"kind": _np.array(kinds, dtype=object), "name": _np.array(names, dtype=object)}
    for i, column in enumerate(columns):
        values_i = values[:, i]
        # As pandas reads the table text: whole numbers where every row has one.
        if integer[i] and not _np.isnan(values_i).any():
            values_i = values_i.astype(_np.int64)
        data[column] = values_i
    frame = _pd.DataFrame(data)
    if notes is not None:
        frame.attrs["report"] = notes[2]
        frame.attrs["messages"] = list(notes[0])
    return frame


def _told(notes):
    """Issues what a computation told as warnings, or raises when its product came out empty."""
    messages, failed = notes[0], notes[1]
    if failed:
        raise OstrelError("; ".join(messages) if messages else "no estimate has a result")
    for message in messages:
        _warnings.warn(message, RuntimeWarning, stacklevel=3)


# The keyword arguments of the computation settings, as Document.configure takes them.
_SETTINGS = ("frame", "errors", "error_method", "slice", "datum", "width", "inclined", "as_2d", "scale_errors",
             "dw_everywhere", "flag_outliers", "deactivate_outliers", "polygons", "overlay")


def _numbers_text(value):
    """A method given as numbers, as the text of the option ("25:8:60"); text is taken as it is."""
    if value is None or isinstance(value, str):
        return value
    return ":".join(repr(float(v)) if not float(v).is_integer() else str(int(v)) for v in value)


def _listed(value):
    if value is None:
        return []
    return [value] if isinstance(value, str) else list(value)


def _whole(value):
    number = float(value)
    return str(int(number)) if number.is_integer() else repr(number)


def _names(names):
    return [names] if isinstance(names, str) else [str(n) for n in names]


class Document:
    """Stations and their strain estimates: one Ostrel document.

    Made by :func:`read`, :func:`from_dataframe` or :func:`from_arrays`. Its computations return
    DataFrames of the tidy table; its results stay in the document, so that the files written
    afterwards (results file, table, saved document, KML, layers, rasters) hold every one of them.
    """

    def __init__(self, handle):
        self._doc = handle
        for warning in handle.warnings:
            _warnings.warn(warning, RuntimeWarning, stacklevel=3)

    def __repr__(self):
        return "<ostrel.Document {}: {} stations, {}D, coordinates {}>".format(
            self.source, self.station_count, self.dimension, self.coordinates or "plain")

    # ---- What the document holds
    @property
    def source(self):
        """The file (or "DataFrame", "arrays") the stations came from."""
        return self._doc.source

    @property
    def station_count(self):
        """The number of stations."""
        return self._doc.station_count

    @property
    def dimension(self):
        """2 or 3: the dimension of the stations."""
        return self._doc.dimension

    @property
    def coordinates(self):
        """ "LL" (longitude and latitude), "UTM" (easting and northing) or "" (plain coordinates)."""
        return self._doc.coordinates

    @property
    def zone(self):
        """The UTM zone of UTM data, signed (negative south of the equator)."""
        return self._doc.zone

    @property
    def rates_per_year(self):
        """True when the displacements are velocities per year: strain quantities are then rates."""
        return self._doc.rates_per_year

    @property
    def history(self):
        """The strain history: every calculation report so far (``ostrel-cli compute --history``)."""
        return self._doc.history

    # ---- Settings
    def configure(self, *, frame=None, errors=None, error_method=None, slice=None, datum=None, width=None,
                  inclined=None, as_2d=None, scale_errors=None, dw_everywhere=None, flag_outliers=None,
                  deactivate_outliers=None, polygons=None, overlay=None):
        """Sets how the document computes, as the settings of ``ostrel-cli compute`` do; each one
        not given keeps the document's own (the CLI's defaults for stations read from a file).

        ``frame``: "i" (initial positions, Lagrangian; the default) or "f" (final, Eulerian)
        (``--frame``). ``errors``: "1s" or "2s", one- or two-sigma errors (``--errors``).
        ``error_method``: "propagated" (from the fit's full covariance; the default) or
        "perturbation" (``--error-method``). For 3D data: ``slice`` "XY", "XZ", "YZ" or "avgZ"
        (``--slice``), ``datum`` and ``width`` the slice's position and half-thickness as fractions
        of the range (``--datum``, ``--width``), ``inclined`` an inclined slice (x, y, z, strike,
        dip, width) or its text "X:Y:Z:STRIKE:DIP:WIDTH" (``--inclined``), ``as_2d=True`` 3D data
        computed as 2D (``--as-2d``). ``scale_errors`` and ``dw_everywhere`` as
        :meth:`set_scale_errors` and :meth:`set_dw_everywhere`. ``flag_outliers=True`` screens the
        active stations for outliers now (``--flag-outliers``), ``deactivate_outliers=True``
        deactivates those it names too (``--deactivate-outliers``); see :meth:`flag_outliers`.
        ``polygons``: a polygon file shown on the map (``--polygons``), ``overlay``: GIS files whose
        lines are drawn over the map (``--overlay``), see :meth:`add_overlays`. Slice options and
        ``as_2d`` for 2D data raise OstrelError, as the CLI refuses them."""
        if isinstance(inclined, str):
            parts = inclined.split(":")
            try:
                inclined = [float(p) for p in parts]
            except ValueError:
                raise OstrelError("--inclined takes X:Y:Z:STRIKE:DIP:WIDTH") from None
        self._doc.configure(frame, errors, error_method, slice,
                            None if datum is None else float(datum), None if width is None else float(width),
                            None if inclined is None else [float(v) for v in inclined],
                            None if as_2d is None else bool(as_2d),
                            None if scale_errors is None else bool(scale_errors))
        if dw_everywhere is not None:
            self.set_dw_everywhere(dw_everywhere)
        if polygons is not None:
            self._doc.set_polygons(str(polygons))
        if overlay is not None:
            self.add_overlays(overlay)
        if flag_outliers or deactivate_outliers:
            self.flag_outliers(deactivate=bool(deactivate_outliers))

    def flag_outliers(self, deactivate=False):
        """Tests each active station's displacement against the fit of its 8 nearest neighbours
        that leaves it out (``--flag-outliers``; ``deactivate=True``: ``--deactivate-outliers``,
        which deactivates the stations it names). What the CLI prints comes as warnings; the
        stations named are returned, flagged in the station rows of the tables (``outlier``,
        ``outlier_f``, ``outlier_p``) and marked on the map."""
        lines, names = self._doc.flag_outliers(bool(deactivate))
        for line in lines:
            _warnings.warn(line, RuntimeWarning, stacklevel=2)
        return list(names)

    def set_outline(self, path):
        """Limits the cells to the first polygon of a polygon file in the data's own horizontal
        coordinates (``--outline``): grid cells whose centre, triangles whose stations lie inside.
        The outline stays the document's (and is saved with it)."""
        for warning in self._doc.set_outline(str(path)):
            _warnings.warn(warning, RuntimeWarning, stacklevel=2)

    def add_overlays(self, overlays):
        """Adds GIS files whose lines are drawn over the map (``--overlay``): each
        "FILE[:COLOR[:WIDTH]]" (COLOR a name or #RRGGBB, default dark grey; WIDTH in points,
        default 1) or a tuple (file, color[, width]); several in a list. They stay the
        document's; one it holds is not added again."""
        entries = []
        for item in [overlays] if isinstance(overlays, tuple) else _listed(overlays):
            if isinstance(item, (str, bytes)) or hasattr(item, "__fspath__"):
                entries.append(str(item if not isinstance(item, bytes) else item.decode()))
            else:
                path, *rest = item
                color = rest[0] if rest else None
                width = rest[1] if len(rest) > 1 else None
                entry = str(path)
                if width is not None:
                    entry += ":{}:{}".format(color or "", repr(float(width)))
                elif color:
                    entry += ":" + str(color)
                entries.append(entry)
        self._doc.add_overlays(entries)

    def set_dw_everywhere(self, on=True):
        """Distance weighting gives a result also where the data do not surround the point
        (``--dw-everywhere``); by default a point needs stations within 2 alpha on every side."""
        self._doc.set_dw_everywhere(bool(on))

    def set_scale_errors(self, on=True):
        """Errors times the square root of their fit's reduced chi-square in the reports, tables,
        layers and rasters (``--scale-errors``)."""
        self._doc.set_scale_errors(bool(on))

    def deactivate(self, names):
        """Deactivates the named stations (``--deactivate``); an unknown name raises OstrelError."""
        self._doc.deactivate(_names(names))

    def select(self, names):
        """Selects the named stations (``--select``), for ``best_fit(selected=True)``."""
        self._doc.select(_names(names))

    # ---- Computations
    def best_fit(self, select=None, selected=False):
        """The best fit for all adequate stations (``--best-fit``).

        With ``select`` (station names) those stations are selected first and the fit is the one
        for the selected stations (``--select ... --best-fit-selected``); ``selected=True`` fits
        the stations selected before."""
        if select is not None:
            self.select(select)
            selected = True
        notes = self._doc.best_fit(bool(selected))
        _told(notes)
        kind = "best_fit_selected" if selected else "best_fit_all"
        return _frame(self._doc.table([kind], 0), notes)

    def at_stations(self, method=None, *, neighbours=None, max_distance=None, alpha=None):
        """Strain at every station (``--at-stations``).

        ``method`` is "nn:COUNT:MAXDIST" (the COUNT nearest neighbours within MAXDIST) or
        "dw:ALPHA" (all stations weighted with ALPHA); or give ``neighbours`` and ``max_distance``,
        or ``alpha``. The method becomes the document's, which ``at_points`` uses too."""
        notes = self._doc.at_stations(method, neighbours, max_distance, alpha)
        _told(notes)
        return _frame(self._doc.table(["station"], 0), notes)

    def at_points(self, points, method=None, *, neighbours=None, max_distance=None, alpha=None):
        """Strain at points (``--at-point X:Y``, repeated).

        ``points``: pairs (x, y) in the data's own coordinates (longitude and latitude for LL
        data), or an array of shape (n, 2). The method is given as for ``at_stations``, else the
        document's own. Points without a result are rows of empty values."""
        pairs = [(float(x), float(y)) for x, y in _np.asarray(points, dtype=float).reshape(-1, 2)]
        messages, failed, report, rows_before = self._doc.at_points(pairs, method, neighbours, max_distance, alpha)
        notes = (messages, False, report)
        frame = _frame(self._doc.table(["point"], rows_before), notes)
        # Points without a result are told and kept as empty rows; none with a result is a failure.
        emax = next(c for c in frame.columns if c.startswith("emax"))
        if failed and frame[emax].isna().all():
            raise OstrelError("; ".join(messages))
        _told(notes)
        return frame

    def _outline(self, outline):
        if outline is not None:
            self.set_outline(outline)

    def delaunay(self, min_angle=None, *, outline=None):
        """Strain in the triangles of a Delaunay triangulation of the stations (``--delaunay``).

        ``min_angle`` (degrees, 0 to 60) leaves out triangles with a smaller angle
        (``--min-angle``); without it every triangle is kept. ``outline``: a polygon file that
        limits the cells (``--outline``, see :meth:`set_outline`)."""
        self._outline(outline)
        notes = self._doc.delaunay(None if min_angle is None else float(min_angle))
        _told(notes)
        return _frame(self._doc.table(["triangle"], 0), notes)

    def grid_nn(self, method=None, *, spacing=None, neighbours=None, max_distance=None, outline=None):
        """Strain in square cells from the nearest stations of each cell centre (``--grid-nn``).

        ``method`` is "SPACING:COUNT:MAXDIST"; or give ``spacing``, ``neighbours`` and
        ``max_distance``. ``outline`` as for :meth:`delaunay`."""
        self._outline(outline)
        notes = self._doc.grid_nn(method, None if spacing is None else float(spacing),
                                  None if neighbours is None else float(neighbours),
                                  None if max_distance is None else float(max_distance))
        _told(notes)
        return _frame(self._doc.table(["grid_cell"], 0), notes)

    def grid_dw(self, method=None, *, spacing=None, alpha=None, outline=None):
        """Strain in square cells from all stations weighted by distance (``--grid-dw``).

        ``method`` is "SPACING:ALPHA"; or give ``spacing`` and ``alpha``. ``outline`` as for
        :meth:`delaunay`."""
        self._outline(outline)
        notes = self._doc.grid_dw(method, None if spacing is None else float(spacing),
                                  None if alpha is None else float(alpha))
        _told(notes)
        return _frame(self._doc.table(["grid_cell"], 0), notes)

    def grid_compare(self, grid_nn, grid_dw, *, min_angle=None, outline=None):
        """One grid computed three ways and compared cell by cell (``--grid-compare`` with
        ``--grid-nn`` and ``--grid-dw``; 2D strain): from the nearest stations, by distance
        weighting, and from the Delaunay triangles of all the stations (a cell takes the triangle
        holding its centre).

        ``grid_nn`` is "SPACING:COUNT:MAXDIST" or (spacing, count, max_distance), ``grid_dw``
        "SPACING:ALPHA" or (spacing, alpha), with one spacing; ``min_angle`` leaves out thin
        triangles as for :meth:`delaunay`, ``outline`` limits the cells. Each row is a cell: how
        many methods give it a value (``methods``) and per quantity the mean over them, their
        spread and each method's value (``dilatation_mean``, ``_spread``, ``_nn``, ``_dw``,
        ``_delaunay``, before the units). The document's cells become the nearest-neighbour grid."""
        self._outline(outline)
        notes = self._doc.grid_compare(_numbers_text(grid_nn), _numbers_text(grid_dw),
                                       None if min_angle is None else float(min_angle))
        _told(notes)
        return _frame(self._doc.table(["grid_cell"], 0), notes)

    def table(self):
        """Every estimate computed so far as one DataFrame: what ``--table`` writes for a run of
        the same computations."""
        return _frame(self._doc.table([], 0))

    # ---- Files
    def results_text(self):
        """The strain results file's text (what ``write_results`` writes)."""
        return self._doc.results_text().decode("utf-8")

    def write_results(self, path):
        """Writes the strain results file (``--results``)."""
        self._doc.write_results(str(path))

    def write_table(self, path):
        """Writes the tidy table of every estimate as CSV (``--table``)."""
        self._doc.write_table(str(path))

    def save(self, path):
        """Saves the document, for ``ostrel-cli`` and the window (``--save``)."""
        self._doc.save(str(path))

    def write_kml(self, path, size=(800, 600)):
        """Writes the KML of the map (``--kml``; LL or UTM data): ``size`` is the picture's size
        in points that sets the length of the strain ticks (``--size``)."""
        self._doc.write_kml(str(path), float(size[0]), float(size[1]))

    def plot(self, path, *, size=None, show=None, hide=None, color_by=None, ramp=None, limits=None,
             glyph_scale=None, title=None, labels=None, hide_insignificant=False, scale_bar=None, overlay=None):
        """Draws the map as ``ostrel-cli compute --plot`` does, with the same options: a picture of
        the stations and every result computed so far, .pdf, .eps, .svg or .png by the name of
        ``path`` (written atomically).

        ``size``: (width, height) in points, pixels for PNG (``--size``; 800 x 600). ``show``,
        ``hide``: layers, names or a list of them, shown then hidden (``--show``, ``--hide``):
        stations, labels, vectors, polygons, extension, shortening, shear, rotation, ellipses,
        stereonets, bestfit, points, atstations, cells, grid, frame, legend, colorscale.
        ``color_by``: the cells' quantity (``--color-by``: extension, shortening, shear,
        dilatation, rotation, each also with "-error", second-invariant or none). ``ramp``: 0 to 3
        (``--ramp``). ``limits``: "auto", "symmetric", "robust" or (min, max) (``--limits``).
        ``glyph_scale``: "auto" or "fixed" (``--glyph-scale``). ``title``: text above the map
        (``--title``). ``labels``: "thinned" or "all" (``--labels``). ``hide_insignificant=True``
        greys out results smaller than their error (``--hide-insignificant``). ``scale_bar``: a
        picture of the cells' colour scale (``--scale-bar``). ``overlay``: GIS files of lines drawn
        over the map, as :meth:`add_overlays` (``--overlay``; they stay the document's). Options
        not given keep the document's own. The same options give the CLI's picture, byte for
        byte."""
        if overlay is not None:
            self.add_overlays(overlay)
        options = [("--plot", str(path))]
        if size is not None:
            width, height = size
            options.append(("--size", "{}x{}".format(_whole(width), _whole(height))))
        if show is not None:
            options.append(("--show", ",".join(_listed(show))))
        if hide is not None:
            options.append(("--hide", ",".join(_listed(hide))))
        if color_by is not None:
            options.append(("--color-by", str(color_by)))
        if ramp is not None:
            options.append(("--ramp", str(ramp)))
        if limits is not None:
            options.append(("--limits", limits if isinstance(limits, str) else "{!r}:{!r}".format(
                float(limits[0]), float(limits[1]))))
        if glyph_scale is not None:
            options.append(("--glyph-scale", str(glyph_scale)))
        if title is not None:
            options.append(("--title", str(title)))
        if labels is not None:
            options.append(("--labels", str(labels)))
        if scale_bar is not None:
            options.append(("--scale-bar", str(scale_bar)))
        self._doc.plot(options, bool(hide_insignificant))

    def export(self, path):
        """Writes GIS layers of the stations and every result (``--export``): .gpkg, .geojson,
        .shp or .fgb."""
        self._doc.export(str(path))

    def export_raster(self, path):
        """Writes the grid's quantities as raster bands (``--export-raster``): .tif or .nc."""
        self._doc.export_raster(str(path))


def _column_choice(columns):
    if columns is None or isinstance(columns, str):
        return columns
    return ",".join("{}={}".format(key, name) for key, name in columns.items())


def _configured(document, settings):
    unknown = sorted(set(settings) - set(_SETTINGS))
    if unknown:
        raise TypeError("unexpected keyword argument {!r}; the settings are {}".format(
            unknown[0], ", ".join(_SETTINGS)))
    if settings:
        document.configure(**settings)
    return document


def read(path, input_format=None, columns=None, units=None, **settings):
    """Reads a station file, a GNSS velocity file or layer, or a saved document.

    ``input_format``: "ostrel", "psvelo", "csv", "table" or "ogr" (``--input-format``; recognised
    from the file when not given). ``columns``: which column holds each quantity, a dict such as
    ``{"name": "Site", "ve": "dE"}`` or the text "name=Site,ve=dE" (``--columns``). ``units``:
    "mm/yr", "m/yr", "mm" or "m" (``--units``). Further keyword arguments are the computation
    settings of :meth:`Document.configure` (``frame=``, ``errors=``, ``as_2d=``, ...). Raises
    OstrelError naming the file and line of bad input."""
    return _configured(Document(_ostrel.read(str(path), input_format, _column_choice(columns), units)), settings)


def _float_column(values, label):
    array = _np.asarray(values)
    if array.dtype != _np.float64:
        try:
            array = array.astype(_np.float64)
        except (TypeError, ValueError) as error:
            raise OstrelError("column {} is not numeric: {}".format(label, error)) from None
    return array


def from_arrays(x, y, ve, vn, *, z=None, vu=None, se=None, sn=None, su=None, corr=None, names=None,
                coordinates="LL", zone=0, units=None, source="arrays", labels=None, **settings):
    """A document from arrays of numbers, one element per station.

    ``x``, ``y`` (and ``z`` for 3D data): longitude and latitude (``coordinates="LL"``), easting
    and northing (``"UTM"`` with its signed ``zone``) or plain coordinates (``""``). ``ve``,
    ``vn`` (``vu``): the displacements or velocities east, north (up); ``se``, ``sn`` (``su``)
    their errors; ``corr`` the correlation of the east and north errors; ``names`` the station
    names (else their numbers). NaN is an absent value. ``units`` as for :func:`read` (metres when
    not given; "mm/yr" or "m/yr" make them velocities). Float64 arrays are read in place. Further
    keyword arguments are the computation settings of :meth:`Document.configure`."""
    labels = labels or {}
    given = {"x1": x, "x2": y, "x3": z, "u1": ve, "u2": vn, "u3": vu, "u1Err": se, "u2Err": sn,
             "u3Err": su, "u12Corr": corr}
    default_labels = {"x1": "x", "x2": "y", "x3": "z", "u1": "ve", "u2": "vn", "u3": "vu", "u1Err": "se",
                      "u2Err": "sn", "u3Err": "su", "u12Corr": "corr"}
    arrays = {}
    rows = None
    for key, values in given.items():
        if values is None:
            continue
        label = labels.get(key, default_labels[key])
        array = _float_column(values, label)
        if array.ndim != 1:
            raise OstrelError("column {} is not one-dimensional".format(label))
        if rows is None:
            rows = len(array)
        elif len(array) != rows:
            raise OstrelError("column {} has {} values where {} has {}".format(label, len(array), "x", rows))
        arrays[key] = (array, label)
    if names is not None:
        names = [str(n) for n in names]
    handle = _ostrel.from_columns(source, coordinates or "", int(zone or 0), rows or 0, arrays, names, units)
    return _configured(Document(handle), settings)


# The DataFrame columns looked for, by quantity, when `columns` does not name them.
_FRAME_KEYS = {
    "LL": {"name": "name", "x": "lon", "y": "lat", "z": "z", "ve": "ve", "vn": "vn", "vu": "vu",
           "se": "se", "sn": "sn", "su": "su", "corr": "corr"},
    "other": {"name": "name", "x": "x", "y": "y", "z": "z", "ve": "ve", "vn": "vn", "vu": "vu",
              "se": "se", "sn": "sn", "su": "su", "corr": "corr"},
}


def from_dataframe(df, *, coordinates="LL", zone=0, units=None, columns=None, **settings):
    """A document from a pandas DataFrame, one row per station.

    Columns looked for: for LL data ``lon``, ``lat``, for UTM and plain data ``x``, ``y``; then
    ``z`` (3D), ``ve``, ``vn``, ``vu``, ``se``, ``sn``, ``su``, ``corr`` and ``name``. ``columns``
    maps these keys (``lon``/``lat`` for LL data are the keys ``x``/``y`` too) to other column
    names, as ``{"name": "Site", "ve": "dE"}``. ``coordinates``, ``zone`` and ``units`` as for
    :func:`from_arrays`, and the computation settings of :meth:`Document.configure`. A bad value
    raises OstrelError naming its row (from 1) and column."""
    chosen = dict(columns or {})
    for alias, key in (("lon", "x"), ("lat", "y")):
        if alias in chosen:
            chosen[key] = chosen.pop(alias)
    keys = dict(_FRAME_KEYS["LL" if coordinates == "LL" else "other"])
    keys.update(chosen)
    for key in ("x", "y", "ve", "vn"):
        if keys[key] not in df.columns:
            raise OstrelError("DataFrame: no column {!r} (for {}); the columns are {}".format(
                keys[key], key, ", ".join(map(str, df.columns))))

    def column(key):
        name = keys.get(key)
        return df[name].to_numpy() if name in df.columns else None

    names = df[keys["name"]].astype(str).tolist() if keys["name"] in df.columns else None
    labels = {"x1": keys["x"], "x2": keys["y"], "x3": keys["z"], "u1": keys["ve"], "u2": keys["vn"],
              "u3": keys["vu"], "u1Err": keys["se"], "u2Err": keys["sn"], "u3Err": keys["su"],
              "u12Corr": keys["corr"]}
    return from_arrays(column("x"), column("y"), column("ve"), column("vn"), z=column("z"), vu=column("vu"),
                       se=column("se"), sn=column("sn"), su=column("su"), corr=column("corr"), names=names,
                       coordinates=coordinates, zone=zone, units=units, source="DataFrame", labels=labels,
                       **settings)
