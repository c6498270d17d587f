# Entry points of the README. Every target installs what is missing first.
JOBS ?= $(shell nproc)

.PHONY: setup demo test build-dev build-release bench fuzz soak dist format clean

setup:
	@scripts/setup

build-release: setup
	@cmake --preset release -G Ninja >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-dev: setup
	@cmake --preset dev -G Ninja >/dev/null
	@cmake --build --preset dev -j $(JOBS)

# The main job on the bundled default world.
demo: build-release
	@scripts/demo

# Every test: unit, tool and end-to-end, under the sanitizers.
test: build-dev
	@ctest --preset dev -j $(JOBS)

# The package a simulator user installs: velmor_traffic.dll, the install note
# and the compiled default world, in build/dist/velmor-traffic.zip.
dist: build-release
	@cmake --preset windows-x86 >/dev/null
	@cmake --build --preset windows-x86 -j $(JOBS)
	@scripts/dist

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
