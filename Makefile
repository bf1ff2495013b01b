# The two commands of the README: `make run` starts CorvaEd, `make test` builds and runs every test.
PRESET ?= debug
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)
INSTALLED := $(BUILD)/installed

.PHONY: run test build configure deps fuzz clean

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# CorvaEd runs as installed: from its program folder, its servers registered for the user as
# RegisterCorvaDLL.exe registers them. A module whose host is not installed (the mail extension without a
# mail client) is left out with one line; one that cannot register is named on stderr with its reason, and
# CorvaEd starts all the same.
run: build
	cmake --install $(BUILD) --prefix $(INSTALLED) > /dev/null
	$(INSTALLED)/lib/corvane/RegisterCorvaDLL.exe || echo "Not every module registered (see above)."
	exec $(INSTALLED)/lib/corvane/CorvaEd

# The fuzz targets under clang with libFuzzer and the sanitizers, and only the libraries they link.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

clean:
	rm -rf build
