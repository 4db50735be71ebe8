# The two commands users need: `make demo` and `make test`. Both install what a fresh Debian
# machine lacks first; scripts/install-deps.sh does nothing when everything is there.
BUILD ?= build
PREFIX ?= /usr/local
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc)

.PHONY: all deps configure test demo install clean bench

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps.sh

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) -DDISKCAT_FUZZ=$(if $(shell command -v clang++),ON,OFF) -DCMAKE_BUILD_TYPE=Release

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Only the two programs the demo runs, so that the first screen comes without building the tests.
demo: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target diskcat diskcat-cmd
	scripts/demo.sh $(BUILD)

bench: all
	scripts/bench.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
