#!/usr/bin/env python3
"""Each list of `make packages` holds what its command's configure finds,
and make conform's names nothing that only the tests use.

A command's configure is held to its own list: every library that the
links of its targets name, and every CMake package folder that it found,
belongs to a Debian package of that list or of what the list's packages
pull in. (CMake's FindGLUT also links Xi and Xmu wherever they are
installed; freeglut needs neither, so they are left out.) An entry missing from a list would fail on a newcomer's machine,
where only that list is installed; here it fails first. make conform
configures the test build, so that build is held to its list.

The other way, a package that only the tests use must stay out of what make
conform installs (`make conform-packages`, and Gradescope's setup.sh), and
in the list of the command whose tests use it.

  tests/package_lists.py PROJECT-FOLDER TEST-BUILD-FOLDER
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

project, test_build = sys.argv[1], sys.argv[2]
# Linked where present, needed nowhere.
OPTIONAL = {"libXi.so", "libXmu.so"}
# Packages that only the tests use: what uses each, and the command whose
# list must have it. make conform uses none of them.
TESTS_ONLY = {
    "devscripts": ("hardening-check, of the hardening test", "make test"),
    "libxml2-utils": ("xmllint, of tests/grading_platforms.sh", "make test-conform"),
    "python3-jsonschema": ("jsonschema, of tests/autograder_fallback.sh and tests/grading_platforms.sh", "make test"),
    "python3-yaml": ("tests/classroom.sh, which reads the Classroom workflow", "make test-conform"),
    "jq": ("the Classroom workflow's tests, which tests/classroom.sh runs", "make test-conform"),
}


def make(*words):
    """What make prints for these targets (or --eval ... target)."""
    return subprocess.run(["make", "-s", "--no-print-directory", "-C", project, *words], check=True,
                          capture_output=True, text=True).stdout


def make_lists():
    """The lists, as `make packages` prints them, each with the ones before it."""
    lists = {}
    for line in make("packages").splitlines():
        what, _, packages = line.partition(": ")
        lists[what] = packages.split()
    run = lists["to build and run"]
    headless = run + lists["to run without a display, also"]
    conform = headless + lists["for make conform, also"]
    test = conform + lists["to test, also"]
    return {"make run, with a display": run, "make run, without one": headless, "make conform": conform,
            "make test": test, "make test-conform": test + lists["for make test-conform, also"]}


def tests_only_stay_out(lists):
    """make conform's lists hold no package of TESTS_ONLY, and each command
    whose tests use one has it; the number of faults."""
    installs = {"make conform-packages": make("conform-packages").split(),
                "make gradescope's setup.sh": make("--eval", "grader-packages: ; @echo $(GRADER_PACKAGES)",
                                                   "grader-packages").split()}
    faults = 0
    if sorted(installs["make conform-packages"]) != sorted(lists["make conform"]):
        print(f"FAIL: make conform-packages says {' '.join(installs['make conform-packages'])}, "
              f"not make packages's lines for make conform: {' '.join(lists['make conform'])}")
        faults += 1
    for package, (used_by, command) in TESTS_ONLY.items():
        for what, packages in [("make conform's list", lists["make conform"]), *installs.items()]:
            if package in packages:
                print(f"FAIL: {what} names {package}, which make conform never uses: only {used_by}")
                faults += 1
        if package not in lists[command]:
            print(f"FAIL: {command}'s list lacks {package}, for {used_by}")
            faults += 1
    if not faults:
        print(f"ok: make conform installs none of the {len(TESTS_ONLY)} packages that only the tests use "
              f"({', '.join(TESTS_ONLY)}), and each command whose tests use one installs it")
    return faults


def installed():
    """Every installed package, what it depends on, and what each provides."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}\t${Package}\t${Provides}\t"
                          "${Depends}, ${Pre-Depends}\n"], check=True, capture_output=True, text=True).stdout
    depends, providers = {}, {}
    for line in out.splitlines():
        status, name, provides, needs = line.split("\t")
        if not status.startswith("ii"):
            continue
        depends[name] = needs
        for virtual in provides.split(","):
            if virtual.strip():
                providers.setdefault(virtual.split()[0], set()).add(name)
    return depends, providers


def pulled_in(packages, depends, providers):
    """The packages and all that they depend on, as installed here."""
    seen, todo = set(), list(packages)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for group in depends.get(name, "").split(","):
            for alternative in group.split("|"):
                words = alternative.split()
                if not words:
                    continue
                dep = words[0].split(":")[0]
                for real in {dep} | providers.get(dep, set()):
                    if real in depends:
                        todo.append(real)
    return seen


def configure(options):
    """A configure of the project with these options, in a folder of its own."""
    folder = tempfile.mkdtemp(prefix="exercicio1-packages-")
    atexit.register(shutil.rmtree, folder, True)  # gone with the test, pass or fail
    result = subprocess.run(["cmake", "-S", project, "-B", folder] + options, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"cmake {' '.join(options)} failed:\n{result.stdout}{result.stderr}")
    return folder


def found(build, targets):
    """What a build folder's configure found for these targets (all, for None):
    the libraries their links name, and the CMake packages' folders."""
    paths = set()
    for root, _, files in os.walk(build):
        if "link.txt" in files and (targets is None or os.path.basename(root) in {t + ".dir" for t in targets}):
            with open(os.path.join(root, "link.txt"), encoding="utf-8") as link:
                paths |= {word for word in link.read().split()
                          if word.startswith("/") and re.search(r"\.(so|a)$", word) and not word.startswith(build)
                          and os.path.basename(word) not in OPTIONAL}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            config = re.match(r"^\w+_DIR:PATH=(/.*/cmake/.*)$", line.rstrip("\n"))
            if config:
                paths.add(config.group(1))
    return paths


def owners(paths):
    """The Debian package that each path comes from."""
    owned = {}
    for path in paths:
        for candidate in (path, os.path.realpath(path)):
            result = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
            if result.returncode == 0:
                owned[path] = {p.strip().split(":")[0] for p in result.stdout.split(":", 1)[0].split(",")}
                break
        else:
            owned[path] = set()
    return owned


def main():
    lists = make_lists()
    depends, providers = installed()
    with ThreadPoolExecutor() as pool:
        run_build, headless_build = pool.map(configure, [[], ["-DEXERCICIO1_TOOLS=ON"]])
    tested = found(test_build, None)
    profiles = {"make run, with a display": found(run_build, ["exercicio1"]),
                "make run, without one": found(headless_build, None),
                "make conform": tested, "make test": tested}
    failed = 1 if tests_only_stay_out(lists) else 0
    for command, paths in profiles.items():
        allowed = pulled_in(lists[command], depends, providers)
        missing = {path: packages for path, packages in owners(paths).items() if not packages & allowed}
        for path, packages in sorted(missing.items()):
            print(f"FAIL: {command} finds {path}, of {', '.join(sorted(packages)) or 'no package'}, "
                  f"which its list does not bring: {' '.join(lists[command])}")
        if missing:
            failed += 1
        else:
            print(f"ok: {command}: {len(paths)} libraries and CMake packages found, all from its list")
    for folder in (run_build, headless_build):
        shutil.rmtree(folder)
    print(f"{len(profiles) + 1 - failed} passed, {failed} failed")
    return 1 if failed else 0

if __name__ == "__main__":
    sys.exit(main())
