BUILD := build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

# The tree's path as a regular expression, so that only its own headers are
# checked wherever it is cloned (a path may hold another folder named src).
TREE_RE := $(shell printf '%s' '$(CURDIR)' | sed 's/[][\.*^$$+?(){}|]/\\&/g')

SOURCES := $(wildcard src/*.cpp src/*/*.cpp src/*/*.h src/*/*/*.h tests/*.cpp tests/*/*.cpp tests/*/*.h bench/*.cpp)
# The page's WebAssembly entry is compiled by emscripten alone, so no
# compile command of the native build names it.
PROGRAM_SOURCES := $(filter-out src/page/%,$(wildcard src/*.cpp src/*/*.cpp tests/oracle/*.cpp tests/support/*.cpp))

.PHONY: all packages configure run serve page solver test quick bench install sanitize lint fuzz clean

# Everything: the solver, the tests and the benchmarks.
all: configure
	cmake --build $(BUILD) -j 2

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSOLVER_TESTS=ON -DSOLVER_BENCH=ON -DSOLVER_REQUIRE_TESTS=ON -DSOLVER_REQUIRE_SERVE=ON -DSOLVER_REQUIRE_TABLE_FILE=ON -DSOLVER_REQUIRE_CLUSTER=ON -DSOLVER_REQUIRE_PYTHON=ON $(CMAKE_FLAGS)

# The solver alone, which needs only CMake and a C++20 compiler.
solver:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSOLVER_TESTS=OFF -DSOLVER_BENCH=OFF -DSOLVER_REQUIRE_TESTS=OFF -DSOLVER_REQUIRE_SERVE=OFF -DSOLVER_REQUIRE_TABLE_FILE=OFF -DSOLVER_REQUIRE_CLUSTER=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target solver -j 2

run: solver
	./$(BUILD)/solver

# The page and its JSON API on http://127.0.0.1:8080/ (the server needs
# libmicrohttpd-dev and nlohmann-json3-dev).
serve:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DSOLVER_REQUIRE_SERVE=ON -DSOLVER_REQUIRE_TABLE_FILE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target solver -j 2
	./$(BUILD)/solver serve

# The page without a server, in $(BUILD)/page: the study core compiled to
# WebAssembly by Debian's emscripten (apt-get install emscripten), whose
# optimizer needs Debian's Node.js modules. Serve the folder with any static
# file server, `python3 -m http.server -d build/page` say.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
page:
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build-page -DCMAKE_BUILD_TYPE=Release -DSOLVER_PAGE_DIR=$(CURDIR)/$(BUILD)/page $(CMAKE_FLAGS)
	$(EMSCRIPTEN_ENV) cmake --build build-page -j 2

# The browser tests' npm packages, from the lock file.
BROWSER_PACKAGES := tests/browser/node_modules/.package-lock.json
$(BROWSER_PACKAGES): tests/browser/package-lock.json
	npm ci --prefix tests/browser --no-audit --no-fund

# What the tests need from Debian: installed as root, else named in one
# apt-get line (.ci/packages, which CI calls too).
packages:
	bash .ci/packages

# Two tests at a time, under 2 GB in all (see tests/CMakeLists.txt). The
# packages first, then the build and the browser's npm packages.
test: packages
	$(MAKE) all page $(BROWSER_PACKAGES)
	ctest --test-dir $(BUILD) --output-on-failure -j 2

# The tests that take seconds: units of input and pattern checks, sessions,
# command lines and console faults.
quick: all
	ctest --test-dir $(BUILD) --output-on-failure -j 2 -L quick

bench: all
	./$(BUILD)/bench/bench
	sh bench/load.sh $(BUILD)

# bin/solver and share/man/man1/solver.1 under PREFIX, and whatever else the
# packages found allow: the server's and the cluster's programs, the Python
# module (into PREFIX/lib/python3.X/dist-packages).
install: solver
	cmake --build $(BUILD) -j 2
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The static page is WebAssembly, which the sanitizers do not reach: its
# tests there use the one make page built.
sanitize: page $(BROWSER_PACKAGES)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_SANITIZE=ON -DSOLVER_BENCH=OFF -DSOLVER_REQUIRE_TESTS=ON -DSOLVER_REQUIRE_SERVE=ON -DSOLVER_REQUIRE_TABLE_FILE=ON -DSOLVER_REQUIRE_CLUSTER=ON -DSOLVER_STATIC_PAGE=$(CURDIR)/$(BUILD)/page $(CMAKE_FLAGS)
	cmake --build build-sanitize -j 2
	ctest --test-dir build-sanitize --output-on-failure -j 2

# Format, clang-tidy (.clang-tidy) and cppcheck; any finding fails.
lint: configure
	clang-format --dry-run --Werror $(SOURCES)
	clang-tidy -p $(BUILD) --quiet --header-filter='^$(TREE_RE)/src/' $(PROGRAM_SOURCES)
	@# A library's internal headers are its own: no other folder includes them,
	@# but the classic build's kernels, which run on the level build's.
	@! grep -rn --include='*.h' --include='*.cpp' -E '#include "[a-z]+/internal/' src | grep -v -E '^src/([a-z]+)/[^:]*:[0-9]+:#include "\1/internal/' \
	  | grep -v -E '^src/classic/[^:]*:[0-9]+:#include "levels/internal/' \
	  || { echo "an internal header included from outside its library"; exit 1; }
	@# Calls go one way: pattern, levels, classic, search, study. The classic
	@# build stands on the level build, and nothing under it knows of it.
	@! grep -rn --include='*.h' --include='*.cpp' -E '#include "(classic|search|study)/' src/pattern src/levels \
	  || { echo "the pattern or level library includes a library above it"; exit 1; }
	@! grep -rn --include='*.h' --include='*.cpp' -E '#include "(search|study)/' src/classic \
	  || { echo "the classic build includes a library above it"; exit 1; }
	@# Below the faces only the classic library asks whether a shape is the
	@# classic one, besides its known depth (shape.h).
	@! grep -rn --include='*.h' --include='*.cpp' -E '[!=]= *kClassic\b|\bkClassic *[!=]=' src/pattern src/levels \
	  src/search src/study | grep -v -E '^src/pattern/shape\.h:[0-9]+:constexpr int MostLevelsOf' \
	  || { echo "a library below the faces branches on the classic shape outside src/classic"; exit 1; }
	@# The faces stand on the study layer: none includes the engine's headers.
	@! grep -rn --include='*.h' --include='*.cpp' -E '#include "(levels|classic|search)/' src/dialogue src/command src/serve \
	  src/page src/cluster src/python || { echo "a face includes an engine header past the study layer"; exit 1; }
	@! grep -n -E '#include "(levels|classic|search)/' src/study/study.h src/study/answerer.h src/study/searched.h \
	  src/study/random.h src/study/memory.h || { echo "a header of the study layer's answers shows the engine to the faces"; exit 1; }
	@# Every face asks the one answerer: none opens the search itself.
	@! grep -rn --include='*.h' --include='*.cpp' -E '#include "study/searched.h"' src/dialogue src/command src/serve \
	  src/page src/cluster src/python || { echo "a face names the search past the answerer"; exit 1; }
	cppcheck --enable=warning,performance,portability,style --error-exitcode=1 --inline-suppr --std=c++20 --quiet \
	  -I src -I tests/oracle -I tests/support src tests/oracle tests/support

# The fuzzers of the dialogue and of `solver solve`, FUZZ_SECONDS each (make
# fuzz FUZZ_SECONDS=3600 for longer).
FUZZ_OPTIONS = -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_FUZZ=ON \
	  -DSOLVER_TESTS=OFF -DSOLVER_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j 2
	mkdir -p build-fuzz/corpus build-fuzz/solve_corpus
	./build-fuzz/tests/fuzz/dialogue_fuzz $(FUZZ_OPTIONS) build-fuzz/corpus tests/fuzz/seeds
	./build-fuzz/tests/fuzz/solve_fuzz $(FUZZ_OPTIONS) build-fuzz/solve_corpus tests/fuzz/solve_seeds

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-page
