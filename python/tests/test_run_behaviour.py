"""How a run behaves for a Python user: bad arguments, folders, progress, Ctrl-C."""

import json
import os
import re
import signal
import sys
import threading
import types
from pathlib import Path

import pytest

import kintrace

# Every file of a successful run without stability, its record last.
RESULT_FILES = list(kintrace.RESULT_FILES) + ["run.json"]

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


@pytest.mark.parametrize("name", ["GRN.dat", "run.json", "Kentrace.log"])
def test_a_data_file_the_run_would_write_over_raises_data_file_error(name, small_data_file,
                                                                     tmp_path, monkeypatch):
    """infer(GRN.dat, output_dir=".") in the data file's folder would replace the data with the
    network: refused, with the data file kept and nothing else made in the folder."""
    folder = tmp_path / "out"
    folder.mkdir()
    data = folder / name
    data.write_bytes(small_data_file.read_bytes())
    monkeypatch.chdir(folder)
    with pytest.raises(kintrace.DataFileError) as raised:
        kintrace.infer(name, output_dir=".")
    assert f"cannot run on the data file {name}: it is ./{name}" in str(raised.value)
    assert os.listdir(folder) == [name]
    assert data.read_bytes() == small_data_file.read_bytes()


def test_a_data_file_path_that_is_not_utf8_gives_a_record_json_reads(small_data_file, tmp_path):
    """run.json of a data file named in Latin-1 bytes is valid JSON; path_bytes_hex gives the
    exact bytes of the path back."""
    data = os.path.join(os.fsencode(tmp_path), b"r\xe9sum\xe9.dat")
    with open(data, "wb") as file:
        file.write(small_data_file.read_bytes())
    folder = tmp_path / "out"
    folder.mkdir()
    kintrace.infer(data, output_dir=folder)
    record = json.loads((folder / "run.json").read_bytes().decode("utf-8"))
    assert bytes.fromhex(record["data_file"]["path_bytes_hex"]) == data
    assert record["data_file"]["path"] == os.fsdecode(os.fsencode(tmp_path)) + "/r\ufffdsum\ufffd.dat"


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
    # Each total counts the iterations done and those expected still, at most the limit of 100;
    # the last one equals the count, so a finished run ends at 100 %.
    assert [report[2] for report in iterations] == list(range(1, run.iterations + 1))
    assert all(done <= total <= 100 for _, _, done, total in iterations)
    assert iterations[-1][3] == run.iterations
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


# The time left in a progress sentence, which two runs need not agree on.
TIME_LEFT = re.compile(r", (about|at most|under) [^,]* left( in this pass)?$")


def test_the_text_line_says_what_the_command_line_says(small_data_file, tmp_path, cli, capsys):
    """The text line writes the engine's sentences: each of its lines (off a terminal, one per
    report) is one the command line writes of the same run."""
    run = kintrace.infer(small_data_file, progress="text", stability=True)
    shown = [TIME_LEFT.sub("", line) for line in capsys.readouterr().err.splitlines()]
    folder = tmp_path / "cli"
    folder.mkdir()
    said = {TIME_LEFT.sub("", line)
            for line in cli("infer", "--stability", small_data_file, cwd=folder).stderr.splitlines()}
    # The datasets, the co-expression scores, each iteration, the K + 1 leave-one-out reports
    # and the results.
    courses = 3
    assert len(shown) >= courses + 1 + run.iterations + courses + 1 + 1, shown
    assert [line for line in shown if line not in said] == [], sorted(said)


class FakeTqdm:
    """Records what a tqdm bar is asked to show."""
    bars = []

    def __init__(self, total, desc, unit):
        self.total, self.desc, self.n, self.postfixes = total, desc, 0, []
        FakeTqdm.bars.append(self)

    def update(self, step):
        self.n += step

    def refresh(self):
        pass

    def set_postfix_str(self, text):
        self.postfixes.append(text)

    def close(self):
        pass


def test_the_bar_counts_the_stages_and_shows_the_extensions_sentences(small_data_file,
                                                                     monkeypatch):
    fake = types.ModuleType("tqdm.auto")
    fake.tqdm = FakeTqdm
    monkeypatch.setitem(sys.modules, "tqdm", types.ModuleType("tqdm"))
    monkeypatch.setitem(sys.modules, "tqdm.auto", fake)
    handed = []
    adapter_call = kintrace._progress._Adapter.__call__

    def recording(self, kind, done, total, objective, text):
        handed.append(text)
        return adapter_call(self, kind, done, total, objective, text)

    monkeypatch.setattr(kintrace._progress._Adapter, "__call__", recording)
    FakeTqdm.bars = []
    run = kintrace.infer(small_data_file, progress=True)
    counts = [(bar.desc, bar.n, bar.total) for bar in FakeTqdm.bars]
    assert counts == [("kintrace datasets", 3, 3),
                      ("kintrace iterations", run.iterations, run.iterations)]
    postfixes = [text for bar in FakeTqdm.bars for text in bar.postfixes]
    assert postfixes and all(text and text in handed for text in postfixes)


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


def test_write_puts_the_runs_record_with_its_files(small_data_file, shared_data, tmp_path, cli):
    import hashlib
    import json

    folder = tmp_path / "shared"
    folder.mkdir()
    # Another run's set, with its own record, is in the folder first.
    kintrace.infer(shared_data / "DREAM4_size10_1.p1.dat", output_dir=folder)
    kintrace.infer(small_data_file).write(folder)
    record = json.loads((folder / "run.json").read_text())
    listed = {entry["name"]: entry for entry in record["result_files"]}
    assert sorted(listed) == sorted(RESULT_FILES[:-1])
    for name, entry in listed.items():
        data = (folder / name).read_bytes()
        assert (entry["size"], entry["sha256"]) == (len(data), hashlib.sha256(data).hexdigest())
    assert record["data_file"]["path"] == str(small_data_file)
    # The command line reads the written folder as a checked run's.
    exported = cli("export", folder, "--data", small_data_file)
    assert "warning" not in exported.stderr


def test_a_run_on_time_courses_in_memory_names_no_private_path(shared_data, tmp_path):
    import hashlib
    import tempfile

    courses = kintrace.read_data_file(shared_data / "DREAM4_size10_1.p1.dat")
    folder = tmp_path / "run"
    folder.mkdir()
    kintrace.infer(courses, output_dir=folder)
    record_text = (folder / "run.json").read_text()
    record = json.loads(record_text)
    # The copy infer wrote is gone: the record gives its bytes, not its path.
    assert record["data_file"]["path"] is None
    assert "path_bytes_hex" not in record["data_file"]
    courses.write_data_file(tmp_path / "same.dat")
    written = (tmp_path / "same.dat").read_bytes()
    assert (record["data_file"]["size"], record["data_file"]["sha256"]) == \
        (len(written), hashlib.sha256(written).hexdigest())
    # Nor anywhere else: infer's private folders are kintrace-* in the temporary folder.
    assert os.path.join(tempfile.gettempdir(), "kintrace-") not in record_text
    # A run on a file still names it.
    kintrace.infer(tmp_path / "same.dat", output_dir=folder)
    again = json.loads((folder / "run.json").read_text())["data_file"]
    assert again["path"] == str(tmp_path / "same.dat")
    assert again["sha256"] == record["data_file"]["sha256"]


def test_results_are_read_only_as_the_record_vouches(small_data_file, tmp_path):
    folder = tmp_path / "run"
    folder.mkdir()
    kintrace.infer(small_data_file, output_dir=folder)
    read = kintrace._kintrace.read_run_files
    assert read(str(folder), ["GRN.tsv"])["GRN.tsv"] == (folder / "GRN.tsv").read_bytes()
    table = (folder / "GRN.deviation.tsv").read_bytes()
    (folder / "GRN.deviation.tsv").write_bytes(table.replace(b"\t0", b"\t1", 1))
    with pytest.raises(kintrace.DataFileError, match="SHA-256 differs from the run record"):
        read(str(folder), ["GRN.deviation.tsv"])
    os.remove(folder / "GRN.deviation.tsv")
    os.mkfifo(folder / "GRN.deviation.tsv")
    with pytest.raises(kintrace.DataFileError, match="is a FIFO"):
        read(str(folder), ["GRN.deviation.tsv"])
    (folder / "GRN.stability.tsv").write_bytes(table)
    with pytest.raises(kintrace.DataFileError, match="does not list it"):
        read(str(folder), ["GRN.stability.tsv"])


def test_read_data_file_refuses_a_fifo_without_waiting(tmp_path):
    fifo = tmp_path / "data.dat"
    os.mkfifo(fifo)
    with pytest.raises(kintrace.DataFileError, match="FIFO"):
        kintrace.read_data_file(fifo)


def test_the_command_lines_summary_pythons_list_and_the_table_agree(small_data_file, tmp_path,
                                                                     cli):
    import json

    table = [line.split("\t") for line in cli("result-files").stdout.splitlines()]
    always = [name for name, when in table if when == "always"]
    on_request = [name for name, when in table if when == "on request"]
    record = [name for name, when in table if when == "record"]
    assert len(always) + len(on_request) + len(record) == len(table)
    assert record == ["run.json"] and on_request == ["GRN.stability.tsv"]
    assert tuple(always) == kintrace.RESULT_FILES
    for stability in (False, True):
        written = always + (on_request if stability else [])
        folder = tmp_path / f"cli-{stability}"
        folder.mkdir()
        arguments = ["infer", str(small_data_file), "--output-dir", str(folder), "--quiet"]
        shown = cli(*(arguments + (["--stability"] if stability else []))).stdout
        summary = [line for line in shown.splitlines() if line.startswith("Files in ")]
        assert len(summary) == 1, shown
        assert summary[0].split(": ", 1)[1].split(", ") == written + record
        # What the run itself recorded, and what Python reads back of it.
        listed = [entry["name"]
                  for entry in json.loads((folder / "run.json").read_text())["result_files"]]
        assert listed == written
        run = kintrace.infer(small_data_file, output_dir=tmp_path / f"cli-{stability}",
                             stability=stability)
        assert sorted(run.files) == sorted(written)


def test_a_named_pipe_as_data_file_is_refused_unopened(tmp_path):
    # The engine would wait in open() for a writer that never comes, beyond the reach of Ctrl-C.
    fifo = tmp_path / "pipe.dat"
    os.mkfifo(fifo)
    with pytest.raises(kintrace.DataFileError, match="pipe.dat"):
        kintrace.infer(fifo)
