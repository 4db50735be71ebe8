# The two commands users need: `make demo` and `make test`. Both install what a fresh Debian
# machine lacks first; scripts/install-deps.sh does nothing when everything is there.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# The end-to-end tests spend nearly all their time in the pauses diskcat makes on screen, not on a
# processor, so they run several to a core.
E2E_JOBS ?= $(shell echo $$(( $(JOBS) * 4 )))
CTEST = ctest --output-on-failure --timeout 600

.PHONY: all deps configure test unit-asan fuzz-replay fuzz demo install clean bench

# The programs and the tests `make test` runs; the benchmarks are built by `make bench` only.
all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps.sh

# Configured after deps has run, so that a fresh machine gets Ninja before CMake looks for it.
configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

# Every suite on the release build, the unit suites again under the sanitizers, and the fuzzers on
# their fixed inputs. Once the release build is done, four lines of work run side by side: the
# release suites, the end-to-end suites (which spend their time in the pauses diskcat makes on
# screen, not on a processor), the sanitizer build and then its suites, and the fuzzers' build
# and replay. The two builds run at a lower priority, so that the suites, whose waits have
# deadlines, get a processor first and the builds take up whatever the suites leave idle. Each
# stage's time is added to $(TIMES), which is shown at the end (and by `make bench`).
TIMES ?= $(BUILD)/stage-times
STAGE = scripts/stage.sh $(TIMES)
BACKGROUND = nice -n 10
test: deps
	@mkdir -p $(BUILD) && rm -f $(TIMES)
	@$(STAGE) "configure" $(MAKE) --no-print-directory configure
	@$(STAGE) "release build" cmake --build $(BUILD) -j $(JOBS)
	@$(MAKE) --no-print-directory -j 4 --output-sync=recurse release-suites e2e-suites \
	  sanitizer-suites fuzz-suites
	@echo "== where the time went"; cat $(TIMES)

.PHONY: release-suites e2e-suites sanitizer-suites fuzz-suites
release-suites:
	@$(STAGE) "release suites but end-to-end" sh -c "cd $(BUILD) && $(CTEST) -j $(JOBS) -LE '^e2e$$'"

e2e-suites:
	@$(STAGE) "end-to-end suites" sh -c "cd $(BUILD) && $(CTEST) -j $(E2E_JOBS) -L '^e2e$$'"

sanitizer-suites:
	@$(STAGE) "sanitizer build (lower priority)" $(BACKGROUND) $(MAKE) --no-print-directory unit-asan-build
	@$(STAGE) "sanitizer unit suites" $(MAKE) --no-print-directory unit-asan-suites

fuzz-suites:
	@$(STAGE) "fuzzers: build and replay (lower priority)" $(BACKGROUND) $(MAKE) --no-print-directory fuzz-replay

# The unit suites under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of their own.
# Left out there: the test that uses up every file descriptor, because the sanitizer's own type
# check needs a pipe whenever an exception is looked at, and fails with none free; and the tests
# that hold dir A: to 64 MiB or 256 MiB of address space, which the sanitizer's shadow
# memory alone exceeds.
ASAN_SKIPPED = ^(ChannelErrorTest\.RunningOutOfHandlesIsTooManyFiles|HugeFatTest\.DirReadsOnlyWhatItNeedsWithin64MiB|FluxImagesTest\.HostileCapturesGiveOneLineAndNothingElse)$$
.PHONY: unit-asan-build unit-asan-suites
unit-asan: unit-asan-build
	$(MAKE) --no-print-directory unit-asan-suites

unit-asan-build: deps
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DDISKCAT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

unit-asan-suites:
	cd $(ASAN_BUILD) && $(CTEST) -j $(JOBS) -L '^unit$$' -E '$(ASAN_SKIPPED)'

# The FAT reader's fuzzer, built with clang in its own build: fixed inputs in `make test`, a random
# run of FUZZ_SECONDS in `make fuzz`.
fuzz-replay: deps
	fuzz/run_fat_fuzzer.sh replay $(FUZZ_BUILD)

fuzz: deps
	fuzz/run_fat_fuzzer.sh fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Only the programs the demo runs, so that the first screen comes without building the tests.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target diskcat diskcat-cmd diskcat-find diskcat-merge diskcat-report
	scripts/demo.sh $(BUILD)

bench: all
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	scripts/bench.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
