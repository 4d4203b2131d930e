"""TimeCourses: reading data files, importing DataFrames as kintrace-cli import does."""

import math
import re

import numpy as np
import pandas as pd
import pytest

import kintrace

TIMES = [50 * j for j in range(21)]  # the DREAM4 courses: 21 points, every 50 minutes


def dream4_table(shared_data, n):
    return shared_data / "sources" / "dream4_timeseries_and_gold" / f"insilico_size10_{n}_timeseries.tsv"


def dream4_frames(path):
    """The DREAM4 table as five DataFrames of 21 rows, indexed by their sampling times."""
    table = pd.read_csv(path, sep="\t", float_precision="round_trip")
    frames = []
    for k in range(len(table) // len(TIMES)):
        frame = table.iloc[k * len(TIMES):(k + 1) * len(TIMES)].copy()
        frame.index = pd.Index(TIMES, name="Time")
        frames.append(frame)
    return frames


# Some DREAM4 levels are 0, which has no logarithm: the linear scale needs a floor for them.
FLOOR = (["--floor", "5e-8"], {"floor": 5e-8})

IMPORT_VARIANTS = [
    pytest.param(*FLOOR, id="floor"),
    pytest.param(["--floor", "0.2"], {"floor": 0.2}, id="high-floor"),
    pytest.param(["--scale", "log2"], {"scale": "log2"}, id="log2"),
    pytest.param(["--scale", "log2", "--inputs", "G10"], {"scale": "log2", "inputs": ["G10"]},
                 id="input-column"),
    pytest.param(["--scale", "log2", "--inputs", "G10", "--constant-input"],
                 {"scale": "log2", "inputs": ["G10"], "constant_input": True},
                 id="input-and-constant"),
    pytest.param(["--scale", "log2", "--no-constant-input"],
                 {"scale": "log2", "constant_input": False}, id="no-constant"),
]


@pytest.mark.parametrize("n", [1, 2, 3, 4, 5])
@pytest.mark.parametrize("options, keywords", IMPORT_VARIANTS)
def test_from_frames_writes_the_bytes_of_import(n, options, keywords, shared_data, tmp_path,
                                                cli):
    table = dream4_table(shared_data, n)
    by_cli = tmp_path / "cli.dat"
    cli("import", table, "--times", "0:50:1000", "-o", by_cli, *options)
    data = kintrace.TimeCourses.from_frames(dream4_frames(table), source=str(table), **keywords)
    written = tmp_path / "python.dat"
    data.write_data_file(written)
    assert written.read_bytes() == by_cli.read_bytes()


def test_priors_are_written_as_import_writes_them(shared_data, tmp_path, cli):
    table = dream4_table(shared_data, 1)
    priors = pd.DataFrame([[0, 1, 0], [0, 0, -1], [0.5, 0, 0]],
                          index=["G3", "G1", "G2"], columns=["G1", "G2", "G3"])
    prior_file = tmp_path / "priors.tsv"
    priors.to_csv(prior_file, sep="\t")
    by_cli = tmp_path / "cli.dat"
    cli("import", table, "--times", "0:50:1000", "--prior", prior_file, "-o", by_cli, *FLOOR[0])
    data = kintrace.TimeCourses.from_frames(dream4_frames(table), priors=priors,
                                            source=str(table), **FLOOR[1])
    written = tmp_path / "python.dat"
    data.write_data_file(written)
    assert written.read_bytes() == by_cli.read_bytes()
    # Row = target, column = regulator: G3's row holds the link from G1.
    assert data.priors.loc["G3", "G1"] == 0.0 and data.priors.loc["G3", "G2"] == 1.0
    assert data.priors.loc["G2", "G1"] == 0.5
    # Read back from the file: the same links where they were given, 0 elsewhere.
    again = kintrace.read_data_file(by_cli).priors
    for target in priors.index:
        for source in priors.columns:
            assert again.loc[target, source] == priors.loc[target, source]
    assert again.to_numpy().sum() == priors.to_numpy().sum()


def test_imported_values_are_the_log2_of_the_table(shared_data, tmp_path):
    table = dream4_table(shared_data, 1)
    frames = dream4_frames(table)
    # Columns in another order in one frame: the genes are matched by name.
    frames[3] = frames[3][list(reversed(frames[3].columns))]
    data = kintrace.TimeCourses.from_frames(frames)
    genes = [f"G{g}" for g in range(1, 11)]
    assert data.gene_names == genes
    assert data.input_names == ["constant"]
    assert len(data.courses) == 5
    for frame, course in zip(frames, data.courses):
        assert list(course.index) == TIMES
        expected = [[math.log2(frame.at[t, g]) for g in genes] for t in TIMES]
        np.testing.assert_array_equal(course[genes].to_numpy(), np.array(expected))
        assert (course["constant"] == 0.0).all()


def test_read_data_file_gives_the_file_as_written(tmp_path, source_dir):
    data = kintrace.read_data_file(source_dir / "examples" / "two_time_courses.dat")
    assert data.gene_names == ["geneA", "geneB", "geneC"]
    assert data.input_names == ["Input1"]
    assert data.priors is None
    first = data.courses[0]
    assert list(first.index) == [0.0, 1.0, 2.0, 3.0]
    assert list(first.columns) == ["geneA", "geneB", "geneC", "Input1"]
    assert list(first["geneB"]) == [-0.20, -0.05, 0.30, 0.25]
    assert list(first["Input1"]) == [1.0, 1.0, 0.0, 0.0]
    # Written and read back: the same values.
    copy = tmp_path / "copy.dat"
    data.write_data_file(copy)
    again = kintrace.read_data_file(copy)
    for before, after in zip(data.courses, again.courses):
        pd.testing.assert_frame_equal(before, after)


BAD_CELLS = [
    pytest.param("abc", id="text"),
    pytest.param(float("nan"), id="missing"),
    pytest.param(float("inf"), id="infinite"),
    pytest.param(-0.5, id="negative-under-log2"),
]


@pytest.mark.parametrize("value", BAD_CELLS)
def test_a_bad_cell_is_named_by_row_and_column(value, shared_data):
    frames = dream4_frames(dream4_table(shared_data, 1))
    frames[2] = frames[2].astype(object)
    frames[2].at[300, "G7"] = value
    with pytest.raises(kintrace.DataFileError) as raised:
        kintrace.TimeCourses.from_frames(frames)
    error = raised.value
    assert (error.frame, error.row, error.column) == (2, 300, "G7")
    # Frame 2 starts on line 2 + 2 * 21 of the table; time 300 is its seventh row; the index is
    # column 1, so G7 is column 8.
    assert error.line == 2 + 42 + 6
    assert error.path == "frames"
    assert "line 50, column 8 (G7)" in str(error)
    assert "row 300" in str(error) and "'G7'" in str(error)


TABLE_ERRORS = [
    pytest.param(lambda frames: [frames[0], frames[1].drop(columns="G4")], "G4",
                 id="gene-missing"),
    pytest.param(lambda frames: [frames[0].iloc[::-1]], "does not increase", id="times-decrease"),
    pytest.param(lambda frames: [frames[0].iloc[:1]], "at least 2 time points", id="one-point"),
    # More courses than a data file holds: refused before any is read, not when written.
    pytest.param(lambda frames: frames[:1] * 257, "257 time courses so far, more than the 256",
                 id="257-courses"),
]


@pytest.mark.parametrize("change, expected", TABLE_ERRORS)
def test_tables_that_break_the_rules_of_import(change, expected, shared_data):
    frames = change(dream4_frames(dream4_table(shared_data, 1)))
    with pytest.raises(kintrace.DataFileError, match=expected):
        kintrace.TimeCourses.from_frames(frames)


@pytest.mark.parametrize("keywords, expected", [
    ({"scale": "log10"}, "scale"),
    ({"floor": -1.0}, "floor: expected a number from 2^-1022"),
    ({"floor": float("inf")}, "floor: expected a number from 2^-1022"),
    ({"floor": 0.0}, "found 0"),
    ({"floor": 1e308}, "to 2^30 (1073741824), found 1e+308"),
])
def test_bad_import_arguments_raise_value_error(keywords, expected, shared_data):
    frames = dream4_frames(dream4_table(shared_data, 1))
    with pytest.raises(ValueError, match=re.escape(expected)):
        kintrace.TimeCourses.from_frames(frames, **keywords)


DATA_FILE_ERRORS = [
    pytest.param("label\n2\nlabel\nthree\n", 4, id="count-not-a-number"),
    pytest.param("label\n1\nlabel\n2\nlabel\n4\nlabel\n0\nnames\nA\nB\nprior\n0\n", None,
                 id="ends-early"),
]


@pytest.mark.parametrize("text, line", DATA_FILE_ERRORS)
def test_a_bad_data_file_raises_data_file_error(text, line, tmp_path):
    path = tmp_path / "bad.dat"
    path.write_text(text)
    for call in (kintrace.read_data_file, kintrace.infer):
        with pytest.raises(kintrace.DataFileError) as raised:
            call(path)
        assert raised.value.path == str(path)
        if line is not None:
            assert raised.value.line == line
        assert str(path) in str(raised.value)


def test_a_missing_data_file_raises_data_file_error(tmp_path):
    with pytest.raises(kintrace.DataFileError) as raised:
        kintrace.infer(tmp_path / "none.dat")
    assert raised.value.path == str(tmp_path / "none.dat")
