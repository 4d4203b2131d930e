"""The exceptions of the kintrace package, and the one place where the engine's failures become
them."""

import warnings

import re

__all__ = ["KintraceError", "DataFileError", "NotFiniteError", "OutputError"]


class KintraceError(Exception):
    """Base class of the errors the package raises for what the engine reports."""


class DataFileError(KintraceError, ValueError):
    """A data file or table that cannot be read, or whose content breaks the format.

    Attributes
    ----------
    path : str or None
        The file or table the message is about ("frames" for tables given as DataFrames).
    line : int or None
        The line of the file (for frames: of the table the frames make, see
        ``TimeCourses.from_frames``), when the message names one.
    message : str
        The whole message: the file, the line, what was expected and what was found.
    frame, row, column : optional
        For a cell of ``TimeCourses.from_frames``: the position of its DataFrame in the list, its
        row label and its column name; None otherwise.
    """

    def __init__(self, path, line, message, frame=None, row=None, column=None):
        super().__init__(message)
        self.path = path
        self.line = line
        self.message = message
        self.frame = frame
        self.row = row
        self.column = column

    def __str__(self):
        return self.message


class NotFiniteError(KintraceError, ArithmeticError):
    """A number the run would write is NaN or infinite; no result file was replaced."""


class OutputError(KintraceError, OSError):
    """An output folder or file that cannot be created or written."""


class KintraceWarning(UserWarning):
    """Something about the data or the run a user should know that is not an error (values
    raised to the floor, priors that cannot act, ...). Each one is shown, even when the same
    text was shown before."""


warnings.simplefilter("always", KintraceWarning)


class UnexpectedError(KintraceError, RuntimeError):
    """The system refused something the run needs (a thread, for instance)."""


_LOCATION = re.compile(r"^(?P<path>.*?), line (?P<line>\d+)")


def data_file_error(message, path=None):
    """A DataFileError for `message`, its path and line taken from the message's start
    ("<path>, line <n>...") unless `path` is given."""
    match = _LOCATION.match(message)
    line = int(match.group("line")) if match else None
    if path is None:
        if match:
            path = match.group("path")
        elif ": " in message:
            path = message.split(": ", 1)[0]
    return DataFileError(path, line, message)


def exception_for(kind, message):
    """The exception for a failure of the engine of `kind` (a name the extension gives) with
    `message`."""
    if kind == "bad_data_file":
        return data_file_error(message)
    if kind == "cannot_write":
        return OutputError(message)
    if kind == "out_of_memory":
        return MemoryError(message)
    if kind == "not_finite":
        return NotFiniteError(message)
    if kind == "cancelled":
        return KeyboardInterrupt()
    return UnexpectedError(message)
