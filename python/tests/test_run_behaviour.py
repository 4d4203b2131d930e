"""How a run behaves for a Python user: bad arguments, folders, progress, Ctrl-C."""

import json
import os
import signal
import threading
from pathlib import Path

import pytest

import kintrace

RESULT_FILES = ["Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot", "GRN.tsv", "GRN.deviation.tsv",
                "GRN.timecourses.tsv", "run.json"]

BAD_PARAMETERS = [
    pytest.param({"lambda_": float("nan")}, id="lambda-nan"),
    pytest.param({"lambda_": float("inf")}, id="lambda-inf"),
    pytest.param({"link_threshold": float("-inf")}, id="link-threshold-inf"),
    pytest.param({"coexpression_threshold": "0.3"}, id="threshold-text"),
    pytest.param({"coexpression_threshold": True}, id="threshold-bool"),
    pytest.param({"threads": 0}, id="threads-0"),
    pytest.param({"threads": -2}, id="threads-negative"),
    pytest.param({"threads": 1.5}, id="threads-fraction"),
    pytest.param({"progress": "bar"}, id="progress-unknown"),
    pytest.param({"solver": "rowspace"}, id="solver-unknown"),
]


@pytest.mark.parametrize("keywords", BAD_PARAMETERS)
def test_a_bad_parameter_raises_value_error_and_writes_nothing(keywords, small_data_file,
                                                              tmp_path):
    folder = tmp_path / "out"
    folder.mkdir()
    with pytest.raises(ValueError):
        kintrace.infer(small_data_file, output_dir=folder, **keywords)
    assert os.listdir(folder) == []


@pytest.mark.parametrize("solver, ran", [("auto", "tableau"), ("tableau", "tableau"),
                                         ("row-space", "row-space")])
def test_the_solver_that_ran_is_named(solver, ran, small_data_file, tmp_path):
    run = kintrace.infer(small_data_file, output_dir=tmp_path, solver=solver)
    assert run.solver == ran
    record = json.loads((tmp_path / "run.json").read_text())
    assert record["programmes"]["solver"] == ran


def test_folders_that_cannot_take_the_results_raise_os_error(small_data_file, tmp_path):
    a_file = tmp_path / "file"
    a_file.write_text("")
    run = kintrace.infer(small_data_file)
    for folder in (tmp_path / "missing", a_file, a_file / "below"):
        with pytest.raises(OSError):
            kintrace.infer(small_data_file, output_dir=folder)
        with pytest.raises(OSError):
            run.write(folder)


def test_a_folder_another_run_holds_raises_os_error(small_data_file, tmp_path):
    import fcntl

    folder = tmp_path / "out"
    folder.mkdir()
    with open(folder / ".kintrace.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with pytest.raises(OSError, match="another run"):
            kintrace.infer(small_data_file, output_dir=folder)
        with pytest.raises(OSError, match="another run"):
            kintrace.infer(small_data_file).write(folder)
    assert sorted(os.listdir(folder)) == [".kintrace.lock"]


def test_progress_reports_every_stage_in_order(shared_data):
    data = shared_data / "DREAM4_size10_1.p1.dat"
    reports = []
    run = kintrace.infer(data, progress=lambda *report: reports.append(report))
    stages = [report[0] for report in reports]
    datasets = [report for report in reports if report[0] == "datasets"]
    assert datasets == [("datasets", 0, k, 5) for k in range(1, 6)]
    assert stages.index("coexpression") > stages.index("datasets")
    iterations = [report for report in reports if report[0] == "iteration"]
    assert iterations == [("iteration", i, i, 100) for i in range(1, run.iterations + 1)]
    assert stages[-1] == "results"
    # The programmes of iteration i come after iteration i - 1 ended; 11 rows per dataset.
    for stage, iteration, done, total in reports:
        if stage == "programmes":
            assert 1 <= iteration <= run.iterations
            assert 1 <= done <= total == 5 * 11


@pytest.mark.parametrize("progress", [True, "text"])
def test_progress_displays_end_their_line(progress, small_data_file, capsys):
    kintrace.infer(small_data_file, progress=progress)
    shown = capsys.readouterr().err
    assert "iteration" in shown or "kintrace" in shown
    assert shown.endswith("\n")


def earlier_run(folder, data):
    kintrace.infer(data, output_dir=folder)
    return {name: (folder / name).read_bytes() for name in RESULT_FILES}


def test_an_exception_of_the_progress_callable_stops_the_run(shared_data, tmp_path):
    before = earlier_run(tmp_path, shared_data / "DREAM4_size10_1.p1.dat")

    def fail_in_the_joint_stage(stage, iteration, done, total):
        if stage == "programmes":
            raise LookupError("stop here")

    # On one thread the run has seconds of programmes left when the first count arrives.
    with pytest.raises(LookupError, match="stop here"):
        kintrace.infer(shared_data / "DREAM4_size100_1.all.p1.dat", output_dir=tmp_path,
                       threads=1, progress=fail_in_the_joint_stage)
    assert {name: (tmp_path / name).read_bytes() for name in RESULT_FILES} == before


def test_ctrl_c_cancels_the_run_and_replaces_no_file(shared_data, tmp_path):
    before = earlier_run(tmp_path, shared_data / "DREAM4_size10_1.p1.dat")
    first_programmes = threading.Event()
    # The timer thread sends SIGINT once the joint stage works: on one thread the run has seconds
    # of programmes left then.
    timer = threading.Thread(
        target=lambda: first_programmes.wait(60) and os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    seen = []

    def note(stage, iteration, done, total):
        seen.append(stage)
        if stage == "programmes":
            first_programmes.set()

    try:
        with pytest.raises(KeyboardInterrupt):
            kintrace.infer(shared_data / "DREAM4_size100_1.all.p1.dat", output_dir=tmp_path,
                           threads=1, progress=note)
    finally:
        first_programmes.set()
        timer.join()
    assert "results" not in seen
    assert {name: (tmp_path / name).read_bytes() for name in RESULT_FILES} == before
    left = sorted(name for name in os.listdir(tmp_path) if name not in RESULT_FILES)
    assert left == [".kintrace.lock", "Kentrace.failed.log"]
    assert "cancel" in Path(tmp_path / "Kentrace.failed.log").read_text(errors="replace").lower()
    # The package stays usable after the interrupt.
    assert kintrace.infer(shared_data / "DREAM4_size10_1.p1.dat").files["GRN.tsv"] == \
        before["GRN.tsv"]
