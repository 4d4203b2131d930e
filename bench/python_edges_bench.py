"""How long Run.edges takes on a result of N genes (default 5,000: 25 million links), on a network
of random weights with a run's per-link figures beside it; nothing is inferred. Run from the
source folder: PYTHONPATH=build/python python3 bench/python_edges_bench.py [N]"""

import sys
import time

import numpy as np

from kintrace.run import Run


def synthetic_run(genes, seed=1):
    rng = np.random.default_rng(seed)
    n = genes + 1
    network = rng.normal(0.0, 0.01, (n, n))
    deviation = np.abs(rng.normal(0.0, 0.01, (n, n)))
    deviation[rng.random((n, n)) < 0.3] = 0.0  # a third agrees exactly: infinite confidence
    result = {"full_names": [f"ENSG{g:011d}" for g in range(genes)] + ["constant"],
              "gene_count": genes, "network": network, "deviation": deviation,
              "coexpression": np.ones((n, n)), "dataset_networks": [network],
              "objective": np.array([1.0]), "iterations": 1, "link_count": 0,
              "resolved_programmes": 0, "kept_rows": 0, "experiment_count_mismatch": False,
              "solver": "tableau"}
    parameters = {"lambda": 0.0, "link_threshold": 1e-6, "coexpression_threshold": 0.3}
    return Run(result, parameters, {})


def main(genes):
    run = synthetic_run(genes)
    for keywords in ({}, {"rank_by": "confidence"}, {"top_n": 1000}, {"regulators": ["constant"]}):
        start = time.perf_counter()
        edges = run.edges(**keywords)
        print(f"{genes} genes, edges({keywords}): {len(edges)} links in "
              f"{time.perf_counter() - start:.2f} s", flush=True)


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 5000)
