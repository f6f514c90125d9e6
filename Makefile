# Thin wrapper: `make run` and `make test` set everything up on a fresh Debian machine.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: deps configure build run test sanitize fuzz bench clean

deps:
	@bash scripts/install-deps.sh

# cmake's output is shown only when configuring fails: it names what is missing.
configure: deps
	@bash scripts/quiet-configure.sh -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display found: starting under xvfb-run"; xvfb-run -a $(BUILD_DIR)/quorvane; \
	else $(BUILD_DIR)/quorvane; fi

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

sanitize:
	@$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DQUORVANE_SANITIZE=ON

# The fuzz targets: a clang build of the core libraries in build-fuzz/, then every target for
# FUZZ_SECONDS seconds on its corpus (build-fuzz/corpus/<target>/, seeded from the fixtures).
fuzz:
	@bash scripts/install-deps.sh fuzz
	@bash scripts/quiet-configure.sh -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_FUZZ=ON
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	@bash bench/run.sh $(BUILD_DIR)

clean:
	rm -rf build build-asan build-fuzz
