"""The documentation: its example runs and prints the scores of the command line, and its
reference holds the text help() shows."""

import inspect
import os
import pydoc
import subprocess
import sys

import kintrace


def test_the_example_prints_the_scores_of_the_command_line(source_dir, shared_data, cli,
                                                           tmp_path):
    sources = shared_data / "sources" / "dream4_timeseries_and_gold"
    data = tmp_path / "dream4.dat"
    cli("import", sources / "insilico_size10_1_timeseries.tsv", "--times", "0:50:1000",
        "--floor", "5e-8", "-o", data)
    cli("infer", "--quiet", "--output-dir", tmp_path, data)
    figures = dict(line.split("\t") for line in cli(
        "evaluate", tmp_path / "GRN.dat", shared_data / "DREAM4_size10_1.gold.tsv").stdout
        .splitlines())

    done = subprocess.run([sys.executable, "examples/from_python.py"], cwd=source_dir,
                          capture_output=True, text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    last = done.stdout.splitlines()[-1]
    assert last == f"AUROC {figures['AUROC']}  AUPR {figures['AUPR']}"
    # The links come with the names of the time courses, the constant input row included.
    assert "constant" in done.stdout


DOCUMENTED = [
    kintrace.read_data_file, kintrace.TimeCourses, kintrace.TimeCourses.from_frames,
    kintrace.TimeCourses.from_table, kintrace.TimeCourses.from_anndata,
    kintrace.TimeCourses.write_data_file, kintrace.infer, kintrace.estimate, kintrace.Run,
    kintrace.Run.edges,
    kintrace.Run.to_networkx, kintrace.Run.write, kintrace.evaluate, kintrace.Evaluation,
    kintrace.KintraceError, kintrace.DataFileError, kintrace.NotFiniteError,
    kintrace.OutputError, kintrace.KintraceWarning,
]


def test_the_reference_holds_what_help_shows(source_dir):
    reference = (source_dir / "docs" / "python.md").read_text()
    for item in DOCUMENTED:
        text = inspect.getdoc(item)
        assert text and text in reference, f"docs/python.md lacks the docstring of {item}"
        shown = pydoc.render_doc(item, renderer=pydoc.plaintext)
        for line in text.splitlines():
            assert line.strip() in shown
