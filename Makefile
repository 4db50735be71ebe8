# The two commands users need: `make demo` and `make test`. Both install what a fresh Debian
# machine lacks first; scripts/install-deps.sh does nothing when everything is there.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc)
CTEST = ctest --output-on-failure -j $(JOBS) --timeout 600

.PHONY: all deps configure test unit-asan fuzz-replay fuzz demo install clean bench

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps.sh

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

# Every suite on the release build, the unit suites again under the sanitizers, and the fuzzer on
# its fixed inputs.
test: deps all
	cd $(BUILD) && $(CTEST)
	$(MAKE) unit-asan fuzz-replay

# The unit suites under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their own.
# Left out there: the test that uses up every file descriptor, because the sanitizer's own type
# check needs a pipe whenever an exception is looked at, and fails with none free; and the test
# that holds dir A: to 64 MiB of address space, which the sanitizer's shadow memory alone exceeds.
ASAN_SKIPPED = ^(ChannelErrorTest\.RunningOutOfHandlesIsTooManyFiles|HugeFatTest\.DirReadsOnlyWhatItNeedsWithin64MiB)$$
unit-asan:
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(GENERATOR) \
	  -DCMAKE_BUILD_TYPE=Debug -DDISKCAT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(CTEST) -E '$(ASAN_SKIPPED)'

# The FAT reader's fuzzer, built with clang in its own build: fixed inputs in `make test`, a random
# run of FUZZ_SECONDS in `make fuzz`.
fuzz-replay:
	fuzz/run_fat_fuzzer.sh replay $(FUZZ_BUILD)

fuzz: deps
	fuzz/run_fat_fuzzer.sh fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Only the programs the demo runs, so that the first screen comes without building the tests.
demo: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target diskcat diskcat-cmd diskcat-find diskcat-merge diskcat-report
	scripts/demo.sh $(BUILD)

bench: all
	scripts/bench.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
