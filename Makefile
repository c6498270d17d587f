# Entry points of the README. Every target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: setup demo test build-dev build-release bench fuzz soak dist format clean

setup:
	@scripts/setup

build-release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-dev: setup
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

# The main job on the bundled default world.
demo: build-release
	@scripts/demo

# Every test: unit, tool and end-to-end, under the sanitizers; then each fuzz
# target briefly.
test: build-dev
	@ctest --preset dev -j $(JOBS)
	@fuzz/run-fuzzers 12

# The benchmarks on the default, medium and large worlds (generated and
# compiled once, cached in build/bench), and the plot of rebuild time.
bench: setup
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target velmor-bench velmor_bench_worlds
	@build/bench/bench/velmor-bench --plot=build/bench/rebuild-time.png

# Every libFuzzer target side by side for FUZZ_SECONDS (clang,
# AddressSanitizer, UBSan), on JOBS processes shared among them.
FUZZ_SECONDS ?= 3600
fuzz: setup
	@fuzz/run-fuzzers $(FUZZ_SECONDS) $(JOBS)

# Seven simulated days on the medium benchmark world.
soak: setup
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target velmor-soak velmor_bench_world_medium
	@build/bench/tests/reliability/velmor-soak --world build/bench/bench/worlds/medium --days 7

# The package a simulator user installs: velmor_traffic.dll, the install note,
# the compiled default world with its list of model titles and its source, in
# build/dist/velmor-traffic-VERSION.zip (one folder velmor-traffic-VERSION/).
dist: build-release
	@JOBS=$(JOBS) scripts/windows-tool-deps
	@cmake --preset windows-x86 >/dev/null
	@cmake --build --preset windows-x86 -j $(JOBS)
	@scripts/dist

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
