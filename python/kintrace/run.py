"""Running an inference and its results."""

import math
import numbers
import os
import tempfile

import numpy as np
import pandas as pd

from . import _kintrace
from ._progress import reporter_for
from ._errors import DataFileError
from .time_courses import TimeCourses

__all__ = ["infer", "Run", "RESULT_FILES", "LINK_COLUMNS"]

# The files of a run, as the command line leaves them in its output folder.
RESULT_FILES = ("Kentrace.log", "CC.dat", "GRN.dat", "GRN.dot", "GRN.tsv", "GRN.deviation.tsv",
                "GRN.timecourses.tsv")
_LOG = RESULT_FILES[0]
# The run record, which lists the files above with their sizes and SHA-256.
_RECORD = "run.json"


def _deviation_column(run, targets, sources):
    return run.deviation.to_numpy()[targets, sources]


def _confidence_column(run, targets, sources):
    return run.confidence.to_numpy()[targets, sources]


def _support_column(run, targets, sources):
    return run.support.to_numpy()[targets, sources]


# The columns of Run.edges after source, target, weight, sign and rank: (name, function(run,
# targets, sources) -> one value per link, targets and sources as 0-based variable positions).
# A new per-link figure is one more entry here.
LINK_COLUMNS = [
    ("deviation", _deviation_column),
    ("confidence", _confidence_column),
    ("support", _support_column),
]


def _parameter(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name}: expected a number, got {value!r}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name}: expected a finite number, got {value!r}")
    return value


def _thread_count(threads):
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError(f"threads: expected a whole number of at least 1, got {threads!r}")
    return min(int(threads), 2**31 - 1)


def _existing_folder(name, folder):
    folder = os.fspath(folder)
    if not os.path.isdir(folder):
        if os.path.exists(folder):
            raise NotADirectoryError(f"{name} {folder} is not a directory")
        raise FileNotFoundError(f"{name} {folder} does not exist")
    return folder


def infer(data, lambda_=0.0, link_threshold=1e-6, coexpression_threshold=0.3, threads=None,
          output_dir=None, progress=None, solver="auto"):
    """Infers a gene regulatory network from time courses, as ``kintrace-cli infer`` does.

    Parameters
    ----------
    data : TimeCourses or path-like
        The time courses, or the path of a multiple-dataset data file.
    lambda_ : float
        Weight of the pull of consensus links towards zero (``--lambda``).
    link_threshold : float
        Links of smaller magnitude are not counted or drawn (``--link-threshold``).
    coexpression_threshold : float
        Co-expression scores below this prune the row's weakest candidate links
        (``--coexpression-threshold``).
    threads : int, optional
        Threads to use (default: all cores). The results do not depend on it.
    output_dir : path-like, optional
        An existing folder that receives the files of ``kintrace-cli infer`` (Kentrace.log,
        CC.dat, GRN.dat, GRN.dot, GRN.tsv, GRN.deviation.tsv, GRN.timecourses.tsv, run.json),
        byte for byte those of the command line but for run.json's times, host and front end,
        under the folder's lock and all together or not at all. None (the default): nothing is
        left on disk.
    progress : None, bool, "text" or callable
        True shows a progress bar (tqdm when installed, a text line on stderr otherwise); "text"
        the text line; a callable is called as ``progress(stage, iteration, done, total)`` with
        stage "datasets" (done of total datasets read), "coexpression", "programmes" (done of
        total row programmes of joint iteration `iteration`), "iteration" (iteration `done` of at
        most `total` finished) or "results".
    solver : str
        Form of the row programmes (``--solver``): "tableau", "row-space" or "auto" (the
        default: tableau when every programme has at most 1000 variables). ``Run.solver`` names
        the one that ran.

    Returns
    -------
    Run

    Raises
    ------
    DataFileError
        The data file cannot be read or breaks the format, or it is one of the files the run
        would write over in `output_dir` (its GRN.dat, run.json, ..., by any name or link).
    ValueError
        A bad parameter (not a number, not finite; threads not a whole number of at least 1).
    OSError
        The output folder does not exist or cannot be written, or another run is writing into it.
    KeyboardInterrupt
        Ctrl-C: the run stops within a second and replaces no file.

    The interpreter lock is released while the run works.
    """
    parameters = {
        "lambda": _parameter("lambda_", lambda_),
        "link_threshold": _parameter("link_threshold", link_threshold),
        "coexpression_threshold": _parameter("coexpression_threshold", coexpression_threshold),
    }
    thread_count = _thread_count(threads)
    if output_dir is not None:
        output_dir = _existing_folder("output directory", output_dir)
    if not isinstance(data, TimeCourses):
        data = os.fspath(data)
    on_report, display = reporter_for(progress)
    with tempfile.TemporaryDirectory(prefix="kintrace-") as private:
        data_file = data
        if isinstance(data, TimeCourses):
            data_file = os.path.join(private, "data.dat")
            data.write_data_file(data_file)
        folder = output_dir
        if folder is None:
            folder = os.path.join(private, "run")
            os.mkdir(folder)
        try:
            result = _kintrace.run_inference(
                data_file, parameters["lambda"], parameters["link_threshold"],
                parameters["coexpression_threshold"], thread_count, folder, on_report,
                solver)
        except DataFileError as error:
            # Whatever the message names first, the run read only the data file.
            if data_file is data:
                error.path = data
            raise
        finally:
            if display is not None:
                display.close()
        # Through the folder's run record: in a shared output_dir, a file another run put there
        # since is refused rather than taken for this run's.
        files = _kintrace.read_run_files(folder, list(RESULT_FILES) + [_RECORD])
        record = files.pop(_RECORD)
    # The data file keeps names of at most 9 bytes and calls the input rows Input1, Input2, ...;
    # time courses given as such keep their own names.
    names = data.variable_names if isinstance(data, TimeCourses) else None
    return Run(result, parameters, files, names, record=record)


class Run:
    """The results of one inference.

    Attributes
    ----------
    network : pandas.DataFrame
        The final network, N x N: rows = targets, columns = regulators (sources), labelled by the
        variable names (genes, then input rows); entry (i, j) is the strength of the link from j
        to i, at full precision (the numbers of GRN.tsv).
    deviation : pandas.DataFrame
        Per link, how far the datasets still disagree with the consensus (GRN.deviation.tsv).
    confidence : pandas.DataFrame
        Per link, |weight| / deviation (0 where the weight is 0, inf where the deviation is 0
        or below 1e-12 of |weight|: rounding of time courses that agree).
    coexpression : pandas.DataFrame
        The co-expression matrix after pruning (CC.dat; 0 rules a link out).
    dataset_networks : list of pandas.DataFrame
        Each time course's own network at the end of the joint stage.
    support : pandas.DataFrame
        Per link, how many time courses support it: their own network's value has the final
        weight's sign and reaches the link threshold (the support column of GRN.timecourses.tsv).
    objective : pandas.Series
        The joint objective after each iteration (index 1, 2, ...).
    iterations : int
        Joint iterations run.
    link_count : int
        Links of the gene block that reach the link threshold.
    resolved_programmes, kept_rows : int
        Row programmes solved again with GLPK, and rows kept for want of a feasible point.
    solver : str
        The form every row programme of the run was solved in: "tableau" or "row-space".
    parameters : dict
        "lambda", "link_threshold", "coexpression_threshold".
    gene_names, input_names : list of str
        The variables: for a run on a data file, the names it keeps (at most 9 bytes; input rows
        Input1, Input2, ...); for a run on TimeCourses, their names.
    experiment_count_mismatch : bool
        The blocks' experiment counts do not add up to the header's total.
    files : dict
        The result files' bytes, by name (the six of every run and GRN.timecourses.tsv).
    """

    def __init__(self, result, parameters, files, names=None, record=None):
        if names is None:
            names = [name.rstrip(" ") for name in result["names"]]
        gene_count = result["gene_count"]
        self.gene_names = names[:gene_count]
        self.input_names = names[gene_count:]

        def labelled(values):
            return pd.DataFrame(values, index=pd.Index(names, name="target"),
                                columns=pd.Index(names, name="source"))

        self.network = labelled(result["network"])
        self.deviation = labelled(result["deviation"])
        self.confidence = labelled(_kintrace.link_confidences(result["network"],
                                                              result["deviation"]))
        self.coexpression = labelled(result["coexpression"])
        self.dataset_networks = [labelled(values) for values in result["dataset_networks"]]
        self.support = labelled(_kintrace.link_support(result["network"],
                                                       result["dataset_networks"],
                                                       parameters["link_threshold"]))
        self.objective = pd.Series(result["objective"], name="objective",
                                   index=pd.RangeIndex(1, len(result["objective"]) + 1,
                                                       name="iteration"))
        self.iterations = result["iterations"]
        self.link_count = result["link_count"]
        self.resolved_programmes = result["resolved_programmes"]
        self.kept_rows = result["kept_rows"]
        self.solver = result["solver"]
        self.experiment_count_mismatch = result["experiment_count_mismatch"]
        self.parameters = dict(parameters)
        self.files = dict(files)
        # run.json's bytes as the run wrote them, vouching for `files`; None for a Run made
        # without one.
        self._record = record

    @property
    def variable_names(self):
        """The N names: the genes, then the input rows."""
        return self.gene_names + self.input_names

    def __repr__(self):
        return (f"Run({len(self.gene_names)} genes, {len(self.input_names)} input rows, "
                f"{self.iterations} iterations, {self.link_count} links)")

    def edges(self, threshold=None, rank_by="weight"):
        """The links as a long table, one row per link, as ``kintrace-cli export`` lists them.

        Parameters
        ----------
        threshold : float, optional
            Smallest |weight| that is a link (default: the run's link threshold). A zero weight
            is never a link.
        rank_by : {"weight", "confidence"}
            "weight": ordered by decreasing |weight|, then target, then source, rank = 1 + the
            number of links of strictly larger |weight|; "confidence": the same by decreasing
            confidence (ties in the weight order).

        Returns
        -------
        pandas.DataFrame
            Columns source, target, weight, sign (1 or -1), rank, then deviation, confidence and
            support.
        """
        if threshold is None:
            threshold = self.parameters["link_threshold"]
        threshold = _parameter("threshold", threshold)
        if rank_by not in ("weight", "confidence"):
            raise ValueError(f"rank_by: expected 'weight' or 'confidence', got {rank_by!r}")
        links = _kintrace.ranked_links(self.network.to_numpy(), threshold)
        names = np.array(self.variable_names, dtype=object)
        sources, targets = links["source"], links["target"]
        table = pd.DataFrame({
            "source": names[sources],
            "target": names[targets],
            "weight": links["weight"],
            "sign": np.where(links["weight"] < 0, -1, 1),
            "rank": links["rank"],
        })
        for name, column in LINK_COLUMNS:
            table[name] = column(self, targets, sources)
        if rank_by == "confidence":
            table = table.sort_values("confidence", ascending=False, kind="stable")
            table["rank"] = (table["confidence"].rank(method="min", ascending=False)
                             .astype(int).to_numpy())
            table = table.reset_index(drop=True)
        return table

    def to_networkx(self, threshold=None, rank_by="weight"):
        """The network as a networkx.DiGraph: a node per variable (attribute kind = "gene" or
        "input"), an edge per link of ``edges(threshold, rank_by)`` from source to target with
        its columns as attributes. Needs networkx."""
        import networkx

        graph = networkx.DiGraph()
        graph.add_nodes_from(self.gene_names, kind="gene")
        graph.add_nodes_from(self.input_names, kind="input")
        for link in self.edges(threshold, rank_by).to_dict("records"):
            source, target = link.pop("source"), link.pop("target")
            graph.add_edge(source, target, **link)
        return graph

    def write(self, folder):
        """Writes the result files (the six of every run and GRN.timecourses.tsv) and the run's
        record run.json, which lists them with their SHA-256, into the existing `folder`, byte
        for byte those of ``kintrace-cli infer`` on the same data and parameters, as a run does:
        under the folder's lock, all together or not at all. An earlier run's files of other
        names (its GRN.stability.tsv; its run.json, for a Run without a record) are removed.

        Raises
        ------
        OSError
            The folder does not exist or cannot be written, or a run is writing into it.
        """
        folder = _existing_folder("folder", folder)
        files = list(self.files.items())
        if self._record is not None:
            files.append((_RECORD, self._record))
        _kintrace.write_result_files(folder, files, _LOG)
