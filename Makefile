# The two commands: `make run` and `make test`. Both install what is missing,
# then build.
BUILD ?= build
WINDOWS_BUILD = $(BUILD)-windows
JOBS ?= $(shell nproc)
VERSION = $(shell awk '/^project.ahk-pitfalls VERSION/ { print $$3 }' CMakeLists.txt)
LINUX_PACKAGES = cmake make g++ qt6-base-dev qt6-qpa-plugins libgtest-dev fonts-liberation \
  libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
# The editor test runs the language server under Neovim's own client; the
# documents' examples run with Python, in throwaway Git repositories; SARIF
# logs are validated with Python's JSON Schema validator and the SARIF
# multitool, which comes from npm (with Debian's npm when there is none).
# The window's label is tried with DejaVu alone as well.
TEST_PACKAGES = neovim python3 python3-jsonschema git pre-commit fonts-dejavu-core $(if $(shell command -v npm),,npm)
SARIF_MULTITOOL = @microsoft/sarif-multitool@5.7.0
SARIF_TOOLS = $(abspath $(BUILD))/sarif-tools
# The Windows programs are cross-built with mingw-w64 and tested under Wine.
WINDOWS_PACKAGES = cmake make g++ g++-mingw-w64-x86-64-posix googletest libcli11-dev \
  nlohmann-json3-dev libtomlplusplus-dev wine wine64 xvfb wixl msitools

.PHONY: all setup build run test sarif-tools package windows windows-build vscode vscode-packages vscode-test bench fuzz clean

all: build

setup:
	@sh scripts/setup-deps $(LINUX_PACKAGES)

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/ahk-pitfalls

windows-build:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# `make package` writes dist/ahk-pitfalls-cli_VERSION_amd64.deb (the command
# line alone, no Qt) and dist/ahk-pitfalls_VERSION_amd64.deb (the window,
# which depends on it) and checks them with lintian: an error fails,
# warnings are shown.
PACKAGE_PACKAGES = dpkg-dev file lintian
package: build
	@sh scripts/setup-deps $(PACKAGE_PACKAGES)
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error dist/ahk-pitfalls-cli_$(VERSION)_amd64.deb dist/ahk-pitfalls_$(VERSION)_amd64.deb

# `make windows` writes dist/ahk-pitfalls-VERSION-windows-x64.zip and the
# installer, dist/ahk-pitfalls-VERSION-windows-x64.msi.
windows:
	@sh scripts/setup-deps $(WINDOWS_PACKAGES)
	$(MAKE) windows-build
	cmake --build $(WINDOWS_BUILD) --target windows-zip windows-msi

# `make vscode` writes the extension's two packages,
# dist/ahk-pitfalls-vscode-VERSION-linux-x64.vsix and -win32-x64.vsix, each
# with its server: the Linux one linked statically (glibc, libstdc++ and
# libgcc), so that it runs on any x86-64 Linux; the Windows one built with
# mingw-w64, static as well. The extension's npm packages go into the build
# folder, never the source tree.
VSCODE_PACKAGES = ripgrep chromium libkrb5-dev g++ make python3 curl
SERVER_STATIC = $(BUILD)-server-static
VSIX_LINUX = dist/ahk-pitfalls-vscode-$(VERSION)-linux-x64.vsix
vscode:
	@sh scripts/setup-deps $(WINDOWS_PACKAGES) $(VSCODE_PACKAGES) $(if $(shell command -v npm),,npm)
	$(MAKE) windows-build
	$(MAKE) vscode-packages

vscode-packages:
	cmake -S . -B $(SERVER_STATIC) -DAHK_NO_WINDOW=ON -DAHK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_EXE_LINKER_FLAGS=-static
	cmake --build $(SERVER_STATIC) -j $(JOBS) --target ahk-pitfalls-cli
	sh scripts/vscode-build $(BUILD)
	sh scripts/vscode-package $(BUILD) $(SERVER_STATIC)/cli/ahk-pitfalls-cli \
	  $(WINDOWS_BUILD)/cli/ahk-pitfalls-cli.exe
	sh scripts/vscode-package-check $(VERSION)

# The extension in VS Code itself: code-server in headless Chromium, set up
# once in $(BUILD)/vscode-e2e; the screenshots stay in $(BUILD)/vscode-e2e/shots.
vscode-test:
	bash scripts/vscode-e2e $(BUILD) $(VSIX_LINUX)

# Every package first, so that a user without root gets one install line
# and nothing is done. Window tests run on Qt's offscreen platform, so no
# display is needed. All but the window tests run once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, the checker's and the
# command line's once more with the plain loops instead of SSE2, and the
# Windows build's tests under Wine.
test:
	@sh scripts/setup-deps $(LINUX_PACKAGES) $(TEST_PACKAGES) $(PACKAGE_PACKAGES) $(WINDOWS_PACKAGES) $(VSCODE_PACKAGES)
	$(MAKE) sarif-tools
	@# code-server for the extension's test, set up while the rest builds
	@mkdir -p $(BUILD) && (bash scripts/vscode-setup $(BUILD)/vscode-e2e > $(BUILD)/vscode-setup.out 2>&1 &)
	cmake -S . -B $(BUILD) -DAHK_SARIF_TOOLS=$(SARIF_TOOLS) -DAHK_REQUIRE_TEST_TOOLS=ON
	$(MAKE) build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) package
	sh scripts/package-test $(BUILD) dist/ahk-pitfalls-cli_$(VERSION)_amd64.deb dist/ahk-pitfalls_$(VERSION)_amd64.deb
	cmake -S . -B $(BUILD)-asan -DAHK_NO_WINDOW=ON -DAHK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DAHK_SARIF_TOOLS=$(SARIF_TOOLS) -DAHK_REQUIRE_TEST_TOOLS=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)-portable -DAHK_NO_WINDOW=ON -DAHK_PORTABLE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DAHK_SARIF_TOOLS=$(SARIF_TOOLS) -DAHK_REQUIRE_TEST_TOOLS=ON
	cmake --build $(BUILD)-portable -j $(JOBS)
	ctest --test-dir $(BUILD)-portable --output-on-failure -j $(JOBS)
	$(MAKE) windows-build
	JOBS=$(JOBS) sh scripts/windows-tests $(WINDOWS_BUILD)
	$(MAKE) vscode-packages
	$(MAKE) vscode-test

# No lock file: it would only record where the packages came from.
sarif-tools:
	@test -x $(SARIF_TOOLS)/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool || { \
	  npm install --prefix $(SARIF_TOOLS) --no-save --no-package-lock --no-audit --no-fund \
	    $(SARIF_MULTITOOL) && \
	  chmod u+x $(SARIF_TOOLS)/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool; }

# `make bench` generates its inputs once (BENCH_MB, BENCH_LONG_MB and
# BENCH_SCRIPTS set their sizes) and prints the table.
bench: setup
	@sh scripts/setup-deps libbenchmark-dev time
	cmake -S . -B $(BUILD)-bench -DAHK_BENCH=ON -DAHK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)-bench -j $(JOBS)
	bench/run $(BUILD)-bench

# `make fuzz FUZZ_SECONDS=600` runs each fuzz target for that long.
FUZZ_SECONDS ?= 60
FUZZ_DIR = $(BUILD)-fuzz
fuzz: setup
	@sh scripts/setup-deps clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DAHK_FUZZ=ON -DAHK_NO_WINDOW=ON -DAHK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/artifacts $(FUZZ_DIR)/work/check_script $(FUZZ_DIR)/work/settings \
	  $(FUZZ_DIR)/work/ignore_comments $(FUZZ_DIR)/work/baseline $(FUZZ_DIR)/work/lsp \
	  $(FUZZ_DIR)/work/project_settings $(FUZZ_DIR)/work/script_check $(FUZZ_DIR)/work/fixes
	$(FUZZ_DIR)/fuzz/check_script_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/check_script fuzz/corpus/check_script
	$(FUZZ_DIR)/fuzz/settings_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=2000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/settings fuzz/corpus/settings
	$(FUZZ_DIR)/fuzz/ignore_comments_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/ignore_comments fuzz/corpus/ignore_comments
	$(FUZZ_DIR)/fuzz/baseline_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/baseline fuzz/corpus/baseline
	$(FUZZ_DIR)/fuzz/project_settings_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/project_settings fuzz/corpus/project_settings
	$(FUZZ_DIR)/fuzz/script_check_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/script_check fuzz/corpus/script_check
	$(FUZZ_DIR)/fuzz/lsp_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/lsp fuzz/corpus/lsp
	$(FUZZ_DIR)/fuzz/fixes_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4000 \
	  -artifact_prefix=$(FUZZ_DIR)/artifacts/ $(FUZZ_DIR)/work/fixes fuzz/corpus/fixes

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-portable $(WINDOWS_BUILD) $(SERVER_STATIC)
