"""Shared fixtures: the command line built beside the package, the public data sets, and a
small data file written here."""

import math
import os
import subprocess
from pathlib import Path

import pytest


def _environment_path(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest", pytrace=False)
    return Path(value)


@pytest.fixture(scope="session")
def cli():
    """Runs kintrace-cli with the given arguments; returns the completed process (output as
    text) and fails the test when the program fails."""
    program = _environment_path("KINTRACE_CLI")

    def run(*arguments, cwd=None):
        done = subprocess.run([str(program), *map(str, arguments)], capture_output=True,
                              text=True, cwd=cwd)
        assert done.returncode == 0, f"kintrace-cli {arguments} failed: {done.stderr}"
        return done

    return run


@pytest.fixture(scope="session")
def shared_data():
    folder = _environment_path("KINTRACE_SHARED_DATA_DIR")
    if not folder.is_dir():
        pytest.fail(f"the public data sets are not in {folder}", pytrace=False)
    return folder


@pytest.fixture(scope="session")
def source_dir():
    return _environment_path("KINTRACE_SOURCE_DIR")


def small_data_file_text(genes=6, courses=3, points=7):
    """A data file of `genes` genes, one input row and `courses` time courses, its values from a
    smooth formula (any values do: the tests compare two programs on the same file)."""
    lines = ["Generated time courses", str(courses), "genes", str(genes), "experiments",
             str(courses * points), "inputs", "1", "names"]
    lines += [f"g{g + 1}" for g in range(genes)]
    lines.append("prior links")
    lines += [" ".join("0" for _ in range(genes)) for _ in range(genes)]
    for k in range(courses):
        lines += [f"Dataset {k + 1}", "generated", "genes experiments", f"{genes} {points}",
                  "times", " ".join(str(5 * j + k) for j in range(points)), "spare", "1.0",
                  "values"]
        for g in range(genes):
            row = [0.5 * math.sin(0.7 * (g + 1) * (j + 1) + k) + 0.1 * g for j in range(points)]
            lines.append(" ".join(f"{value:.6f}" for value in row))
        lines.append(" ".join("1" if j < points // 2 else "0" for j in range(points)))
    lines.append("END")
    return "\n".join(lines) + "\n"


@pytest.fixture
def small_data_file(tmp_path):
    path = tmp_path / "small.dat"
    path.write_text(small_data_file_text())
    return path


def read_network_table(path):
    """A GRN.tsv-like table as (names, rows of floats), read with nothing but Python."""
    lines = Path(path).read_text().splitlines()
    names = lines[0].split("\t")[1:]
    rows = []
    for line in lines[1:]:
        cells = line.split("\t")
        rows.append([float(cell) for cell in cells[1:]])
    return names, rows
