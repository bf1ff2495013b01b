# The two commands of the README: `make run` starts CorvaEd, `make test` builds and runs every test.
PRESET ?= debug
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: run test build configure deps clean

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	@if [ -x $(BUILD)/editor/CorvaEd ]; then exec $(BUILD)/editor/CorvaEd; \
	else echo "CorvaEd is not built yet: the editor has not landed."; fi

clean:
	rm -rf build
