"""Usage: check_packages.py FOLDER VERSION LIST_FILE SOURCE_DIR WITH_APP PACKAGES_FILE

Fails unless FOLDER holds one Debian package PACKAGE_VERSION_ARCH.deb for each package that
PACKAGES_FILE names and no other, each holding exactly its files under /usr as LIST_FILE lists
them (see installed_files.py), with the control fields a user and apt need: version,
architecture, section, a maintainer, a description with a long text, the Source they share,
Depends from the programs' shared libraries (dpkg-shlibdeps) and what each package needs beyond
them. kintrace must name no MPI and no Python package in Depends or Recommends (apt installs
both by default), so that a desktop user installs it without either.
"""
import os
import subprocess
import sys

from installed_files import compare, expected_files, read_packages

SECTIONS = {"kintrace": "science", "kintrace-mpi": "science", "python3-kintrace": "python",
            "r-cran-kintrace": "gnu-r"}
# What each package must depend on beyond the C and C++ runtimes.
NEEDS = {"kintrace-mpi": ("libopenmpi3", "openmpi-bin"),
         "python3-kintrace": ("python3", "python3-numpy", "python3-pandas"),
         "r-cran-kintrace": ("r-base-core", "r-cran-rcpp")}
RELATIONS = ("Depends", "Recommends", "Suggests", "Pre-Depends")


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True,
                          timeout=120).stdout


def names(relation):
    """The package names of a relation field, alternatives included."""
    return [choice.split()[0] for entry in relation.split(",") for choice in entry.split("|")
            if choice.strip()]


def check_package(deb, name, version, expected):
    problems = []
    present = set()
    for line in run("dpkg-deb", "--contents", deb).splitlines():
        if line.startswith("d"):
            continue
        path = line.split(None, 5)[5].split(" -> ")[0]
        if not path.startswith("./usr/"):
            problems.append(f"outside /usr: {path}")
            continue
        present.add(path[len("./usr/"):])
    problems += compare(expected, present)

    field = {}
    for key in ("Package", "Version", "Architecture", "Section", "Maintainer", "Source",
                "Description") + RELATIONS:
        field[key] = run("dpkg-deb", "--field", deb, key).strip()
    wanted = {"Package": name, "Version": version, "Section": SECTIONS.get(name, "?"),
              "Architecture": run("dpkg", "--print-architecture").strip(), "Source": "kintrace"}
    for key, value in wanted.items():
        if field[key] != value:
            problems.append(f"{key}: {field[key]!r}, expected {value!r}")
    depends = names(field["Depends"])
    for library in ("libc6", "libstdc++6") + NEEDS.get(name, ()):
        if library not in depends:
            problems.append(f"Depends lacks {library}: {field['Depends']!r}")
    if name == "kintrace":
        if expected.paths & {"bin/kintrace"} and not any(
                n.startswith("libqt6widgets") for n in depends):
            problems.append(f"Depends lacks Qt Widgets: {field['Depends']!r}")
        for key in RELATIONS:
            unwanted = [n for n in names(field[key]) if "mpi" in n or n.startswith("python3")]
            if key != "Suggests" and unwanted:
                problems.append(f"{key} names {', '.join(unwanted)}")
    if "<" not in field["Maintainer"]:
        problems.append(f"Maintainer without an address: {field['Maintainer']!r}")
    if len(field["Description"].splitlines()) < 3:
        problems.append("the description has no long text")
    print(f"{name}: Depends: {field['Depends']}")
    return [f"{name}: {problem}" for problem in problems]


def main(argv):
    folder, version, list_file, source_dir = argv[1:5]
    with_app, packages = argv[5] == "ON", read_packages(argv[6])
    arch = run("dpkg", "--print-architecture").strip()
    expected = expected_files(list_file, source_dir, with_app, packages)
    made = sorted(name for name in os.listdir(folder) if name.endswith(".deb"))
    wanted = sorted(f"{name}_{version}_{arch}.deb" for name in packages)
    problems = []
    if made != wanted:
        problems.append(f"packages made: {made}, expected {wanted}")
    for name in packages:
        deb = os.path.join(folder, f"{name}_{version}_{arch}.deb")
        if os.path.exists(deb):
            problems += check_package(deb, name, version, expected[name])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
