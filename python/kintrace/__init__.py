"""Kintrace from Python: infer a gene regulatory network from several time courses.

    >>> import kintrace
    >>> data = kintrace.read_data_file("examples/two_time_courses.dat")
    >>> run = kintrace.infer(data)
    >>> run.edges().head()

The numbers are exactly those of ``kintrace-cli``; see docs/python.md for the whole API.
"""

from ._errors import (DataFileError, KintraceError, KintraceWarning, NotFiniteError,
                      OutputError)
from ._kintrace import __doc__ as _extension_doc  # noqa: F401  (loads the extension)
from ._kintrace import version as __version__
from .evaluation import Evaluation, evaluate
from .run import RESULT_FILES, Run, estimate, infer
from .time_courses import TimeCourses, read_data_file

__all__ = [
    "read_data_file", "TimeCourses", "infer", "estimate", "Run", "evaluate", "Evaluation",
    "RESULT_FILES", "KintraceError", "DataFileError", "NotFiniteError", "OutputError",
    "KintraceWarning", "__version__",
]
