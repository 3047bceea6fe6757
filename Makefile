# The two commands of this project: `make run` and `make test`.
# Each first checks for the Debian packages it needs (see scripts/need-packages.sh).

ARGS      ?=
WERROR    ?= OFF
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
# SANITIZE=1: AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# directory of their own.
SANITIZE  ?=
# CXX=clang++ (with CC=clang): a build directory of its own, since CMake
# keeps the compiler it first found in a build directory.
ifneq ($(findstring clang,$(CXX)),)
COMPILER_SUFFIX := -clang
COMPILER_PACKAGES := clang llvm
else
COMPILER_SUFFIX :=
COMPILER_PACKAGES := g++
endif
ifneq ($(SANITIZE),)
BUILD_DIR  ?= build-sanitize$(COMPILER_SUFFIX)
CMAKE_ARGS := -DEXERCICIO1_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
BUILD_DIR  ?= build$(COMPILER_SUFFIX)
CMAKE_ARGS :=
endif
CMAKE_ARGS += -DEXERCICIO1_WERROR=$(WERROR)

# The program alone.
BUILD_PACKAGES    := cmake $(COMPILER_PACKAGES) libgl-dev libglu1-mesa-dev libglut-dev libgl1-mesa-dri
# Showing it on a private X server when there is no display.
HEADLESS_PACKAGES := xvfb libx11-dev libxcomposite-dev libxtst-dev libxres-dev libxdamage-dev libpng-dev libseccomp-dev pkg-config
# make conform: its checks are the test build's, so its configure finds
# what the test suite's does; it runs them on desktops, under apitrace and
# valgrind, in bubblewrap's sandbox.
CONFORM_PACKAGES  := $(BUILD_PACKAGES) $(HEADLESS_PACKAGES) libgtest-dev nlohmann-json3-dev libxml2-dev gettext locales apitrace apitrace-tracers valgrind bubblewrap \
                     openbox weston xwayland
# The test suite: hardening-check, for the hardening of our own build, and
# jsonschema, for Gradescope's file when the checker cannot run.
TEST_PACKAGES     := $(CONFORM_PACKAGES) devscripts python3-jsonschema

# make conform's tests: its JUnit and Gradescope files held to their
# formats, GitHub Classroom's workflow read and its tests run, the pages laid
# out by a real browser, and ENGINE=slurm on a Slurm cluster that its test
# starts.
CONFORM_TEST_PACKAGES  := libxml2-utils python3-yaml jq chromium slurmctld slurmd slurm-client munge

# Static analysis and format.
CHECK_PACKAGES    := $(TEST_PACKAGES) clang-tidy clang-format cppcheck
SOURCES := $(wildcard *.cpp contract/*.cpp harness/*/*.cpp tools/*.cpp tools/conform/*.cpp tools/conform/run/*.cpp tools/conform/report/*.cpp checks/*.cpp checks/preload/*.cpp tests/*.cpp tests/doubles/*.cpp)
HEADERS := $(wildcard contract/*.hpp harness/*/*.hpp tools/conform/*.hpp tools/conform/run/*.hpp tools/conform/report/*.hpp checks/*.hpp tests/*.hpp)
# The hostile acts are no sources of their own: each copy includes one.
ACTS    := $(wildcard tests/hostile/*.cpp)

PICTURE := $(BUILD_DIR)/exercicio1.png

.PHONY: all build run test test-conform windows test-windows conform bench-conform gradescope check clean packages conform-packages

all: build

build:
	@scripts/need-packages.sh $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) --target exercicio1 -j $(JOBS)

ifneq ($(strip $(DISPLAY)),)
# A display is there: just open the window on it.
run: build
	$(BUILD_DIR)/exercicio1 $(ARGS)
else
# No display: a private Xvfb, a picture of the first frame, then a close.
run:
	@scripts/need-packages.sh $(BUILD_PACKAGES) $(HEADLESS_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) -DEXERCICIO1_TOOLS=ON
	cmake --build $(BUILD_DIR) --target exercicio1 headless-run -j $(JOBS)
	$(BUILD_DIR)/tools/headless-run $(PICTURE) $(BUILD_DIR)/exercicio1 $(ARGS)
endif

# The tests read the checker's words in English, whatever the user's locale.
IN_ENGLISH := env -u LANGUAGE -u CONFORM_LANG LC_ALL=C

# Failed image checks leave pictures in $(BUILD_DIR)/test-output; CTest
# writes a JUnit report beside them. The run of make conform on a whole class
# takes minutes on two cores, so it is left to make test-conform, whose tests
# run side by side but for the hostile ones, each alone.
test:
	@scripts/need-packages.sh $(TEST_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	rm -rf $(BUILD_DIR)/test-output
	cd $(BUILD_DIR) && $(IN_ENGLISH) ctest --output-on-failure -j $(JOBS) -LE 'conform|windows' --output-junit test-output/junit.xml

test-conform:
	@scripts/need-packages.sh $(TEST_PACKAGES) $(CONFORM_TEST_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && $(IN_ENGLISH) ctest --output-on-failure -j $(JOBS) -L conform --output-junit conformance-class/junit.xml

# The same main.cpp and CMakeLists.txt, cross-built for 64-bit Windows with
# MinGW-w64, against a static freeglut built from Debian's own source
# package: $(WINDOWS_DIR)/exercicio1.exe, one file with no DLL beside it.
WINDOWS_DIR      := build-windows
WINDOWS_TOOLCHAIN := cmake/mingw-w64-x86_64.cmake
WINDOWS_PACKAGES := cmake g++-mingw-w64-x86-64-posix dpkg-dev libglut-dev
WINE_PACKAGES    := wine wine64
WINDOWS_CMAKE    = cmake --toolchain $(WINDOWS_TOOLCHAIN) -DCMAKE_PREFIX_PATH=$(abspath $(WINDOWS_DIR)/freeglut/prefix) \
                   -DEXERCICIO1_WERROR=$(WERROR)
windows:
	@scripts/need-packages.sh $(WINDOWS_PACKAGES)
	@JOBS=$(JOBS) scripts/windows-freeglut.sh $(WINDOWS_DIR)/freeglut
	$(WINDOWS_CMAKE) -S . -B $(WINDOWS_DIR)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	@echo "The Windows program: $(WINDOWS_DIR)/exercicio1.exe"

# Runs it under Wine on a private Xvfb with openbox, with the suite's own
# checks; the copy without glFlush, built the same way, must fail the image.
# Wine's prefix is made once, and its server ends with the run.
test-windows: windows
	@scripts/need-packages.sh $(TEST_PACKAGES) $(WINE_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) -DBUILD_TESTING=ON -DEXERCICIO1_WINDOWS_BUILD=$(abspath $(WINDOWS_DIR))
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(WINDOWS_CMAKE) -S . -B $(WINDOWS_DIR)/no_flush -DEXERCICIO1_MAIN_SOURCE=$(abspath $(BUILD_DIR)/tests/copies/no_flush.cpp)
	cmake --build $(WINDOWS_DIR)/no_flush -j $(JOBS)
	test -d $(WINDOWS_DIR)/wineprefix || { export WINEPREFIX=$(abspath $(WINDOWS_DIR)/wineprefix); \
	  env -u DISPLAY WINEDLLOVERRIDES='mscoree,mshtml=' WINEDEBUG=-all wineboot --init && wineserver -k; }
	cd $(BUILD_DIR) && $(IN_ENGLISH) ctest --output-on-failure -L windows --output-junit windows-junit.xml

# Checks other builds of the program: PROGRAM='path/to/binary ...', or
# SOURCE='path/to/file.cpp ...' (or .c), built here exactly as main.cpp is.
# Globs work.
# What they run, and what they build, runs in a sandbox (see docs/sandbox.md);
# SANDBOX=off runs it with your rights, and says so.
# The paths reach the script through the environment as they were typed:
# never expanded by make (a $ in a name stays a $), nor quoted by a recipe.
# RUBRIC=file.json gives points per behaviour (tools/conform/rubric.json,
# out of 10, unless it or the exercise's notes give one); FORMAT= is what the standard output gets:
# lines, vpl (Moodle VPL's lines), json, junit, gradescope or html.
# REFERENCE=solution.cpp makes a teacher's program the contract in place of
# this exercise's: what it is seen to do, every check expects (see
# docs/exercises.md); notes.json beside it adds what the exercise declares.
override PROGRAM := $(value PROGRAM)
override REFERENCE := $(value REFERENCE)
override SOURCE  := $(value SOURCE)
override RUBRIC  := $(value RUBRIC)
# ENGINE=slurm checks the class on a Slurm cluster instead, a job array of
# one task a submission and a job that merges them; SBATCH='--partition=...
# --account=... --time=... --mem=...' are sbatch's options for both (see
# docs/grading.md).
override SBATCH  := $(value SBATCH)
export PROGRAM SOURCE RUBRIC SBATCH REFERENCE
SANDBOX ?= on
FORMAT ?= lines
ENGINE ?= local
conform:
	@scripts/need-packages.sh $(CONFORM_PACKAGES)
	@BUILD_DIR='$(BUILD_DIR)' JOBS='$(JOBS)' CMAKE_ARGS='$(CMAKE_ARGS)' SANDBOX='$(SANDBOX)' FORMAT='$(FORMAT)' \
	  ENGINE='$(ENGINE)' scripts/conform.sh

# What make conform costs in wall time and core-seconds, beside the least
# that its checks need, and for a class of CLASS copies of ours: see
# docs/performance.md. Best on a machine that does nothing else.
CLASS ?= 100
bench-conform:
	@scripts/need-packages.sh $(CONFORM_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) -DBUILD_TESTING=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target conform conform-floor no_flush hangs_in_display
	@scripts/bench-conform.sh $(BUILD_DIR) $(CLASS)

# Gradescope's autograder, $(BUILD_DIR)/gradescope/autograder.zip: setup.sh
# installs these packages on Gradescope's image and builds the checks; the
# exercise is REFERENCE's, or this one; the rubric is RUBRIC's, as for make
# conform, else the exercise's notes', else the default.
GRADER_PACKAGES := g++ $(filter-out $(COMPILER_PACKAGES),$(CONFORM_PACKAGES))
gradescope:
	@scripts/need-packages.sh cmake python3
	@PACKAGES='$(GRADER_PACKAGES)' scripts/gradescope.sh $(BUILD_DIR)/gradescope

# clang-tidy and cppcheck read the compile commands of the test build, so
# they see every source with the flags it is built with.
check:
	@scripts/need-packages.sh $(CHECK_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) -DBUILD_TESTING=ON
	run-clang-tidy -quiet -p $(BUILD_DIR) $(abspath $(SOURCES)) > $(BUILD_DIR)/clang-tidy.log 2>&1 \
	  || { grep -E -A3 'warning:|error:' $(BUILD_DIR)/clang-tidy.log; exit 1; }
	@echo "clang-tidy: no findings in $(words $(SOURCES)) sources"
	cppcheck --project=$(BUILD_DIR)/compile_commands.json -i$(BUILD_DIR) --quiet --inline-suppr \
	  --enable=warning,style,performance,portability --error-exitcode=1
	@echo "cppcheck: no findings"
	clang-format --dry-run --Werror $(SOURCES) $(HEADERS) $(ACTS)
	@echo "clang-format: $(words $(SOURCES) $(HEADERS) $(ACTS)) files formatted"

clean:
	rm -rf $(BUILD_DIR)

# The Debian packages each command needs, each list beyond the one before;
# README.md gives the same lists, and a test holds them to these.
packages:
	@echo "to build and run: $(BUILD_PACKAGES)"
	@echo "to run without a display, also: $(HEADLESS_PACKAGES)"
	@echo "for make conform, also: $(filter-out $(BUILD_PACKAGES) $(HEADLESS_PACKAGES),$(CONFORM_PACKAGES))"
	@echo "to test, also: $(filter-out $(CONFORM_PACKAGES),$(TEST_PACKAGES))"
	@echo "for make check, also: $(filter-out $(TEST_PACKAGES),$(CHECK_PACKAGES))"
	@echo "for make test-conform, also: $(CONFORM_TEST_PACKAGES)"
# All that make conform needs, and nothing that only its tests need, as one
# list, for a script to install.
conform-packages:
	@echo "$(CONFORM_PACKAGES)"
