BUILD := build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

SOURCES := $(wildcard src/*/*.cpp src/*/*.h tests/*.cpp tests/oracle/*.cpp tests/oracle/*.h bench/*.cpp tests/fuzz/*.cpp)
PROGRAM_SOURCES := $(wildcard src/*/*.cpp tests/oracle/*.cpp)

.PHONY: all configure run test bench sanitize lint fuzz clean

all: configure
	cmake --build $(BUILD) -j 2

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

run: all
	./$(BUILD)/solver

# Two at a time: a test process holds up to two sets of tables (2 GB).
test: all
	ctest --test-dir $(BUILD) --output-on-failure -j 2

bench: all
	./$(BUILD)/bench/bench

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_SANITIZE=ON -DSOLVER_BENCH=OFF
	cmake --build build-sanitize -j 2
	ctest --test-dir build-sanitize --output-on-failure -j 2

# Format, clang-tidy (.clang-tidy) and cppcheck; any finding fails.
lint: configure
	clang-format --dry-run --Werror $(SOURCES)
	clang-tidy -p $(BUILD) --quiet $(PROGRAM_SOURCES)
	cppcheck --enable=warning,performance,portability,style --error-exitcode=1 --inline-suppr --std=c++20 --quiet \
	  -I src/pattern -I src/levels -I src/dialogue -I tests/oracle src tests/oracle

# The dialogue fuzzer for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=3600 for longer).
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_FUZZ=ON \
	  -DSOLVER_TESTS=OFF -DSOLVER_BENCH=OFF
	cmake --build build-fuzz -j 2
	mkdir -p build-fuzz/corpus
	./build-fuzz/tests/fuzz/dialogue_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
	  -artifact_prefix=build-fuzz/ -print_final_stats=1 build-fuzz/corpus tests/fuzz/seeds

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
