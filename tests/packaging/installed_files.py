"""The list of files an install must leave, and how one is compared with it.

The Python and R packages, installed into their interpreters' package folders by their own install
rules, may be present or not: files under a lib/python3* or lib/R/site-library folder are neither
expected nor refused.
"""
import fnmatch
import os
import subprocess

LANGUAGE_PACKAGE_PATTERNS = ("lib/python3*/*", "local/lib/python3*/*", "lib/R/site-library/*")


def expected_files(list_file, source_dir, with_app, with_mpi):
    expected = set()
    with open(list_file, encoding="utf-8") as stream:
        for line in stream:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            path, _, tag = line.partition(" ")
            if (tag == "[app]" and not with_app) or (tag == "[mpi]" and not with_mpi):
                continue
            expected.add(path)
    docs = os.path.join(source_dir, "docs")
    for folder, _, names in os.walk(docs):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), docs)
            expected.add("share/doc/kintrace/docs/" + relative.replace(os.sep, "/"))
    return expected


def is_language_package_file(path):
    return any(fnmatch.fnmatch(path, pattern) for pattern in LANGUAGE_PACKAGE_PATTERNS)


def compare(expected, present):
    """Messages for each expected file missing and each unexpected file present."""
    problems = [f"missing: {path}" for path in sorted(expected - present)]
    problems += [f"not expected: {path}" for path in sorted(present - expected)
                 if not is_language_package_file(path)]
    return problems


def elf_search_paths(path):
    """The RPATH and RUNPATH entries of an ELF file (readelf -d), or None when the file is not
    an ELF file."""
    with open(path, "rb") as stream:
        if stream.read(4) != b"\x7fELF":
            return None
    done = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True,
                          timeout=60)
    return [line.split("[", 1)[1].rstrip("]") for line in done.stdout.splitlines()
            if "(RPATH)" in line or "(RUNPATH)" in line]
