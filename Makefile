# The two commands: `make run` and `make test`. Both install what is missing,
# then build.
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_PACKAGES = cmake make g++ qt6-base-dev qt6-qpa-plugins libgtest-dev fonts-liberation

.PHONY: all setup build run test clean

all: build

setup:
	@sh scripts/setup-deps $(BUILD_PACKAGES)

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/ahk-pitfalls

# Window tests run on Qt's offscreen platform, so no display is needed.
test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
