"""Usage: check_package_fields.py DEB VERSION LIST_FILE SOURCE_DIR WITH_APP WITH_MPI

Fails unless the Debian package DEB is named kintrace_VERSION_ARCH.deb, holds exactly the listed
files under /usr (see installed_files.py), and its control fields say what a user and apt need:
package, version, architecture, section science, a maintainer, a description, Depends from the
programs' shared libraries, Open MPI's mpirun as Recommends, and with the Python package its
interpreter, numpy and pandas as Recommends.
"""
import os
import subprocess
import sys

from installed_files import compare, expected_files


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True,
                          timeout=120).stdout


def main(argv):
    deb, version, list_file, source_dir = argv[1:5]
    with_app, with_mpi = argv[5] == "ON", argv[6] == "ON"
    arch = run("dpkg", "--print-architecture").strip()
    problems = []
    if os.path.basename(deb) != f"kintrace_{version}_{arch}.deb":
        problems.append(f"package file name {os.path.basename(deb)}")

    present = set()
    for line in run("dpkg-deb", "--contents", deb).splitlines():
        fields = line.split(None, 5)
        if line.startswith("d"):
            continue
        path = fields[5].split(" -> ")[0]
        if not path.startswith("./usr/"):
            problems.append(f"outside /usr: {path}")
            continue
        present.add(path[len("./usr/"):])
    problems += compare(expected_files(list_file, source_dir, with_app, with_mpi), present)

    control = {}
    for field in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends",
                  "Recommends", "Description"):
        control[field] = run("dpkg-deb", "--field", deb, field).strip()
    wanted = {"Package": "kintrace", "Version": version, "Architecture": arch,
              "Section": "science"}
    for field, value in wanted.items():
        if control[field] != value:
            problems.append(f"{field}: {control[field]!r}, expected {value!r}")
    depends = [entry.split()[0] for entry in control["Depends"].split(",") if entry.strip()]
    # The C and C++ runtimes are linked by every program, so dpkg-shlibdeps must have found them.
    for library in ("libc6", "libstdc++6"):
        if library not in depends:
            problems.append(f"Depends lacks {library}: {control['Depends']!r}")
    if with_app and not any(name.startswith("libqt6widgets") for name in depends):
        problems.append(f"Depends lacks Qt Widgets: {control['Depends']!r}")
    recommends = [entry.split()[0] for entry in control["Recommends"].split(",")]
    if "openmpi-bin" not in recommends:
        problems.append(f"Recommends lacks openmpi-bin: {control['Recommends']!r}")
    # The Python package's modules need the interpreter and the libraries they import.
    if any(path.startswith("lib/python3") for path in present):
        for module in ("python3", "python3-numpy", "python3-pandas"):
            if module not in recommends:
                problems.append(f"Recommends lacks {module}: {control['Recommends']!r}")
    if "<" not in control["Maintainer"]:
        problems.append(f"Maintainer without an address: {control['Maintainer']!r}")
    if len(control["Description"].splitlines()) < 3:
        problems.append("the description has no long text")
    for problem in problems:
        print(problem)
    print(f"Depends: {control['Depends']}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
