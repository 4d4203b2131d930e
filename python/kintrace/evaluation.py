"""Scoring a network against a known (gold-standard) network."""

import math
import os
from dataclasses import dataclass

import numpy as np
import pandas as pd

from . import _kintrace
from ._tables import matrix_table
from .run import Run, _parameter

__all__ = ["evaluate", "Evaluation"]

_DEFAULT_THRESHOLD = 1e-6


@dataclass
class Evaluation:
    """The scores of ``kintrace-cli evaluate``.

    Attributes
    ----------
    auroc, aupr : float
        Areas under the ROC and precision-recall curves of all ordered pairs of distinct genes
        ranked by `ranked_by`; tied scores count as one group of unknown order. NaN when
        undefined.
    gene_count, pair_count, true_link_count : int
        G, G (G - 1) and the gold links among those pairs.
    ignored_gold_self_links : int
        Gold links of a gene to itself, left out.
    kept_link_count, kept_true_link_count : int
        Pairs whose weight is not zero and reaches `threshold`, and the gold links among them.
    precision, recall : float
        Of the kept links (precision NaN when none is kept).
    signed_gold : bool
        The gold standard gives signs (-1 entries).
    right_sign_count : int
        Kept gold links whose weight has the gold sign (signed gold only).
    right_sign_fraction : float
        right_sign_count / kept_true_link_count (NaN unless signed and some kept).
    roc : pandas.DataFrame
        Columns false_positive_rate, true_positive_rate.
    pr : pandas.DataFrame
        Columns recall, precision.
    ranked_by : str
    threshold : float
    """

    auroc: float
    aupr: float
    gene_count: int
    pair_count: int
    true_link_count: int
    ignored_gold_self_links: int
    kept_link_count: int
    kept_true_link_count: int
    precision: float
    recall: float
    signed_gold: bool
    right_sign_count: int
    right_sign_fraction: float
    roc: pd.DataFrame
    pr: pd.DataFrame
    ranked_by: str
    threshold: float

    def __repr__(self):
        return (f"Evaluation(auroc={self.auroc:.6f}, aupr={self.aupr:.6f}, "
                f"ranked_by={self.ranked_by!r}, genes={self.gene_count}, "
                f"true_links={self.true_link_count}, kept_links={self.kept_link_count}, "
                f"precision={self.precision:.6f}, recall={self.recall:.6f})")


def _ranked_then_by_weight(primary, weights):
    """Scores that order the pairs by `primary` and, among equal ones, by |weight|: 1 + the
    number of distinct (primary, |weight|) pairs below each."""
    key = primary.ravel()
    magnitude = np.abs(weights).ravel()
    order = np.lexsort((magnitude, key))
    sorted_key, sorted_magnitude = key[order], magnitude[order]
    new = np.ones(len(order), dtype=bool)
    new[1:] = (sorted_key[1:] != sorted_key[:-1]) | (sorted_magnitude[1:] != sorted_magnitude[:-1])
    scores = np.empty(len(order), dtype=float)
    scores[order] = np.cumsum(new)
    return scores.reshape(primary.shape)


def _edge_list_gold(links, source):
    """A gold edge list (regulator, target, 0/1 or -1/0/1), as DREAM gives it, as the G x G
    matrix over the genes it names, in the order they first appear."""
    if links.shape[1] != 3:
        raise ValueError(f"{source}: an edge list needs 3 columns (source, target, link)")
    regulators, targets = links.iloc[:, 0].astype(str), links.iloc[:, 1].astype(str)
    values = pd.to_numeric(links.iloc[:, 2], errors="coerce")
    if values.isna().any() or not values.isin([-1, 0, 1]).all():
        row = int(np.argmax(values.isna().to_numpy() | ~values.isin([-1, 0, 1]).to_numpy()))
        raise ValueError(f"{source}, row {row + 1}: expected a link of -1, 0 or 1, found "
                         f"{links.iloc[row, 2]!r}")
    genes = list(dict.fromkeys(list(regulators) + list(targets)))
    matrix = pd.DataFrame(0, index=genes, columns=genes)
    for regulator, target, value in zip(regulators, targets, values):
        matrix.at[target, regulator] = int(value)
    return matrix


def _gold_frame(gold):
    """The gold DataFrame as a labelled square matrix: an edge list of three columns, or a matrix
    read without row labels (``pd.read_csv(path, sep="\t")``: rows in the order of the header)."""
    if gold.shape[1] == 3 and gold.shape[0] != 3:
        return _edge_list_gold(gold, "gold")
    if isinstance(gold.index, pd.RangeIndex) and gold.shape[0] == gold.shape[1]:
        gold = gold.copy()
        gold.index = list(gold.columns)
    return gold


def _require_finite_weights(weights, network):
    """Raises ValueError naming the first cell (row by row) of `network` that is not a finite
    number: a ranking of NaN or infinite weights means nothing."""
    bad = np.argwhere(~np.isfinite(weights))
    if bad.size:
        row, column = bad[0]
        raise ValueError(f"network: the weight of the link from {network.columns[column]!r} to "
                         f"{network.index[row]!r} (row {row + 1}, column {column + 1}) is "
                         f"{weights[row, column]!r}: expected a finite number")


def evaluate(run_or_network, gold, rank_by="weight", threshold=None):
    """Scores a network against a gold-standard network: the numbers of ``kintrace-cli
    evaluate``.

    Parameters
    ----------
    run_or_network : Run or pandas.DataFrame
        A run, or a square network labelled by variable names (rows = targets, columns =
        regulators).
    gold : path-like or pandas.DataFrame
        The gold standard: a G x G matrix over gene names, rows = targets, columns = regulators,
        1/0 or signed -1/0/1 (a tab-separated file as ``evaluate`` reads, or a DataFrame; a
        DataFrame without row labels has its rows in the order of its header), or an edge list
        of (regulator, target, 0/1) rows as DREAM gives it (a file without header, or a
        DataFrame of three columns). Its genes are found among the network's variables by
        name.
    rank_by : {"weight", "confidence"}
        Rank the pairs by |weight| or (for a Run) by confidence, ties broken by |weight|.
    threshold : float, optional
        Smallest |weight| that is a kept link (default: a run's link threshold, else 1e-6).

    Returns
    -------
    Evaluation

    Raises
    ------
    DataFileError
        The gold standard cannot be read, names a gene the network does not have, or has no
        link or no non-link.
    ValueError
        A bad argument, or a network weight that is NaN or infinite (the message names its
        cell).
    """
    if rank_by not in ("weight", "confidence"):
        raise ValueError(f"rank_by: expected 'weight' or 'confidence', got {rank_by!r}")
    if isinstance(run_or_network, Run):
        network = run_or_network.network
        if threshold is None:
            threshold = run_or_network.parameters["link_threshold"]
        ranking = None
        if rank_by == "confidence":
            ranking = _ranked_then_by_weight(run_or_network.confidence.to_numpy(),
                                             network.to_numpy())
    elif isinstance(run_or_network, pd.DataFrame):
        network = run_or_network
        if list(network.index) != list(network.columns):
            raise ValueError("network: expected the same names for rows and columns, in order")
        if rank_by == "confidence":
            raise ValueError("rank_by='confidence' needs a Run (its per-link deviations)")
        ranking = None
    else:
        raise ValueError(f"run_or_network: expected a Run or a DataFrame, got "
                         f"{type(run_or_network).__name__}")
    threshold = _parameter("threshold",
                           _DEFAULT_THRESHOLD if threshold is None else threshold)
    if isinstance(gold, pd.DataFrame):
        gold_argument = matrix_table(_gold_frame(gold), "gold")
    else:
        gold_argument = os.fspath(gold)
    names = [str(name) for name in network.index]
    weights = network.to_numpy(dtype=float)
    _require_finite_weights(weights, network)
    scores = _kintrace.evaluate(weights, names, gold_argument, threshold, ranking)
    kept_true = scores["kept_true_link_count"]
    fraction = (scores["right_sign_count"] / kept_true
                if scores["signed_gold"] and kept_true > 0 else math.nan)
    return Evaluation(
        auroc=scores["auroc"], aupr=scores["aupr"], gene_count=scores["gene_count"],
        pair_count=scores["pair_count"], true_link_count=scores["true_link_count"],
        ignored_gold_self_links=scores["ignored_gold_self_links"],
        kept_link_count=scores["kept_link_count"], kept_true_link_count=kept_true,
        precision=scores["precision"], recall=scores["recall"],
        signed_gold=scores["signed_gold"], right_sign_count=scores["right_sign_count"],
        right_sign_fraction=fraction,
        roc=pd.DataFrame(scores["roc"], columns=["false_positive_rate", "true_positive_rate"]),
        pr=pd.DataFrame(scores["pr"], columns=["recall", "precision"]),
        ranked_by=rank_by, threshold=threshold)
