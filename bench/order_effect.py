"""How reordering the genes or the time courses of a data file changes the links it gives.

Runs each public 100-gene file as it is, with its genes in a shuffled order and with its time
courses in reverse order, puts the results back in the original order and reports, per file: the
largest change of a link, the links whose sign flips (among those non-zero in both) and the largest
|weight| among them, and how many
of the top 200 links by |weight| (self-links left out) both runs share. Run from the source folder:
PYTHONPATH=build/python python3 bench/order_effect.py [files...]"""

import glob
import sys

import numpy as np

import kintrace


def reordered(data, gene_order=None, course_order=None):
    genes = [data.gene_names[g] for g in gene_order] if gene_order is not None else data.gene_names
    names = genes + data.input_names
    courses = [data.courses[k] for k in (course_order or range(len(data.courses)))]
    courses = [course[names] for course in courses]
    priors = None if data.priors is None else data.priors.loc[names, names]
    return kintrace.TimeCourses(genes, data.input_names, courses, priors)


def top_links(network, count=200):
    values = network.copy()
    np.fill_diagonal(values, 0.0)
    order = np.argsort(-np.abs(values), axis=None, kind="stable")[:count]
    return set(order.tolist())


def compare(base, other):
    a = base.network.to_numpy()
    b = other.network.loc[base.variable_names, base.variable_names].to_numpy()
    both = (a != 0) & (b != 0)
    flipped = both & (np.sign(a) != np.sign(b))
    largest_flipped = float(np.max(np.abs(a[flipped]))) if flipped.any() else 0.0
    shared = len(top_links(a) & top_links(b))
    return (float(np.max(np.abs(a - b))), int(np.sum(flipped)), largest_flipped, int(np.sum(both)),
            shared, float(np.max(np.abs(a))))


def main(files):
    rng = np.random.default_rng(1)
    print("file\tchange\tlargest_change\tsign_flips\tlargest_flipped_weight\t"
          "links_nonzero_in_both\ttop200_shared\tlargest_weight")
    for path in files:
        data = kintrace.read_data_file(path)
        base = kintrace.infer(data, threads=2)
        genes = list(rng.permutation(len(data.gene_names)))
        courses = list(reversed(range(len(data.courses))))
        cases = {
            "genes shuffled": reordered(data, gene_order=genes),
            "courses reversed": reordered(data, course_order=courses),
        }
        for label, changed in cases.items():
            largest, flips, flipped, nonzero, shared, strongest = compare(
                base, kintrace.infer(changed, threads=2))
            print(f"{path.split('/')[-1]}\t{label}\t{largest:.3g}\t{flips}\t{flipped:.3g}\t"
                  f"{nonzero}\t{shared}\t{strongest:.3g}", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:] or sorted(glob.glob("../shared/data/DREAM4_size100_?.dat")))
