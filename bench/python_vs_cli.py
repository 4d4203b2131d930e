#!/usr/bin/env python3
"""Times kintrace.infer against kintrace-cli infer on one data file and prints a Markdown table:
the fastest of REPEATS wall times of each (the command line as a whole process, the package as
the call in a running interpreter), with one thread and with all cores, and the peak resident
memory of one process of each (/usr/bin/time -f %M: the package's includes the interpreter,
numpy and pandas).

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_vs_cli.py CLI DATAFILE [REPEATS]
"""

import os
import subprocess
import sys
import tempfile
import time

import kintrace


def fastest(action, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        best = min(best, time.perf_counter() - start)
    return best


def peak_kib(command):
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], capture_output=True,
                          text=True, check=True)
    return int(done.stderr.strip().splitlines()[-1])


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    cli, data = sys.argv[1], sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    print("| threads | kintrace-cli infer s | kintrace.infer s | ratio |")
    print("|---|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as folder:
        for threads in (1, None):
            options = ["--threads", str(threads)] if threads else []
            cli_seconds = fastest(lambda: subprocess.run(
                [cli, "infer", "--quiet", "--output-dir", folder, *options, data], check=True,
                stdout=subprocess.DEVNULL), repeats)
            python_seconds = fastest(lambda: kintrace.infer(data, threads=threads), repeats)
            print(f"| {threads or 'all cores'} | {cli_seconds:.3f} | {python_seconds:.3f} | "
                  f"{python_seconds / cli_seconds:.3f} |")
        cli_peak = peak_kib([cli, "infer", "--quiet", "--output-dir", folder, data])
        python_peak = peak_kib([sys.executable, "-c",
                                f"import kintrace; kintrace.infer({data!r})"])
        bare_python = peak_kib([sys.executable, "-c", "import kintrace"])
    print()
    print(f"Peak memory: kintrace-cli infer {cli_peak} KiB; a Python process running "
          f"kintrace.infer {python_peak} KiB (importing kintrace alone: {bare_python} KiB)")


if __name__ == "__main__":
    main()
