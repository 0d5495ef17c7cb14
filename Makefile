# Two entry points: `make run` (the main job on the embedded default) and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO_DB ?= $(BUILD)/demo-hostdb

.PHONY: deps build run test bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-main.sh $(BUILD) $(DEMO_DB)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
