"""Running an inference and its results."""

import io
import json
import math
import numbers
import os
import tempfile
import time
import warnings

import numpy as np
import pandas as pd

from . import _kintrace
from ._progress import reporter_for
from ._errors import DataFileError, KintraceWarning, OutputError
from .time_courses import TimeCourses

__all__ = ["infer", "estimate", "Run", "RESULT_FILES", "LINK_COLUMNS"]

# The files every successful run leaves in its output folder, as the command line does, in the
# order of the engine's result-file table (kintrace-cli result-files prints the same table).
RESULT_FILES = tuple(name for name, when in _kintrace.result_file_table if when == "always")
# Written only when asked for (stability=True).
_STABILITY_FILE = _kintrace.link_stability_file
_LOG = RESULT_FILES[0]
# The run record, which lists the files above with their sizes and SHA-256.
_RECORD = _kintrace.run_record_file


def _deviation_column(run, targets, sources):
    return run.deviation.to_numpy()[targets, sources]


def _confidence_column(run, targets, sources):
    return run.confidence.to_numpy()[targets, sources]


def _support_column(run, targets, sources):
    return run.support.to_numpy()[targets, sources]


def _stability_column(run, targets, sources):
    if run.stability is None:
        return None
    return run.stability.to_numpy()[targets, sources]


# The columns of Run.edges after source, target, weight, sign and rank: (name, function(run,
# targets, sources) -> one value per link, targets and sources as 0-based variable positions).
# A new per-link figure is one more entry here.
LINK_COLUMNS = [
    ("deviation", _deviation_column),
    ("confidence", _confidence_column),
    ("support", _support_column),
    ("stability", _stability_column),  # only for a run with stability=True
]


def _number(name, value):
    """`value` as a float, refusing what is not a real number (a text, a bool, None)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name}: expected a number, got {value!r}")
    return float(value)


def _parameter(name, value):
    value = _number(name, value)
    if not math.isfinite(value):
        raise ValueError(f"{name}: expected a finite number, got {value!r}")
    return value


def _thread_count(threads):
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError(f"threads: expected a whole number of at least 1, got {threads!r}")
    return min(int(threads), 2**31 - 1)


def _memory_bytes(max_memory):
    """`max_memory` as bytes: a number of bytes, or a text such as "4G" (K, M, G, T: powers of
    1024), as ``--max-memory`` takes it; None is no limit of the user's."""
    if max_memory is None:
        return 0.0
    if isinstance(max_memory, str):
        text = max_memory.strip()
        factor = 1
        units = {"K": 1024, "M": 1024**2, "G": 1024**3, "T": 1024**4}
        if text[-1:].upper() == "B":
            text = text[:-1]
        if text[-1:].upper() in units:
            factor = units[text[-1].upper()]
            text = text[:-1]
        try:
            value = float(text) * factor
        except ValueError:
            raise ValueError(f"max_memory: expected bytes or a size such as '4G', got "
                             f"{max_memory!r}") from None
    else:
        value = _parameter("max_memory", max_memory)
    if not (math.isfinite(value) and value > 0):
        raise ValueError(f"max_memory: expected a positive size, got {max_memory!r}")
    return float(value)


def _data_argument(data):
    """The data file path or TimeCourses that `infer` and `estimate` take."""
    if isinstance(data, TimeCourses):
        return data
    if isinstance(data, (pd.DataFrame, list, tuple, np.ndarray)):
        raise TypeError(
            f"data: expected TimeCourses or the path of a data file, got "
            f"{type(data).__name__}; make the time courses with "
            "kintrace.TimeCourses.from_frames(frames) (or from_table for one long table)")
    return os.fspath(data)


def _existing_folder(name, folder):
    folder = os.fspath(folder)
    if not os.path.isdir(folder):
        if os.path.exists(folder):
            raise NotADirectoryError(f"{name} {folder} is not a directory")
        raise FileNotFoundError(f"{name} {folder} does not exist")
    return folder


def infer(data, lambda_=0.0, link_threshold=1e-6, coexpression_threshold=0.3, threads=None,
          output_dir=None, progress=None, solver="auto", stability=False, all_links=False,
          max_memory=None, wait=0.0):
    """Infers a gene regulatory network from time courses, as ``kintrace-cli infer`` does.

    Parameters
    ----------
    data : TimeCourses or path-like
        The time courses, or the path of a multiple-dataset data file (its names table, when
        import wrote one beside it, gives the full names). A DataFrame is refused: make
        TimeCourses of it with ``TimeCourses.from_frames`` or ``from_table``.
    lambda_ : float
        Weight of the pull of consensus links towards zero (``--lambda``).
    link_threshold : float
        Links of smaller magnitude are not counted or drawn (``--link-threshold``).
    coexpression_threshold : float
        Co-expression scores below this prune the row's weakest candidate links
        (``--coexpression-threshold``).
    threads : int, optional
        Threads to use (default: one per processor this process may run on, as
        ``os.sched_getaffinity`` tells). The results do not depend on it.
    output_dir : path-like, optional
        An existing folder that receives the files of ``kintrace-cli infer`` (Kentrace.log,
        CC.dat, GRN.dat, GRN.dot, GRN.tsv, GRN.deviation.tsv, GRN.timecourses.tsv, run.json),
        byte for byte those of the command line but for run.json's times, host and front end
        (and, for a run on TimeCourses, its data file's path: null, as the private copy infer
        wrote is gone; its size and SHA-256 are those of ``write_data_file``'s bytes),
        under the folder's lock and all together or not at all. None (the default): nothing is
        left on disk.
    progress : None, bool, "text" or callable
        True shows a progress bar (tqdm when installed, a text line on stderr otherwise); "text"
        the text line; a callable is called as ``progress(stage, iteration, done, total)`` with
        stage "datasets" (done of total datasets read), "coexpression", "programmes" (done of
        total row programmes of joint iteration `iteration`), "iteration" (iteration `done` of at
        most `total` finished; `total` is the iterations done and those the run expects
        still, the iteration limit until two iterations have shown how fast the objective
        settles, so a finished run ends at 100 %), "leave_one_out" (done of total runs of
        `stability`) or "results" (once, after the run has succeeded).
    stability : bool
        With 3 or more time courses, also runs once without each of them and gives each link's
        share of those runs that keep it: ``Run.stability`` and GRN.stability.tsv
        (``--stability``).
    all_links : bool
        GRN.timecourses.tsv lists every link, not only those that reach the link threshold
        (``--all-links``).
    max_memory : int, float or str, optional
        Most memory the run may use, in bytes or as "4G" (``--max-memory``); over it the run
        stops at once with MemoryError naming both figures.
    wait : float
        Seconds to wait for another run writing into `output_dir` (``--wait``; 0, the default:
        raise OSError at once). Ctrl-C ends the wait.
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
    # The engine refuses a parameter that is not finite and an output folder that is missing or
    # not a folder (ValueError, OutputError) before it touches anything.
    parameters = {
        "lambda": _number("lambda_", lambda_),
        "link_threshold": _number("link_threshold", link_threshold),
        "coexpression_threshold": _number("coexpression_threshold", coexpression_threshold),
    }
    thread_count = _thread_count(threads)
    memory = _memory_bytes(max_memory)
    wait = _parameter("wait", wait)
    if wait < 0:
        raise ValueError(f"wait: expected a number of seconds of at least 0, got {wait!r}")
    if output_dir is not None:
        output_dir = os.fspath(output_dir)
    data = _data_argument(data)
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
        deadline = time.monotonic() + wait
        try:
            try:
                while True:
                    try:
                        result = _kintrace.run_inference(
                            data_file, parameters["lambda"], parameters["link_threshold"],
                            parameters["coexpression_threshold"], thread_count, folder,
                            on_report, solver, stability=bool(stability),
                            all_links=bool(all_links), max_memory=memory,
                            private_data_file=data_file is not data)
                        break
                    except OutputError as error:
                        # Another run holds the folder: try again until the wait is over.
                        if " writing into " not in str(error) or time.monotonic() >= deadline:
                            raise
                        time.sleep(min(0.2, max(0.0, deadline - time.monotonic())))
            except DataFileError as error:
                # Whatever the message names first, the run read only the data file.
                if data_file is data:
                    error.path = data
                raise
            # Through the folder's run record: in a shared output_dir, a file another run put
            # there since is refused rather than taken for this run's.
            files = _kintrace.read_run_files(folder, list(RESULT_FILES) + [_RECORD])
            record_bytes = files.pop(_RECORD)
            record = json.loads(record_bytes.decode("utf-8"))
            # The stability table only when the record lists it: a stability stage that could
            # not run leaves a record saying why (result["stability_note"]) and no table.
            if any(entry.get("name") == _STABILITY_FILE
                   for entry in record.get("result_files", [])):
                files.update(_kintrace.read_run_files(folder, [_STABILITY_FILE]))
        except BaseException:
            if display is not None:
                display.close()
            raise
        on_report.finished(output_dir)
        if display is not None:
            display.close()
    if stability and result["stability_note"]:
        warnings.warn(result["stability_note"], KintraceWarning, stacklevel=2)
    _warn_priors_without_freedom(data, record)
    return Run(result, parameters, files, record=record_bytes)


def _warn_priors_without_freedom(data, record):
    """A prior link acts through the freedom each time course leaves its network (the Z_k
    directions of its null space); with none anywhere, the priors cannot change the result."""
    priors = data.priors if isinstance(data, TimeCourses) else None
    has_priors = priors is not None and bool(np.any(priors.to_numpy(dtype=float) != 0.0))
    courses = record.get("data_file", {}).get("courses", [])
    if has_priors and courses and all(c.get("null_space_dimension", 0) == 0 for c in courses):
        warnings.warn(
            "the prior links cannot act: every time course fixes its network by its own data (its "
            "time points leave no null space, Z_k = 0 for every course), so no row programme "
            "runs and the fixed links are not imposed; courses with fewer time points than "
            "variables leave them room", KintraceWarning, stacklevel=3)


def estimate(data, lambda_=0.0, link_threshold=1e-6, coexpression_threshold=0.3, threads=None,
             solver="auto"):
    """What a run would cost, as ``kintrace-cli infer --estimate`` says: runs up to the first
    joint pass in a temporary folder, times a few of its programmes and writes nothing.

    Parameters
    ----------
    data, lambda_, link_threshold, coexpression_threshold, threads, solver
        As for ``infer``.

    Returns
    -------
    dict
        "threads", "solver" (the form the programmes take: "tableau" or "row-space"),
        "programmes" (row programmes of one pass), "timed_programmes",
        "seconds_before_joint" (reading, decomposition and co-expression, measured),
        "seconds_per_pass" (estimated wall time of one joint pass), "measured_bytes",
        "bytes_per_thread" and "estimated_bytes" (the run's memory on `threads` threads).
    """
    parameters = [_parameter("lambda_", lambda_), _parameter("link_threshold", link_threshold),
                  _parameter("coexpression_threshold", coexpression_threshold)]
    thread_count = _thread_count(threads)
    data = _data_argument(data)
    with tempfile.TemporaryDirectory(prefix="kintrace-") as private:
        data_file = data
        if isinstance(data, TimeCourses):
            data_file = os.path.join(private, "data.dat")
            data.write_data_file(data_file)
        result = _kintrace.estimate(data_file, *parameters, thread_count, str(solver))
    for text in result.pop("warnings"):
        warnings.warn(text, RuntimeWarning, stacklevel=2)
    return result


def _stability_values(text, n):
    """The n x n shares of GRN.stability.tsv (the layout of GRN.tsv)."""
    table = pd.read_csv(io.BytesIO(text), sep="\t", index_col=0, header=0,
                        float_precision="round_trip")
    values = table.to_numpy(dtype=float)
    if values.shape != (n, n):
        raise ValueError(f"GRN.stability.tsv: expected {n} x {n} shares, got {values.shape}")
    return values


def _regulator_positions(regulators, names):
    """0-based positions of the names in `regulators` (one name or a list of names)."""
    if regulators is None:
        return []
    if isinstance(regulators, str):
        regulators = [regulators]
    position = {name: v for v, name in enumerate(names)}
    unknown = [name for name in regulators if name not in position]
    if unknown:
        raise ValueError(f"regulators: {unknown[:5]!r} {'is' if len(unknown) == 1 else 'are'} "
                         f"not a variable of the run")
    return sorted({position[name] for name in regulators})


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
    stability : pandas.DataFrame or None
        With ``stability=True``: per link, the share of the leave-one-out runs that keep it
        (GRN.stability.tsv); None otherwise.
    gene_names, input_names : list of str
        The variables by their full names: those of the data file's names table (written by
        import and ``write_data_file``), else the names the data file keeps (at most 9 bytes;
        input rows Input1, Input2, ...).
    experiment_count_mismatch : bool
        The blocks' experiment counts do not add up to the header's total.
    files : dict
        The result files' bytes, by name (the six of every run, GRN.timecourses.tsv and, with
        ``stability=True``, GRN.stability.tsv).
    """

    def __init__(self, result, parameters, files, record=None):
        names = list(result["full_names"])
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
        self.stability = None
        if _STABILITY_FILE in self.files:
            self.stability = labelled(_stability_values(self.files[_STABILITY_FILE], len(names)))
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

    def edges(self, threshold=None, rank_by="weight", top_n=None, exclude_self=True,
              regulators=None):
        """The links as a long table, one row per link, as ``kintrace-cli export`` lists them.

        Parameters
        ----------
        threshold : float, optional
            Smallest |weight| that is a link (default: the run's link threshold). A zero weight
            is never a link.
        rank_by : {"weight", "confidence"}
            "weight": ordered by decreasing |weight|; "confidence": by decreasing confidence,
            ties (every link whose time courses agree has an infinite one) broken by decreasing
            |weight|. Then by target, then by source; rank = 1 + the number of links of a
            strictly larger key, so exact ties share a rank.
        top_n : int, optional
            Only the first `top_n` links of that order (their ranks those of the whole list).
        exclude_self : bool
            Leave out a variable's link to itself (the default; ``network`` keeps them).
        regulators : str or list of str, optional
            Only links from these variables (as tf_names elsewhere); unknown names are refused.

        Links into input rows are never listed: an input has no regulators.

        Returns
        -------
        pandas.DataFrame
            Columns source, target (categoricals of the variable names), weight, sign (1 or
            -1), rank, kind (the source's: "gene" or "input"), then deviation, confidence,
            support and, for a run with ``stability=True``, stability.
        """
        if threshold is None:
            threshold = self.parameters["link_threshold"]
        threshold = _parameter("threshold", threshold)
        if rank_by not in ("weight", "confidence"):
            raise ValueError(f"rank_by: expected 'weight' or 'confidence', got {rank_by!r}")
        if top_n is None:
            top_n = 0
        elif isinstance(top_n, bool) or not isinstance(top_n, numbers.Integral) or top_n < 1:
            raise ValueError(f"top_n: expected a whole number of at least 1, got {top_n!r}")
        names = self.variable_names
        positions = _regulator_positions(regulators, names)
        confidence = self.confidence.to_numpy() if rank_by == "confidence" else None
        links = _kintrace.selected_links(self.network.to_numpy(), len(self.gene_names),
                                         threshold, bool(exclude_self), positions, int(top_n),
                                         confidence)
        sources, targets = links["source"], links["target"]
        categories = pd.Index(names, dtype=object)
        table = pd.DataFrame({
            "source": pd.Categorical.from_codes(sources, categories=categories),
            "target": pd.Categorical.from_codes(targets, categories=categories),
            "weight": links["weight"],
            "sign": np.where(links["weight"] < 0, -1, 1),
            "rank": links["rank"],
            "kind": pd.Categorical.from_codes((sources >= len(self.gene_names)).astype(np.int8),
                                              categories=["gene", "input"]),
        })
        for name, column in LINK_COLUMNS:
            values = column(self, targets, sources)
            if values is not None:
                table[name] = values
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
        """Writes the result files (the six of every run, GRN.timecourses.tsv and, after
        ``stability=True``, GRN.stability.tsv) and the run's record run.json, which lists them
        with their SHA-256, into the existing `folder`, byte for byte those of ``kintrace-cli
        infer`` on the same data and parameters, as a run does: under the folder's lock, all
        together or not at all. An earlier run's files of other names (its GRN.stability.tsv,
        for a Run without one; its run.json, for a Run without a record) are removed.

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
