# The kit's whole set-up is two commands: `make demo` and `make test`.
BUILD  ?= build
ASAN   ?= build-asan
JOBS   ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all build demo test bench fuzz clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The build's own output goes to a log, shown only when the build fails.
demo:
	@mkdir -p $(BUILD)
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release && cmake --build $(BUILD) -j $(JOBS); } \
	  > $(BUILD)/build.log 2>&1 || { cat $(BUILD)/build.log; echo "make demo: the build failed"; exit 1; }
	@samples/demo.sh $(BUILD)/bin

# Every test, in the plain build and again with address and undefined-behaviour sanitizers.
test: build
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT_SANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKIT_BENCH=ON -DKIT_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	build-bench/bin/kit_bench
	bench/grader_bench.py build-bench/bin
	bench/store_bench.py build-bench/bin
	bench/contest_bench.py build-bench/bin

fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT_FUZZ=ON -DKIT_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run.sh build-fuzz/bin $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN) build-bench build-fuzz
