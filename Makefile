# Keyhollow's two everyday commands are `make run` and `make test`; the rest is for developers.
BUILD     ?= build
JOBS      ?= $(shell nproc)
# CI treats warnings as errors.
WERROR    := $(if $(CI),ON,OFF)
# ccache, when installed, keeps rebuilds short.
LAUNCHER  := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CMAKE_ARGS ?=

.PHONY: all deps configure program build run test asan bench fuzz gallery format check clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DKEYHOLLOW_WERROR=$(WERROR) $(LAUNCHER) $(CMAKE_ARGS)

# Only what the program needs: its units and the keyhollow executable.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target keyhollow

# Everything: the program, every test program, the benchmarks and the gallery.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: program
	./$(BUILD)/app/keyhollow

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built with only what the
# tests need (no benchmarks, no gallery).
asan:
	$(MAKE) test BUILD=build-asan CMAKE_ARGS="-DKEYHOLLOW_SANITIZE=ON -DKEYHOLLOW_BENCH=OFF -DKEYHOLLOW_TOOLS=OFF -DCMAKE_BUILD_TYPE=Debug"

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	bash scripts/run-fuzzers.sh

gallery: configure
	cmake --build $(BUILD) -j $(JOBS) --target keyhollow-gallery
	./$(BUILD)/tools/gallery/keyhollow-gallery gallery-out

format:
	bash scripts/format.sh

# The checks CI makes besides the tests (on a build made by `make build`).
check:
	bash scripts/format.sh --check
	bash scripts/check-layers.sh
	bash scripts/check-vectors.sh
	bash scripts/check-install.sh $(BUILD)

clean:
	rm -rf build build-asan build-fuzz
