"""Full names from frames to every output, the link lists users ask for, one long table, the
command line's options, and the errors and progress a notebook user sees."""

import math
import re
import warnings

import numpy as np
import pandas as pd
import pytest

import kintrace
from kintrace.run import Run

TIMES = [50 * j for j in range(21)]


def dream4_frames(shared_data, rename=None):
    path = (shared_data / "sources" / "dream4_timeseries_and_gold" /
            "insilico_size10_1_timeseries.tsv")
    table = pd.read_csv(path, sep="\t", float_precision="round_trip")
    if rename is not None:
        table = table.rename(columns=rename)
    frames = []
    for k in range(5):
        frame = table.iloc[21 * k:21 * (k + 1)].copy()
        frame.index = pd.Index(TIMES, name="Time")
        frames.append(frame)
    return frames


# Ensembl-style identifiers: all ten share their first 9 characters, "ENSG00000".
ENSEMBL = {f"G{g}": f"ENSG00000{141500 + g:06d}" for g in range(1, 11)}


def test_identifiers_sharing_nine_characters_reach_every_output(shared_data, tmp_path):
    short = kintrace.TimeCourses.from_frames(dream4_frames(shared_data), floor=5e-8)
    full = kintrace.TimeCourses.from_frames(dream4_frames(shared_data, ENSEMBL), floor=5e-8)
    assert full.gene_names == list(ENSEMBL.values())
    assert full.input_names == ["constant"]
    by_short = kintrace.infer(short, stability=True)
    by_full = kintrace.infer(full, output_dir=tmp_path, stability=True)
    # The files whose layout keeps 9 characters are the same bytes: the names do not enter them.
    for name in ("GRN.dat", "CC.dat", "Kentrace.log"):
        assert by_full.files[name] == by_short.files[name], name
    names = list(ENSEMBL.values()) + ["constant"]
    assert list(by_full.network.columns) == names
    assert np.array_equal(by_full.network.to_numpy(), by_short.network.to_numpy())
    # Every table output carries the full names, every row of them.
    for name in ("GRN.tsv", "GRN.deviation.tsv", "GRN.stability.tsv"):
        lines = (tmp_path / name).read_text().splitlines()
        assert lines[0].split("\t")[1:] == names, name
        assert [line.split("\t")[0] for line in lines[1:]] == names, name
    rows = (tmp_path / "GRN.timecourses.tsv").read_text().splitlines()[1:]
    assert rows and all(set(row.split("\t")[:2]) <= set(names) for row in rows)
    # GRN.dot shows unique short forms of at most 9 bytes.
    dot_names = re.findall(r"^(\S+)  ->  (\S+)", (tmp_path / "GRN.dot").read_text(), re.M)
    shown = {name for pair in dot_names for name in pair}
    assert shown and all(len(name.encode()) <= 9 for name in shown)
    assert not shown & {"ENSG00000"}
    # The data file and its names table read back as the full names.
    written = tmp_path / "ensembl.dat"
    full.write_data_file(written)
    again = kintrace.read_data_file(written)
    assert again.gene_names == full.gene_names and again.input_names == ["constant"]
    assert set(by_full.edges()["source"]) <= set(names)
    gold = pd.read_csv(shared_data / "DREAM4_size10_1.gold.tsv", sep="\t").rename(columns=ENSEMBL)
    assert kintrace.evaluate(by_full, gold).auroc == kintrace.evaluate(
        by_short, pd.read_csv(shared_data / "DREAM4_size10_1.gold.tsv", sep="\t")).auroc


def test_a_stale_names_table_is_refused(shared_data, tmp_path):
    data = kintrace.TimeCourses.from_frames(dream4_frames(shared_data, ENSEMBL), floor=5e-8)
    path = tmp_path / "data.dat"
    data.write_data_file(path)
    table = tmp_path / "data.dat.names.tsv"
    text = table.read_text()
    assert text.startswith("kind\tshort\tname\n")
    # The table of another data file: its short forms are not those the data file holds.
    table.write_text(text.replace("_00141501", "_00141599"))
    with pytest.raises(kintrace.DataFileError, match="does not belong to the data file"):
        kintrace.infer(path)
    table.write_text("kind\tshort\tname\ngene\tG1\tG1\n")
    with pytest.raises(kintrace.DataFileError, match="names 1 variables"):
        kintrace.read_data_file(path)


def run_of(names, gene_count, links):
    """A Run over `names` whose network holds `links`: {(target, source): (weight, deviation)}
    by position; every other deviation is 1."""
    n = len(names)
    network = np.zeros((n, n))
    deviation = np.ones((n, n))
    for (target, source), (weight, spread) in links.items():
        network[target, source] = weight
        deviation[target, source] = spread
    result = {"full_names": names, "gene_count": gene_count, "network": network,
              "deviation": deviation, "coexpression": np.ones((n, n)),
              "dataset_networks": [network.copy()], "objective": np.array([1.0]),
              "iterations": 1, "link_count": len(links), "resolved_programmes": 0,
              "kept_rows": 0, "experiment_count_mismatch": False, "solver": "tableau"}
    parameters = {"lambda": 0.0, "link_threshold": 1e-6, "coexpression_threshold": 0.3}
    return Run(result, parameters, {})


def hand_made_run():
    """Genes a, b, c and the input u; the weights and deviations give the confidences
    a->b 2, c->b inf, u->b inf, b->a 2, a->a 8, b->u 9 (into the input row), c->c 0.5."""
    return run_of(["a", "b", "c", "u"], 3,
                  {(1, 0): (0.4, 0.2), (1, 2): (0.3, 0.0), (1, 3): (0.5, 0.0),
                   (0, 1): (-0.4, 0.2), (0, 0): (0.8, 0.1), (3, 1): (0.9, 0.1),
                   (2, 2): (0.05, 0.1)})


def listed(edges):
    return [(s, t, r) for s, t, r in zip(edges["source"], edges["target"], edges["rank"])]


@pytest.mark.parametrize("keywords, expected", [
    # By |weight|: u->b 0.5, then a->b and b->a tie at 0.4 (target order: a first), c->b 0.3.
    ({}, [("b", "a", 2), ("u", "b", 1), ("a", "b", 2), ("c", "b", 4)]),
    ({"exclude_self": False},
     [("a", "a", 1), ("u", "b", 2), ("b", "a", 3), ("a", "b", 3), ("c", "b", 5), ("c", "c", 6)]),
    ({"top_n": 2}, [("u", "b", 1), ("b", "a", 2)]),
    ({"regulators": ["u", "c"]}, [("u", "b", 1), ("c", "b", 2)]),
    ({"regulators": "a"}, [("a", "b", 1)]),
    # By confidence: the two infinite ones ordered by |weight| (0.5 before 0.3), then the 2s.
    ({"rank_by": "confidence"}, [("u", "b", 1), ("c", "b", 2), ("b", "a", 3), ("a", "b", 3)]),
    ({"rank_by": "confidence", "top_n": 3}, [("u", "b", 1), ("c", "b", 2), ("b", "a", 3)]),
])
def test_edges_against_a_hand_made_network(keywords, expected):
    edges = hand_made_run().edges(**keywords)
    rows = listed(edges)
    if not keywords.get("rank_by"):
        # Equal |weight|: the target order decides (b->a is into a, a->b into b).
        rows = sorted(rows, key=lambda row: (row[2], "abcu".index(row[1]), "abcu".index(row[0])))
        expected = sorted(expected,
                          key=lambda row: (row[2], "abcu".index(row[1]), "abcu".index(row[0])))
    assert rows == expected
    # Never a link into the input row u; the kind is the source's.
    assert "u" not in set(edges["target"])
    assert [k for k, s in zip(edges["kind"], edges["source"])] == \
        ["input" if s == "u" else "gene" for s in edges["source"]]


def test_edges_refuse_what_is_not_a_selection():
    run = hand_made_run()
    with pytest.raises(ValueError, match="not a variable"):
        run.edges(regulators=["x"])
    for top_n in (0, -1, 1.5, True):
        with pytest.raises(ValueError, match="top_n"):
            run.edges(top_n=top_n)


def test_evaluate_breaks_confidence_ties_by_weight():
    # a->b and a->c both have infinite confidence (deviation 0), |weight| 0.5 and 0.2; b->a has
    # confidence 2. The one gold link, a->b, ranks alone at the top once ties go to |weight|:
    # AUROC 1 (it would tie with a->c and score (4 + 0.5) / 5 = 0.9 without).
    run = run_of(["a", "b", "c"], 3, {(1, 0): (0.5, 0.0), (2, 0): (0.2, 0.0),
                                      (0, 1): (0.4, 0.2)})
    gold = pd.DataFrame(0, index=list("abc"), columns=list("abc"))
    gold.loc["b", "a"] = 1
    assert kintrace.evaluate(run, gold, rank_by="confidence").auroc == 1.0
    assert kintrace.evaluate(run, gold, rank_by="weight").auroc == 1.0
    gold.loc["b", "a"], gold.loc["c", "a"] = 0, 1
    # Now the gold link a->c comes second by confidence and |weight|: above 4 of 5 non-links.
    assert kintrace.evaluate(run, gold, rank_by="confidence").auroc == 4 / 5


def test_from_table_writes_the_bytes_of_import(shared_data, tmp_path, cli):
    path = (shared_data / "sources" / "dream4_timeseries_and_gold" /
            "insilico_size10_2_timeseries.tsv")
    by_cli = tmp_path / "cli.dat"
    cli("import", path, "--times", "0:50:1000", "--floor", "5e-8", "-o", by_cli)
    table = pd.read_csv(path, sep="\t", dtype=str)
    data = kintrace.TimeCourses.from_table(table, times="0:50:1000", floor=5e-8,
                                           source=str(path))
    data.write_data_file(tmp_path / "python.dat")
    assert (tmp_path / "python.dat").read_bytes() == by_cli.read_bytes()
    assert (tmp_path / "python.dat.names.tsv").read_bytes() == \
        (tmp_path / "cli.dat.names.tsv").read_bytes()
    # With a time column and --rows-per-course.
    timed = table.copy()
    timed.insert(0, "Time", [str(t) for t in TIMES * 5])
    timed_path = tmp_path / "timed.tsv"
    timed.to_csv(timed_path, sep="\t", index=False)
    cli("import", timed_path, "--rows-per-course", "21", "--floor", "5e-8", "-o", by_cli)
    data = kintrace.TimeCourses.from_table(pd.read_csv(timed_path, sep="\t", dtype=str),
                                           rows_per_course=21, floor=5e-8,
                                           source=str(timed_path))
    data.write_data_file(tmp_path / "python.dat")
    assert (tmp_path / "python.dat").read_bytes() == by_cli.read_bytes()
    # A course column gives the courses of the frames (labels aside).
    timed["course"] = [k for k in range(5) for _ in range(21)]
    by_column = kintrace.TimeCourses.from_table(timed, course="course", floor=5e-8)
    by_frames = kintrace.TimeCourses.from_frames(dream4_frames(shared_data), floor=5e-8)
    assert len(by_column.courses) == 5
    assert by_column.gene_names == by_frames.gene_names


def test_stability_and_estimate_are_those_of_the_command_line(small_data_file, tmp_path, cli):
    data = small_data_file
    cli("infer", data, "--stability", "--quiet", "--output-dir", tmp_path)
    run = kintrace.infer(data, stability=True)
    assert run.files["GRN.stability.tsv"] == (tmp_path / "GRN.stability.tsv").read_bytes()
    shares = run.stability.to_numpy()
    assert ((shares >= 0) & (shares <= 1)).all()
    assert "stability" in run.edges().columns
    said = cli("infer", data, "--estimate").stdout
    estimate = kintrace.estimate(data)
    assert f"({estimate['programmes']} programmes" in said
    assert estimate["seconds_per_pass"] > 0 and estimate["estimated_bytes"] > 0
    with pytest.raises(ValueError, match="max_memory"):
        kintrace.infer(data, max_memory="lots")
    with pytest.raises((MemoryError, kintrace.DataFileError), match="max-memory limit"):
        kintrace.infer(data, max_memory=1024)


ERRORS = [
    pytest.param(lambda f: kintrace.TimeCourses.from_frames([f[0], f[1], f[2].drop(columns="G4")]),
                 kintrace.DataFileError, r"frames\[2\]: 'G4' of frames\[0\]", id="gene-missing"),
    pytest.param(lambda f: kintrace.TimeCourses.from_frames([f[0], f[1].assign(G11=1.0)]),
                 kintrace.DataFileError, r"frames\[1\]: 'G11' is not a column", id="extra-gene"),
    pytest.param(lambda f: kintrace.TimeCourses.from_frames([f[0], f[1].iloc[:1]]),
                 kintrace.DataFileError, r"frames\[1\]: a time course of 1 row", id="one-point"),
    pytest.param(lambda f: kintrace.TimeCourses.from_frames([f[0].to_numpy()],
                                                            gene_names=list(f[0].columns)),
                 TypeError, r"frames\[0\] is a NumPy array", id="ndarray"),
    pytest.param(lambda f: kintrace.infer(f[0]), TypeError, "from_frames", id="infer-a-frame"),
    pytest.param(lambda f: kintrace.TimeCourses.from_frames(f, floor=5e-8,
                                                            priors=pd.DataFrame([[1.0]],
                                                                                index=["G1"],
                                                                                columns=["Gx"])),
                 kintrace.DataFileError, "Gx", id="prior-unknown"),
]


@pytest.mark.parametrize("call, error, text", ERRORS)
def test_errors_name_what_they_are_about(call, error, text, shared_data):
    with pytest.raises(error, match=text):
        call(dream4_frames(shared_data))


def test_values_put_into_courses_are_checked_with_their_cell(shared_data):
    data = kintrace.TimeCourses.from_frames(dream4_frames(shared_data), floor=5e-8)
    data.courses[3].iloc[4, 2] = math.inf
    with pytest.raises(kintrace.DataFileError) as raised:
        kintrace.infer(data)
    assert (raised.value.frame, raised.value.row, raised.value.column) == (3, 200, "G3")
    assert "courses[3], row 200.0, column 'G3'" in str(raised.value)


def test_priors_may_name_any_subset(shared_data):
    # Six points of eleven variables leave each course room (Z_k > 0) for the prior to act.
    frames = [frame.iloc[:6] for frame in dream4_frames(shared_data)]
    data = kintrace.TimeCourses.from_frames(frames, floor=5e-8)
    subset = pd.DataFrame([[0.25]], index=["G2"], columns=["G1"])
    given = kintrace.TimeCourses(data.gene_names, data.input_names, data.courses, subset)
    assert given.priors.loc["G2", "G1"] == 0.25
    assert given.priors.to_numpy().sum() == 0.25
    # A fixed link is its prior in every course's own network (the programme holds it to
    # rounding).
    run = kintrace.infer(given)
    assert [network.loc["G2", "G1"] for network in run.dataset_networks] == \
        pytest.approx([0.25] * 5, abs=1e-12)
    # The same subset through from_frames, a rectangle of names.
    imported = kintrace.TimeCourses.from_frames(frames, floor=5e-8, priors=subset)
    assert imported.priors.loc["G2", "G1"] == 0.25 and imported.priors.to_numpy().sum() == 0.25


def test_a_prior_without_freedom_to_act_is_warned_about(shared_data):
    # Two genes over 21 points: every course fixes its network (Z_k = 0 everywhere).
    frames = [frame[["G1", "G2"]] for frame in dream4_frames(shared_data)]
    data = kintrace.TimeCourses.from_frames(
        frames, floor=5e-8, priors=pd.DataFrame([[0.5]], index=["G2"], columns=["G1"]))
    with pytest.warns(kintrace.KintraceWarning, match="prior links cannot act"):
        kintrace.infer(data)


def test_floor_warnings_name_the_frame_every_time(shared_data):
    frames = dream4_frames(shared_data)
    frames[1].iloc[2, 0] = 0.0
    frames[4].iloc[5, 3] = 0.0
    frames[4].iloc[6, 3] = 0.0
    with warnings.catch_warnings(record=True) as caught:
        for _ in range(2):
            kintrace.TimeCourses.from_frames(frames, floor=5e-8)
    texts = [str(w.message) for w in caught if issubclass(w.category, kintrace.KintraceWarning)]
    counts = {k: n for k, n in ((int(m.group(1)), int(m.group(2))) for m in
                                (re.match(r"frames\[(\d)\] .*: (\d+) value", t) for t in texts))}
    # Frames 1 and 4 (the DREAM4 table holds no zero of its own), both calls.
    assert len(texts) == 4 and counts[1] == 1 and counts[4] == 2


def test_inputs_may_be_one_name(shared_data):
    frames = dream4_frames(shared_data)
    one = kintrace.TimeCourses.from_frames(frames, floor=5e-8, inputs="G10")
    assert one.input_names == ["G10"] and "G10" not in one.gene_names


def test_a_gene_may_not_take_the_constant_inputs_name(shared_data):
    frames = dream4_frames(shared_data, {"G3": "constant"})
    with pytest.raises(kintrace.DataFileError, match="constant input row"):
        kintrace.TimeCourses.from_frames(frames, floor=5e-8)
    assert "constant" in kintrace.TimeCourses.from_frames(frames, floor=5e-8,
                                                          constant_input=False).gene_names


def test_the_progress_ends_at_its_total_and_results_come_last(shared_data):
    reports = []
    run = kintrace.infer(shared_data / "DREAM4_size10_2.dat",
                         progress=lambda *report: reports.append(report))
    last_iteration = [r for r in reports if r[0] == "iteration"][-1]
    assert last_iteration[2] == last_iteration[3] == run.iterations
    assert [r[0] for r in reports].count("results") == 1 and reports[-1][0] == "results"


def test_version_and_a_short_evaluation_repr(shared_data):
    assert re.fullmatch(r"\d+\.\d+\.\d+", kintrace.__version__)
    run = kintrace.infer(shared_data / "DREAM4_size10_1.dat")
    text = repr(kintrace.evaluate(run, shared_data / "DREAM4_size10_1.gold.tsv"))
    assert text.startswith("Evaluation(auroc=") and len(text) < 200


def test_evaluate_takes_the_dream_edge_list(shared_data):
    run = kintrace.infer(shared_data / "DREAM4_size10_1.dat")
    edge_list = (shared_data / "sources" / "dream4_timeseries_and_gold" /
                 "insilico_size10_1_goldstandard.tsv")
    matrix = kintrace.evaluate(run, shared_data / "DREAM4_size10_1.gold.tsv")
    assert kintrace.evaluate(run, edge_list).auroc == matrix.auroc
    frame = pd.read_csv(edge_list, sep="\t", header=None, names=["source", "target", "link"])
    assert kintrace.evaluate(run, frame).aupr == matrix.aupr


def test_from_anndata_gives_the_courses_of_the_long_table(shared_data, tmp_path):
    anndata = pytest.importorskip("anndata")
    frames = dream4_frames(shared_data, ENSEMBL)
    long = pd.concat(frames).reset_index()
    obs = pd.DataFrame({"minutes": long["Time"].astype(float).to_numpy(),
                        "course": [f"c{k}" for k in range(5) for _ in range(21)]},
                       index=[str(i) for i in range(len(long))])
    adata = anndata.AnnData(X=long.drop(columns="Time").to_numpy(dtype=float), obs=obs,
                            var=pd.DataFrame(index=list(ENSEMBL.values())), dtype=np.float64)
    from_adata = kintrace.TimeCourses.from_anndata(adata, time_key="minutes",
                                                   course_key="course", floor=5e-8)
    from_frames = kintrace.TimeCourses.from_frames(frames, floor=5e-8)
    assert from_adata.gene_names == from_frames.gene_names
    assert len(from_adata.courses) == 5
    for mine, theirs in zip(from_adata.courses, from_frames.courses):
        assert np.array_equal(mine.to_numpy(), theirs.to_numpy())
        assert list(mine.index) == list(theirs.index)
    with pytest.raises(ValueError, match="'hours' is not a column of adata.obs"):
        kintrace.TimeCourses.from_anndata(adata, time_key="hours")
