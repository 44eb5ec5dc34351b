BUILD := build
CMAKE_FLAGS ?=

.PHONY: all configure run test bench clean

all: configure
	cmake --build $(BUILD) -j 2

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

run: all
	./$(BUILD)/solver

# Two at a time: every test process holds up to two sets of tables (2 GB).
test: all
	ctest --test-dir $(BUILD) --output-on-failure -j 2

bench: all
	./$(BUILD)/bench/bench

clean:
	rm -rf $(BUILD)
