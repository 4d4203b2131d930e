"""Usage: check_install_tree.py PREFIX LIST_FILE SOURCE_DIR BUILD_DIR WITH_APP PACKAGES_FILE

Fails unless PREFIX holds exactly the files of every package PACKAGES_FILE names, as LIST_FILE
lists them (see installed_files.py), each a plain file,
with no program that searches libraries in the build tree (RPATH, RUNPATH) and no text file that
names the build tree, and unless the installed kintrace-cli runs.
"""
import os
import subprocess
import sys

from installed_files import all_files, compare, elf_search_paths, expected_files, read_packages


def main(argv):
    prefix, list_file, source_dir, build_dir = argv[1:5]
    with_app, packages = argv[5] == "ON", read_packages(argv[6])
    build_dir = os.path.realpath(build_dir)
    present, problems = set(), []
    for folder, _, names in os.walk(prefix):
        for name in names:
            full = os.path.join(folder, name)
            relative = os.path.relpath(full, prefix).replace(os.sep, "/")
            present.add(relative)
            if os.path.islink(full) or not os.path.isfile(full):
                problems.append(f"not a plain file: {relative}")
                continue
            paths = elf_search_paths(full)
            if paths:
                problems.append(f"{relative} searches libraries in {', '.join(paths)}")
            if paths is None and relative.startswith("share/"):
                with open(full, "rb") as stream:
                    if build_dir.encode() in stream.read():
                        problems.append(f"{relative} names the build folder {build_dir}")
    problems += compare(all_files(expected_files(list_file, source_dir, with_app, packages)),
                        present)
    done = subprocess.run([os.path.join(prefix, "bin", "kintrace-cli"), "--version"],
                          capture_output=True, text=True, timeout=60)
    if done.returncode != 0 or not done.stdout.startswith("kintrace-cli "):
        problems.append(f"the installed kintrace-cli --version printed {done.stdout!r} "
                        f"with status {done.returncode}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
