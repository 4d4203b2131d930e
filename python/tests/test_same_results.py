"""infer gives the numbers and the files of kintrace-cli infer."""

import os
import tempfile

import numpy as np
import pytest

import kintrace
from conftest import read_network_table

RESULT_FILES = kintrace.RESULT_FILES

DATA_FILES = [
    pytest.param("small", id="generated"),
    pytest.param("examples/two_time_courses.dat", id="example"),
    pytest.param("DREAM4_size100_1.p1.dat", id="dream4-100"),
    pytest.param("IRMA.dat", id="irma"),
]


@pytest.fixture
def data_file(request, small_data_file, shared_data, source_dir):
    name = request.param
    if name == "small":
        return small_data_file
    if name.startswith("examples/"):
        return source_dir / name
    return shared_data / name


def files_of(folder):
    return {name: (folder / name).read_bytes() for name in RESULT_FILES}


@pytest.mark.parametrize("data_file", DATA_FILES, indirect=True)
def test_network_and_files_are_those_of_the_command_line(data_file, tmp_path, cli):
    by_cli = tmp_path / "cli"
    by_cli.mkdir()
    cli("infer", "--quiet", "--output-dir", by_cli, data_file)
    expected = files_of(by_cli)

    run = kintrace.infer(data_file)
    names, rows = read_network_table(by_cli / "GRN.tsv")
    assert list(run.network.columns) == names
    assert list(run.network.index) == names
    np.testing.assert_array_equal(run.network.to_numpy(), np.array(rows))
    _, deviation = read_network_table(by_cli / "GRN.deviation.tsv")
    np.testing.assert_array_equal(run.deviation.to_numpy(), np.array(deviation))

    assert run.files == expected
    written = tmp_path / "written"
    written.mkdir()
    run.write(written)
    assert files_of(written) == expected

    into_folder = tmp_path / "output_dir"
    into_folder.mkdir()
    kintrace.infer(data_file, output_dir=into_folder, threads=1)
    assert files_of(into_folder) == expected


@pytest.mark.parametrize("data_file", DATA_FILES[:3], indirect=True)
def test_time_courses_read_from_the_file_give_the_same_run(data_file):
    from_path = kintrace.infer(data_file)
    from_courses = kintrace.infer(kintrace.read_data_file(data_file), threads=2)
    assert from_courses.files == from_path.files


def test_parameters_reach_the_run_as_on_the_command_line(shared_data, tmp_path, cli):
    data = shared_data / "DREAM4_size10_1.p1.dat"
    cli("infer", "--quiet", "--output-dir", tmp_path, "--lambda", "0.25", "--link-threshold",
        "0.001", "--coexpression-threshold", "0.5", data)
    run = kintrace.infer(data, lambda_=0.25, link_threshold=0.001, coexpression_threshold=0.5)
    assert run.files == files_of(tmp_path)
    assert run.parameters == {"lambda": 0.25, "link_threshold": 0.001,
                              "coexpression_threshold": 0.5}
    assert run.files != kintrace.infer(data).files


def test_run_figures_match_the_command_line_summary(shared_data, cli, tmp_path):
    data = shared_data / "DREAM4_size100_1.p1.dat"
    summary = cli("infer", "--quiet", "--output-dir", tmp_path, data).stdout
    run = kintrace.infer(data)
    assert f"Joint iterations: {run.iterations}\n" in summary
    assert f"Links: {run.link_count}\n" in summary
    assert (f"Programmes re-solved: {run.resolved_programmes} (rows kept for want of a "
            f"feasible point: {run.kept_rows})") in summary
    assert len(run.objective) == run.iterations
    # The objective settles: it never rises from one iteration to the next.
    assert (np.diff(run.objective.to_numpy()) <= 0).all()
    assert len(run.dataset_networks) == 6
    assert run.gene_names == [f"G{g}" for g in range(1, 101)]
    assert run.input_names == ["Input1"]


def test_coexpression_is_the_matrix_of_cc_dat(shared_data):
    run = kintrace.infer(shared_data / "DREAM4_size10_1.p1.dat")
    # CC.dat: a header line, then one row per target of fixed (10, 6) fields, then a separator.
    n = len(run.variable_names)
    lines = run.files["CC.dat"].decode().split("\r\n")[1:1 + n]
    fields = [[float(line[c:c + 10]) for c in range(0, 10 * n, 10)] for line in lines]
    np.testing.assert_allclose(run.coexpression.to_numpy(), np.array(fields), rtol=0,
                               atol=5e-7)


def test_a_run_without_output_folder_leaves_nothing_on_disk(small_data_file, tmp_path,
                                                           monkeypatch):
    temporary = tmp_path / "tmp"
    temporary.mkdir()
    monkeypatch.setattr(tempfile, "tempdir", str(temporary))
    monkeypatch.chdir(tmp_path)
    before = sorted(os.listdir(tmp_path))
    kintrace.infer(kintrace.read_data_file(small_data_file))
    kintrace.infer(small_data_file)
    assert sorted(os.listdir(tmp_path)) == before
    assert os.listdir(temporary) == []
