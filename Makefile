# Two entry points: `make run` (the main job on the embedded default) and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO_DB ?= $(BUILD)/demo-hostdb

.PHONY: deps build run test test-asan test-asan-ci bench package clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-main.sh $(BUILD) $(DEMO_DB)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# The whole suite under AddressSanitizer (LeakSanitizer on) and
# UndefinedBehaviorSanitizer, in a build directory of its own.
test-asan: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 1800

# CI's share of it: the module's load/unload cycles and the lookup and report
# windows, whose leaks the ordinary build cannot see, with only their two test
# programs built, at -O1 with line tables only (a build directory of its own:
# these flags compile in about half the time, which CI's budget needs).
ASAN_CI_TESTS := ^(ModuleCycles|StockWindow|LookupDialogs|LookupSqlText|OperatorLookupTest|ReportLookupTest|WordSearchLookupTest)\.
test-asan-ci: deps
	@cmake -S . -B $(BUILD)-asan-ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=ON \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
	@cmake --build $(BUILD)-asan-ci -j $(JOBS) --target test_reports_stock test_lookup
	@cd $(BUILD)-asan-ci && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 1800 --no-tests=error -R '$(ASAN_CI_TESTS)'

bench: build
	@bash bench/run.sh $(BUILD)

# The Debian package of the three programs, the module and its libraries
# ($(BUILD)/orvex_VERSION_ARCH.deb); CPack's DEB generator.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
