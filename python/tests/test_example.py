"""The example of the documentation runs and prints the score the command line gives."""

import os
import subprocess
import sys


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
