"""Time courses: the content of a multiple-dataset data file as pandas DataFrames."""

import os
import re
import warnings

import numpy as np
import pandas as pd

from . import _kintrace
from ._errors import DataFileError
from ._tables import cell_text, matrix_table

__all__ = ["TimeCourses", "read_data_file"]

_CELL = re.compile(r"line (?P<line>\d+), column (?P<column>\d+)")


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
            priors = pd.DataFrame(priors).reindex(index=names, columns=names)
            if priors.isna().to_numpy().any():
                raise ValueError("priors: expected a value for every pair of variables")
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
    def _from_extension(cls, data):
        for warning in data["warnings"]:
            warnings.warn(warning, stacklevel=3)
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
                    constant_input=None, source="frames"):
        """Time courses from DataFrames, with the rules and messages of ``kintrace-cli import``.

        Parameters
        ----------
        frames : pandas.DataFrame or list of pandas.DataFrame
            One DataFrame per time course: index = sampling times (strictly increasing, at least
            2), columns = genes and input rows. Every DataFrame has the same genes, in any
            column order; the first one's order is kept.
        inputs : list of str, optional
            Columns that are input rows, written after the genes in this order and as they stand
            (not converted by `scale`).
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
        if isinstance(frames, pd.DataFrame):
            frames = [frames]
        frames = list(frames)
        if not frames:
            raise ValueError("frames: expected at least one DataFrame")
        if scale not in ("linear", "log2"):
            raise ValueError(f"scale: expected 'linear' or 'log2', got {scale!r}")
        if floor is None:
            floor = 0.0
        else:
            problem = _kintrace.linear_floor_problem(float(floor))
            if problem:
                raise ValueError("floor: " + problem)
        constant = {None: "auto", True: "always", False: "never"}[constant_input]
        time_column = frames[0].index.name if isinstance(frames[0].index.name, str) else "Time"
        tables, layout = _frame_tables(frames, time_column, str(source))
        prior_table = matrix_table(priors, "priors") if priors is not None else None
        try:
            data = _kintrace.import_tables(tables, time_column, list(inputs or []), scale,
                                           float(floor), constant, prior_table)
        except DataFileError as error:
            raise _located(error, frames, layout) from None
        return cls._from_extension(data)

    def write_data_file(self, path):
        """Writes the time courses as a multiple-dataset data file at `path`, byte for byte what
        ``kintrace-cli import`` writes for the same courses: under a temporary name first, read
        back and renamed into place only when it reads back exactly, so a failure leaves no
        half-written file and any earlier file untouched.

        Raises
        ------
        OSError
            The file cannot be written.
        """
        n = len(self.variable_names)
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
    if not match:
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
