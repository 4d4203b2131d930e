"""DataFrames as the tables of the interchange library: every cell as the text a table file
would hold, so that the library's own rules and messages apply to them."""

import numbers

import numpy as np


def cell_text(value):
    """The text of one cell. A float becomes its shortest round-trip text (so it is read back
    as exactly the same double), an integer its digits, anything else ``str(value)`` (which the
    library then names in its message when it is not a number)."""
    if isinstance(value, (bool, np.bool_)):
        return str(value)
    if isinstance(value, (float, np.floating)):
        return repr(float(value))
    if isinstance(value, numbers.Integral):
        return str(int(value))
    return str(value)


def matrix_table(frame, source):
    """A square labelled DataFrame (rows = targets, columns = regulators) as a table with a header
    of the column names and rows that start with their row name."""
    header = [""] + [str(name) for name in frame.columns]
    rows = []
    for position, (label, values) in enumerate(frame.iterrows()):
        rows.append((position + 2, [str(label)] + [cell_text(v) for v in values]))
    return (source, 1, header, [rows])
