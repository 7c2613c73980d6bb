# Keyhollow's two everyday commands are `make run` and `make test`; the rest is for developers.
BUILD     ?= build
JOBS      ?= $(shell nproc)
# CI treats warnings as errors.
WERROR    := $(if $(CI),ON,OFF)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test asan bench fuzz gallery format clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DKEYHOLLOW_WERROR=$(WERROR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/keyhollow

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_ARGS="-DKEYHOLLOW_SANITIZE=ON -DKEYHOLLOW_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

fuzz: deps
	bash scripts/run-fuzzers.sh

gallery: build
	./$(BUILD)/tools/gallery/keyhollow-gallery gallery-out

format:
	find app crypto store interchange health cli theme controls dialogs lockscreen mainwindow tests bench fuzz tools \
	    -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf build build-asan build-fuzz
