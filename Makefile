BUILD := build
CMAKE_FLAGS ?=

.PHONY: all configure run test bench clean

all: configure
	cmake --build $(BUILD) -j 2

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

run: all
	./$(BUILD)/solver

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j 2

clean:
	rm -rf $(BUILD)
