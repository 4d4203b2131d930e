"""Run.edges against kintrace-cli export, evaluate against kintrace-cli evaluate."""

import csv
import math

import numpy as np
import pandas as pd
import pytest

import kintrace


@pytest.fixture(scope="module")
def dream4_run(shared_data, tmp_path_factory):
    """A run on the public 100-gene file, its folder as the command line leaves it."""
    folder = tmp_path_factory.mktemp("run")
    data = shared_data / "DREAM4_size100_1.p1.dat"
    run = kintrace.infer(data, output_dir=folder)
    return run, folder, data


def read_edge_list(path):
    with open(path, newline="") as file:
        return list(csv.DictReader(file, delimiter="\t"))


@pytest.mark.parametrize("threshold", [None, 0.001, 0.0])
def test_edges_are_the_edge_list_of_export(threshold, dream4_run, cli, tmp_path):
    run, folder, data = dream4_run
    options = [] if threshold is None else ["--threshold", repr(threshold)]
    cli("export", folder, "--data", data, "-o", tmp_path / "net", *options)
    exported = read_edge_list(tmp_path / "net.edges.tsv")
    edges = run.edges(threshold)
    assert list(edges.columns) == ["source", "target", "weight", "sign", "rank", "kind",
                                   "deviation", "confidence", "support"]
    assert len(edges) == len(exported)
    assert list(edges["source"]) == [row["source"] for row in exported]
    assert list(edges["target"]) == [row["target"] for row in exported]
    assert list(edges["weight"]) == [float(row["weight"]) for row in exported]
    assert list(edges["sign"]) == [int(row["sign"]) for row in exported]
    assert list(edges["rank"]) == [int(row["rank"]) for row in exported]
    assert list(edges["kind"]) == [row["kind"] for row in exported]
    assert list(edges["deviation"]) == [float(row["deviation"]) for row in exported]
    assert list(edges["confidence"]) == [float(row["confidence"]) for row in exported]
    # Export takes the support from GRN.timecourses.tsv, which lists the links that reach the
    # run's threshold; the others it marks NA, and Run.edges counts them all the same way.
    listed = [abs(w) >= run.parameters["link_threshold"] for w in edges["weight"]]
    assert [row["support"] != "NA" for row in exported] == listed
    assert [int(s) for s, keep in zip(edges["support"], listed) if keep] == \
        [int(row["support"]) for row in exported if row["support"] != "NA"]


def test_support_counts_the_time_courses_that_keep_each_link():
    # Two time courses of one gene and one input: the hand rule is "same sign as the final
    # weight and |value| at least the threshold".
    network = np.array([[0.5, -0.2], [0.0, 1e-7]])
    courses = [np.array([[0.4, 0.3], [0.0, -1.0]]), np.array([[1e-7, -0.1], [0.2, 1e-6]])]
    support = kintrace._kintrace.link_support(network, courses, 1e-6)
    # A zero final weight is kept by no course: a zero value never reaches a positive threshold.
    assert support.tolist() == [[1, 1], [0, 1]]


def test_edges_ranked_by_confidence(dream4_run):
    run, _, _ = dream4_run
    edges = run.edges(rank_by="confidence")
    by_weight = run.edges()
    assert sorted(zip(edges["target"], edges["source"])) == \
        sorted(zip(by_weight["target"], by_weight["source"]))
    confidence = edges["confidence"].to_numpy()
    magnitude = np.abs(edges["weight"].to_numpy())
    assert (confidence[1:] <= confidence[:-1]).all()
    # Among equal confidences (the infinite ones of links whose courses agree) |weight| decides.
    tied = confidence[1:] == confidence[:-1]
    assert (magnitude[1:][tied] <= magnitude[:-1][tied]).all()
    assert np.isinf(confidence).sum() > 100
    # Rank: one more than the links of a strictly larger (confidence, |weight|).
    larger = (confidence[None, :] > confidence[:, None]) | (
        (confidence[None, :] == confidence[:, None]) & (magnitude[None, :] > magnitude[:, None]))
    assert list(edges["rank"]) == list(1 + larger.sum(axis=1))
    # Each confidence is |weight| / deviation of its link; a deviation below 1e-12 of |weight| is
    # rounding of time courses that agree, and the confidence is infinite.
    for link in edges.head(50).itertuples():
        weight = run.network.loc[link.target, link.source]
        deviation = run.deviation.loc[link.target, link.source]
        if deviation < 1e-12 * abs(weight):
            assert link.confidence == math.inf
        else:
            assert link.confidence == abs(weight) / deviation


def test_confidence_of_zero_weights_and_zero_deviations():
    values = np.array([[0.0, 2.0], [-3.0, 0.0]])
    deviation = np.array([[0.5, 0.0], [1.5, 0.0]])
    from kintrace import _kintrace

    np.testing.assert_array_equal(_kintrace.link_confidences(values, deviation),
                                  [[0.0, math.inf], [2.0, 0.0]])


def cli_figures(cli, *arguments):
    lines = cli("evaluate", *arguments).stdout.splitlines()
    return dict(line.split("\t") for line in lines)


GOLDS = [
    pytest.param("DREAM4_size100_1.gold.tsv", "weight", id="weight"),
    pytest.param("DREAM4_size100_1.gold.tsv", "confidence", id="confidence"),
    pytest.param("DREAM4_size100_1.gold_signed.tsv", "weight", id="signed"),
]


@pytest.mark.parametrize("gold_name, rank_by", GOLDS)
def test_evaluate_gives_the_numbers_of_the_command_line(gold_name, rank_by, dream4_run,
                                                         shared_data, cli, tmp_path):
    run, folder, _ = dream4_run
    gold = shared_data / gold_name
    figures = cli_figures(cli, folder / "GRN.dat", gold, "--rank-by", rank_by, "--curves",
                          tmp_path / "curves")
    scores = kintrace.evaluate(run, gold, rank_by=rank_by)
    assert f"{scores.auroc:.6f}" == figures["AUROC"]
    assert f"{scores.aupr:.6f}" == figures["AUPR"]
    assert str(scores.gene_count) == figures["genes"]
    assert str(scores.pair_count) == figures["pairs"]
    assert str(scores.true_link_count) == figures["true_links"]
    assert str(scores.kept_link_count) == figures["kept_links"]
    assert str(scores.kept_true_link_count) == figures["kept_true_links"]
    assert f"{scores.precision:.6f}" == figures["precision"]
    assert f"{scores.recall:.6f}" == figures["recall"]
    if scores.signed_gold:
        assert str(scores.right_sign_count) == figures["right_sign_links"]
        assert f"{scores.right_sign_fraction:.6f}" == figures["right_sign_fraction"]
    else:
        assert "right_sign_links" not in figures
    roc = pd.read_csv(tmp_path / "curves.roc.tsv", sep="\t")
    np.testing.assert_allclose(scores.roc.to_numpy(), roc.to_numpy(), rtol=0, atol=1e-9)
    pr = pd.read_csv(tmp_path / "curves.pr.tsv", sep="\t")
    np.testing.assert_allclose(scores.pr.to_numpy(), pr.to_numpy(), rtol=0, atol=1e-9)


def test_evaluate_by_hand_on_a_small_network():
    names = ["a", "b", "c"]
    # Pairs ranked by |weight|: b->a 0.9 (true), c->a 0.5, a->b 0.4 (true), the rest 0.
    network = pd.DataFrame([[0.0, 0.9, -0.5], [0.4, 0.0, 0.0], [0.0, 0.0, 0.0]],
                           index=names, columns=names)
    gold = pd.DataFrame([[0, 1, 0], [1, 0, 0], [0, 0, 0]], index=names, columns=names)
    scores = kintrace.evaluate(network, gold, threshold=0.45)
    assert (scores.pair_count, scores.true_link_count) == (6, 2)
    # 0.9 outranks all 4 negatives; 0.4 outranks the 3 of weight 0 and not c->a: AUROC 7 / 8.
    assert scores.auroc == pytest.approx(7 / 8)
    # Precision at each positive found: 1/1 and 2/3.
    assert scores.aupr == pytest.approx((1 + 2 / 3) / 2)
    assert (scores.kept_link_count, scores.kept_true_link_count) == (2, 1)
    assert scores.precision == 0.5 and scores.recall == 0.5


@pytest.mark.parametrize("bad", [math.nan, math.inf, -math.inf])
def test_non_finite_weights_are_refused_naming_the_cell(bad):
    names = ["a", "b", "c"]
    values = [[0.0, 0.9, -0.5], [0.4, 0.0, 0.0], [0.0, 0.0, 0.0]]
    values[2][1] = bad
    network = pd.DataFrame(values, index=names, columns=names)
    gold = pd.DataFrame([[0, 1, 0], [1, 0, 0], [0, 0, 0]], index=names, columns=names)
    # Before, a NaN kept the ranking's tie loop from moving on: evaluate never returned.
    with pytest.raises(ValueError, match=r"from 'b' to 'c' \(row 3, column 2\)"):
        kintrace.evaluate(network, gold)
    # The extension's own entry points refuse it too, by position.
    array = network.to_numpy()
    for call in (lambda: kintrace._kintrace.ranked_links(array, 0.1),
                 lambda: kintrace._kintrace.link_confidences(array, np.zeros((3, 3))),
                 lambda: kintrace._kintrace.evaluate(array, None, kintrace._tables.matrix_table(gold, "gold"), 0.1, None)):
        with pytest.raises(ValueError, match="row 3, column 2"):
            call()


def test_gold_as_frame_or_file_gives_the_same_scores(dream4_run, shared_data):
    run, _, _ = dream4_run
    path = shared_data / "DREAM4_size100_1.gold.tsv"
    frame = pd.read_csv(path, sep="\t")
    frame.index = frame.columns
    from_file = kintrace.evaluate(run, path)
    from_frame = kintrace.evaluate(run, frame)
    assert (from_frame.auroc, from_frame.aupr) == (from_file.auroc, from_file.aupr)
    # By name: the gold genes in another order score the same.
    shuffled = frame.loc[frame.index[::-1], frame.columns[::-1]]
    assert kintrace.evaluate(run, shuffled).auroc == from_file.auroc


def test_evaluate_refuses_what_it_cannot_score(dream4_run, tmp_path):
    run, _, _ = dream4_run
    unknown = pd.DataFrame([[0, 1], [0, 0]], index=["X1", "X2"], columns=["X1", "X2"])
    with pytest.raises(kintrace.DataFileError, match="X1"):
        kintrace.evaluate(run, unknown)
    with pytest.raises(kintrace.DataFileError):
        kintrace.evaluate(run, tmp_path / "missing.tsv")
    with pytest.raises(ValueError):
        kintrace.evaluate(run.network, unknown, rank_by="confidence")
    with pytest.raises(ValueError):
        kintrace.evaluate(run, unknown, rank_by="size")


def test_networkx_graph_holds_the_edges(dream4_run):
    networkx = pytest.importorskip("networkx")
    run, _, _ = dream4_run
    graph = run.to_networkx(threshold=0.005)
    edges = run.edges(threshold=0.005)
    assert isinstance(graph, networkx.DiGraph)
    assert graph.number_of_nodes() == 101
    assert graph.nodes["Input1"]["kind"] == "input"
    # Self-links are links too: one graph edge per row of the table.
    assert graph.number_of_edges() == len(edges)
    first = edges.iloc[0]
    assert graph.edges[first["source"], first["target"]]["weight"] == first["weight"]
