"""The files each Debian package ships (installed_files.txt), and how a set of files is compared
with them.

A package's files are literal paths, each of which must be there, and patterns (with * or ?),
each of which must match at least one file; a file is expected when it is a literal path or
matches a pattern.
"""
import fnmatch
import os
import subprocess


class PackageFiles:
    def __init__(self):
        self.paths = set()
        self.patterns = []

    def add(self, other):
        self.paths |= other.paths
        self.patterns += other.patterns


def read_packages(list_file):
    """The package names of a packages.txt, one a line."""
    with open(list_file, encoding="utf-8") as stream:
        return [line.strip() for line in stream if line.strip()]


def expected_files(list_file, source_dir, with_app, packages):
    """The files of each of `packages`, by name, as installed_files.txt lists them."""
    listed, package = {}, None
    with open(list_file, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                package = listed.setdefault(line[1:-1], PackageFiles())
                continue
            if package is None:
                raise ValueError(f"{list_file}:{number}: a file before the first [package]")
            path, _, tag = line.partition(" ")
            if tag == "[app]" and not with_app:
                continue
            if any(c in path for c in "*?["):
                package.patterns.append(path)
            else:
                package.paths.add(path)
    docs = os.path.join(source_dir, "docs")
    for folder, _, names in os.walk(docs):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), docs)
            listed["kintrace"].paths.add("share/doc/kintrace/docs/" + relative.replace(os.sep, "/"))
    return {name: listed.get(name, PackageFiles()) for name in packages}


def all_files(expected):
    """The files of every package in `expected` together."""
    together = PackageFiles()
    for files in expected.values():
        together.add(files)
    return together


def compare(expected, present):
    """Messages for each expected file missing, each pattern that matches nothing and each file
    present that is not expected."""
    problems = [f"missing: {path}" for path in sorted(expected.paths - present)]
    for pattern in expected.patterns:
        if not any(fnmatch.fnmatchcase(path, pattern) for path in present):
            problems.append(f"missing: a file {pattern}")
    problems += [f"not expected: {path}" for path in sorted(present - expected.paths)
                 if not any(fnmatch.fnmatchcase(path, p) for p in expected.patterns)]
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
