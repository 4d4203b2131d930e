"""Time courses: the content of a multiple-dataset data file as pandas DataFrames."""

import numbers
import os
import re
import warnings

import numpy as np
import pandas as pd

from . import _kintrace
from ._errors import DataFileError, KintraceWarning
from ._tables import cell_text, matrix_table

__all__ = ["TimeCourses", "read_data_file"]

_CELL = re.compile(r"line (?P<line>\d+), column (?P<column>\d+)")
_LINES = re.compile(r"^(?P<source>.*), lines (?P<first>\d+)-(?P<last>\d+): (?P<rest>.*)$", re.S)

# The range of levels the data file holds (log2 scale), as its reader checks them.
_MIN_LOG2_LEVEL = -1022.0
_MAX_LOG2_LEVEL = 30.0


class TimeCourses:
    """The time courses of one data file: genes, input rows, the values of every time course
    and the prior links.

    Build one with ``kintrace.read_data_file(path)`` or ``TimeCourses.from_frames(...)``.

    Attributes
    ----------
    gene_names : list of str
        The G gene names, in the file's order.
    input_names : list of str
        The P names of the input rows (after the genes).
    courses : list of pandas.DataFrame
        One per time course: index = sampling times, columns = the genes then the input rows,
        values = base-2 logarithms of the expression levels, as the data file holds them.
    priors : pandas.DataFrame or None
        The links the data file fixes (N x N, rows = targets, columns = regulators, 0 = not
        fixed), or None when it fixes none.
    """

    def __init__(self, gene_names, input_names, courses, priors=None, origins=None):
        self.gene_names = list(gene_names)
        self.input_names = list(input_names)
        names = self.variable_names
        self.courses = []
        for k, course in enumerate(courses):
            if list(course.columns) != names:
                raise ValueError(
                    f"courses[{k}]: expected the columns {names}, got {list(course.columns)}")
            self.courses.append(course)
        if priors is not None:
            # Any subset of the variables, in any order; the links it does not name are not
            # fixed.
            priors = pd.DataFrame(priors)
            unknown = [str(label) for label in list(priors.index) + list(priors.columns)
                       if label not in names]
            if unknown:
                raise ValueError(f"priors: {sorted(set(unknown))[:5]} are neither genes nor "
                                 "input rows of the time courses")
            if priors.isna().to_numpy().any():
                raise ValueError("priors: a missing value (NaN) among the links given; use 0 for "
                                 "a link that is not fixed")
            priors = priors.reindex(index=names, columns=names).fillna(0.0)
        self.priors = priors
        self._origins = (list(origins) if origins is not None
                         else [f"courses[{k}]" for k in range(len(self.courses))])

    @property
    def variable_names(self):
        """The N names: the genes, then the input rows."""
        return self.gene_names + self.input_names

    def __repr__(self):
        points = sum(len(course) for course in self.courses)
        return (f"TimeCourses({len(self.gene_names)} genes, {len(self.input_names)} input rows, "
                f"{len(self.courses)} time courses, {points} time points)")

    @classmethod
    def _from_extension(cls, data, first_lines=None):
        for warning in data["warnings"]:
            warnings.warn(_frame_named(warning, first_lines), KintraceWarning, stacklevel=3)
        names = data["gene_names"] + data["input_names"]
        courses = []
        for _, times, values in data["courses"]:
            index = pd.Index(times, name="time")
            courses.append(pd.DataFrame(values.T, index=index, columns=names))
        priors = data["priors"]
        prior_frame = (pd.DataFrame(priors, index=names, columns=names)
                       if np.any(priors != 0.0) else None)
        return cls(data["gene_names"], data["input_names"], courses, prior_frame,
                   origins=[origin for origin, _, _ in data["courses"]])

    @classmethod
    def from_frames(cls, frames, inputs=None, priors=None, scale="linear", floor=None,
                    constant_input=None, source="frames", gene_names=None):
        """Time courses from DataFrames, with the rules and messages of ``kintrace-cli import``.

        Parameters
        ----------
        frames : pandas.DataFrame or list of pandas.DataFrame
            One DataFrame per time course: index = sampling times (strictly increasing, at least
            2), columns = genes and input rows. Every DataFrame has the same genes, in any
            column order; the first one's order is kept.
        inputs : str or list of str, optional
            Columns that are input rows (one name, or a list), written after the genes in this
            order and as they stand (not converted by `scale`).
        priors : pandas.DataFrame, optional
            Prior links: rows = targets, columns = regulators, named after genes or input rows
            (any subset, any order); a non-zero entry fixes the link.
        scale : {"linear", "log2"}
            "linear" (the default, as for import): the values are expression levels and their
            base-2 logarithms are taken; "log2": they already are logarithms.
        floor : float, optional
            Linear scale only: gene values from 0 up to `floor` are raised to it before the
            logarithm is taken (a measured 0 has none); a warning gives the count.
        constant_input : bool, optional
            Whether to add a constant input row ("constant", 0 at every point). None (the
            default): only when no column is an input row, as import does.
        source : str
            The name of the table in messages and in the data file's labels. The frames are read
            as one table with a header line (line 1) and their rows one after another (frame 0
            from line 2), the index as its first column: the labels and messages are those of
            ``kintrace-cli import`` on such a file.
        gene_names : list of str, optional
            For frames given as NumPy arrays (time points x genes): their column names. Such
            an array has no sampling times, so it is refused; wrap it as
            ``pd.DataFrame(values, index=times, columns=gene_names)``.

        Names may be of any length and any UTF-8 text, distinct as given: the data file keeps
        unique short forms of at most 9 bytes and ``write_data_file`` writes the names
        themselves into the names table beside it.

        Raises
        ------
        DataFileError
            A cell that is not a number, times that do not increase, a gene missing from a frame,
            ...: the message names the line and column, and the error's `frame`, `row` and
            `column` attributes give the DataFrame, the row label and the column name.
        ValueError
            A bad argument (an unknown scale, a floor outside 2^-1022 to 2^30, a column named
            like the index).
        """
        if isinstance(frames, (pd.DataFrame, np.ndarray)):
            frames = [frames]
        frames = list(frames)
        if not frames:
            raise ValueError("frames: expected at least one DataFrame")
        for position, frame in enumerate(frames):
            if isinstance(frame, np.ndarray):
                shown = (f" with the gene_names given as its columns" if gene_names is not None
                         else "")
                raise TypeError(
                    f"frames[{position}] is a NumPy array, which holds no sampling times; pass "
                    f"pd.DataFrame(values, index=times, columns=gene_names){shown} instead")
            if not isinstance(frame, pd.DataFrame):
                raise TypeError(f"frames[{position}]: expected a DataFrame, got "
                                f"{type(frame).__name__}")
        if isinstance(inputs, str):
            inputs = [inputs]
        if scale not in ("linear", "log2"):
            raise ValueError(f"scale: expected 'linear' or 'log2', got {scale!r}")
        floor = _floor_value(floor)
        constant = {None: "auto", True: "always", False: "never"}[constant_input]
        time_column = frames[0].index.name if isinstance(frames[0].index.name, str) else "Time"
        _check_frame_shapes(frames)
        tables, layout = _frame_tables(frames, time_column, str(source))
        prior_table = _prior_table(priors)
        try:
            data = _kintrace.import_tables(tables, time_column, list(inputs or []), scale,
                                           float(floor), constant, prior_table)
        except DataFileError as error:
            raise _located(error, frames, layout) from None
        return cls._from_extension(data, layout)

    @classmethod
    def from_table(cls, frame, time="Time", course=None, rows_per_course=None, times=None,
                   inputs=None, priors=None, scale="linear", floor=None, constant_input=None,
                   source="table"):
        """Time courses from one long table with a row per time point, as ``kintrace-cli
        import TABLE`` reads a table file: the same data file bytes as ``import`` with
        ``--rows-per-course`` or ``--times`` on that file, when `source` is the name given to
        import and the frame holds the file's rows in order (``pd.read_csv(path, sep="\t",
        dtype=str)``, for instance).

        Parameters
        ----------
        frame : pandas.DataFrame
            Columns = the time column (unless `times` is given), genes, input rows and, with
            `course`, the column naming each row's time course; its index is not read.
        time : str
            The column of sampling times (matched without regard to case; ``--time-column``).
        course : str, optional
            A column whose value names each row's time course: the rows of one value, in table
            order, make one course (courses in the order their value first appears).
        rows_per_course : int, optional
            Cut the rows into time courses of this many rows (``--rows-per-course``).
        times : str or list of float, optional
            Sampling times for a table without a time column: "start:step:stop" or a list
            (``--times``); each course then has that many rows.
        inputs, priors, scale, floor, constant_input
            As for ``from_frames``.
        source : str
            The table's name in messages and labels.

        Without `course`, `rows_per_course` or `times` the whole table is one time course.
        """
        if not isinstance(frame, pd.DataFrame):
            raise TypeError(f"frame: expected a DataFrame, got {type(frame).__name__}")
        if course is not None and rows_per_course is not None:
            raise ValueError("course and rows_per_course: give one of them")
        if rows_per_course is not None and (isinstance(rows_per_course, bool) or
                                            not isinstance(rows_per_course, (int, np.integer))
                                            or rows_per_course < 1):
            raise ValueError(f"rows_per_course: expected a whole number of at least 1, got "
                             f"{rows_per_course!r}")
        if scale not in ("linear", "log2"):
            raise ValueError(f"scale: expected 'linear' or 'log2', got {scale!r}")
        floor = _floor_value(floor)
        if isinstance(inputs, str):
            inputs = [inputs]
        if times is not None and not isinstance(times, str):
            times = ",".join(repr(float(t)) for t in times)
        columns = [str(column) for column in frame.columns]
        if course is not None and str(course) not in columns:
            raise ValueError(f"course: {course!r} is not a column of the table")
        kept = [c for c, name in enumerate(columns) if course is None or name != str(course)]
        header = [columns[c] for c in kept]
        cells = [[cell_text(v) for v in row] for row in frame.itertuples(index=False, name=None)]
        groups = []
        if course is None:
            groups.append([(k + 2, [row[c] for c in kept]) for k, row in enumerate(cells)])
        else:
            labels = frame[course].tolist()
            order = list(dict.fromkeys(labels))
            for label in order:
                groups.append([(k + 2, [row[c] for c in kept])
                               for k, row in enumerate(cells) if labels[k] == label])
        if not groups or not groups[0]:
            raise ValueError("frame: a table without rows")
        table = (str(source), 1, header, groups)
        prior_table = _prior_table(priors)
        constant = {None: "auto", True: "always", False: "never"}[constant_input]
        data = _kintrace.import_tables([table], str(time), list(inputs or []), scale, floor,
                                       constant, prior_table, times or "",
                                       int(rows_per_course or 0))
        return cls._from_extension(data)

    @classmethod
    def from_anndata(cls, adata, time_key, course_key=None, layer=None, **keywords):
        """Time courses from an AnnData object (observations = samples, variables = genes):
        ``adata.obs[time_key]`` gives each sample's time and ``adata.obs[course_key]`` its
        time course; the values are ``adata.X`` or ``adata.layers[layer]``. The other
        arguments are those of ``from_table`` (``scale``, ``floor``, ``inputs``, ...). Needs
        anndata (python3-anndata on Debian)."""
        for key in (time_key, course_key):
            if key is not None and key not in adata.obs:
                raise ValueError(f"{key!r} is not a column of adata.obs")
        values = adata.X if layer is None else adata.layers[layer]
        if hasattr(values, "toarray"):
            values = values.toarray()
        table = pd.DataFrame(np.asarray(values, dtype=float),
                             columns=[str(name) for name in adata.var_names])
        table.insert(0, "Time", np.asarray(adata.obs[time_key], dtype=float))
        if course_key is not None:
            table["__course__"] = np.asarray(adata.obs[course_key]).astype(str)
            keywords.setdefault("course", "__course__")
        keywords.setdefault("source", "anndata")
        return cls.from_table(table, time="Time", **keywords)

    def write_data_file(self, path):
        """Writes the time courses as a multiple-dataset data file at `path`, byte for byte what
        ``kintrace-cli import`` writes for the same courses: under a temporary name first, read
        back and renamed into place only when it reads back exactly, so a failure leaves no
        half-written file and any earlier file untouched. The names table goes beside it,
        ``<path>.names.tsv``: the full names, which runs on the file carry into every table
        output (the file itself keeps short forms of at most 9 bytes).

        Raises
        ------
        DataFileError
            A course changed after construction holds what the data file cannot (a value
            that is not a finite log2 level, times that do not increase): the error names the
            course, its row and column.
        OSError
            The file cannot be written.
        """
        n = len(self.variable_names)
        for k, course in enumerate(self.courses):
            _check_course(k, course, self.variable_names)
        priors = (np.zeros((n, n)) if self.priors is None
                  else self.priors.to_numpy(dtype=float))
        courses = [(origin, course.index.to_numpy(dtype=float),
                    course.to_numpy(dtype=float).T)
                   for origin, course in zip(self._origins, self.courses)]
        _kintrace.write_data_file(os.fspath(path), self.gene_names, self.input_names, courses,
                                  priors)


def read_data_file(path):
    """Reads the multiple-dataset data file at `path` with the engine's own reader.

    Returns
    -------
    TimeCourses

    Raises
    ------
    DataFileError
        The file cannot be opened, is not a regular file (a FIFO is refused, never waited on),
        or its content breaks the format (the message names the line).
    """
    path = os.fspath(path)
    try:
        data = _kintrace.read_data_file(path)
    except DataFileError as error:
        error.path = path
        raise
    return TimeCourses._from_extension(data)


def _prior_table(priors):
    """The priors frame (rows = targets, columns = regulators, any subset of the variables) as the
    square table the importer reads: over the names of its rows and columns, 0 where it gives
    nothing."""
    if priors is None:
        return None
    priors = pd.DataFrame(priors)
    names = list(dict.fromkeys([str(n) for n in priors.columns] + [str(n) for n in priors.index]))
    priors = priors.rename(index=str, columns=str)
    if priors.index.has_duplicates or priors.columns.has_duplicates:
        raise ValueError("priors: a name appears twice among its rows or columns")
    if priors.isna().to_numpy().any():
        raise ValueError("priors: a missing value (NaN) among the links given; use 0 for a link "
                         "that is not fixed")
    return matrix_table(priors.reindex(index=names, columns=names).fillna(0.0), "priors")


def _floor_value(floor):
    """`floor` as the importer takes it (0: none), refused outside the range of the log2 levels
    a data file holds, as ``--floor`` is."""
    if floor is None:
        return 0.0
    if isinstance(floor, bool) or not isinstance(floor, numbers.Real):
        raise ValueError(f"floor: expected a number, got {floor!r}")
    problem = _kintrace.linear_floor_problem(float(floor))
    if problem:
        raise ValueError("floor: " + problem)
    return float(floor)


def _frame_named(warning, first_lines):
    """An importer's warning about the lines a-b of the frames' table, with the frame named."""
    match = _LINES.match(warning) if first_lines else None
    if not match:
        return warning
    first = int(match.group("first"))
    position = max(k for k, line in enumerate(first_lines) if line <= first)
    return f"frames[{position}] ({match.group('source')}, lines {first}-{match.group('last')}): " \
           f"{match.group('rest')}"


def _shape_error(position, message, column=None):
    return DataFileError("frames", None, f"frames[{position}]: {message}", position, None, column)


def _check_frame_shapes(frames):
    """The errors of shape, named after the frame: duplicate names, genes missing from a frame
    or not in the first, a frame of fewer than 2 time points."""
    first = None
    for position, frame in enumerate(frames):
        names = [str(column) for column in frame.columns]
        seen = set()
        for name in names:
            if name in seen:
                raise _shape_error(position, f"the column {name!r} appears twice", name)
            seen.add(name)
        if len(frame) < 2:
            raise _shape_error(position, f"a time course of {len(frame)} row(s); at least 2 "
                                         "time points are needed")
        if first is None:
            first = names
            continue
        missing = [name for name in first if name not in seen]
        if missing:
            raise _shape_error(position, f"{missing[0]!r} of frames[0] is not a column here "
                                         f"({len(missing)} missing)", missing[0])
        extra = [name for name in names if name not in set(first)]
        if extra:
            raise _shape_error(position, f"{extra[0]!r} is not a column of frames[0]", extra[0])


def _check_course(k, course, names):
    """What the data file needs of `courses[k]` once it was changed after construction: the
    columns, increasing times, at least 2 of them, and levels the file holds."""
    where = f"courses[{k}]"
    if list(course.columns) != list(names):
        raise DataFileError(where, None, f"{where}: expected the columns {list(names)[:5]}..., "
                            f"got {list(course.columns)[:5]}...", k)
    times = np.asarray(course.index, dtype=float)
    if len(times) < 2:
        raise DataFileError(where, None, f"{where}: {len(times)} time point(s); at least 2 are "
                            "needed", k)
    steps = np.diff(times)
    if not np.all(np.isfinite(times)) or np.any(~(steps > 0)):
        bad = int(np.argmax(~np.isfinite(times))) if not np.all(np.isfinite(times)) else \
            int(np.argmax(~(steps > 0))) + 1
        raise DataFileError(where, None, f"{where}, row {course.index[bad]!r}: the sampling "
                            "times must be finite and increase", k, course.index[bad], None)
    values = course.to_numpy(dtype=float)
    bad = ~np.isfinite(values) | (values < _MIN_LOG2_LEVEL) | (values > _MAX_LOG2_LEVEL)
    if np.any(bad):
        row, column = (int(i) for i in np.argwhere(bad)[0])
        raise DataFileError(
            where, None,
            f"{where}, row {course.index[row]!r}, column {course.columns[column]!r}: "
            f"{values[row, column]!r} is not a log2 level the data file holds (a finite number "
            f"from {_MIN_LOG2_LEVEL:g} to {_MAX_LOG2_LEVEL:g})", k, course.index[row],
            course.columns[column])


def _frame_tables(frames, time_column, source):
    """The tables the importer reads for `frames`, and for each frame its first line."""
    tables = []
    first_lines = []
    line = 2
    for position, frame in enumerate(frames):
        columns = [str(column) for column in frame.columns]
        if time_column.casefold() in (column.casefold() for column in columns):
            raise ValueError(f"frames[{position}]: a column is named {time_column!r} like the "
                             "index of sampling times; rename it")
        rows = []
        for label, values in zip(frame.index, frame.itertuples(index=False, name=None)):
            rows.append((line, [cell_text(label)] + [cell_text(v) for v in values]))
            line += 1
        first_lines.append(line - len(rows))
        if not rows:
            raise ValueError(f"frames[{position}]: a time course without rows")
        tables.append((source, 1, [time_column] + columns, [rows]))
    return tables, first_lines


def _located(error, frames, first_lines):
    """`error` with the DataFrame, row label and column name of the cell its message names."""
    match = _CELL.search(error.message)
    # An error in the priors table points into the priors, not into a frame.
    if not match or error.message.startswith("priors"):
        return error
    line = int(match.group("line"))
    column = int(match.group("column"))
    for position in reversed(range(len(frames))):
        if line >= first_lines[position]:
            frame = frames[position]
            offset = line - first_lines[position]
            if offset >= len(frame):
                return error
            label = frame.index[offset]
            name = frame.index.name if column == 1 else frame.columns[column - 2]
            message = (f"{error.message} (frames[{position}], row {label!r}, "
                       f"column {name!r})")
            return DataFileError(error.path, line, message, position, label, name)
    return error
