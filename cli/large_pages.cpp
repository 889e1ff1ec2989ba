// Large buffers, a script held whole, its fixed text, a diff, its lines,
// ask for huge pages where the system gives them on request (Linux's
// transparent huge pages set to "madvise"): touching hundreds of megabytes
// a 4 KiB page at a time costs more than the work done on them. The rest
// is malloc's as before.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;  // x86-64's
// Smaller blocks would hold one huge page at most, and most are reused.
constexpr std::size_t kAdvised = 4 * kHugePage;

void* Allocate(std::size_t size) {
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) {
#ifdef MADV_HUGEPAGE
      if (size >= kAdvised) {
        // The whole huge pages inside the block, before any is touched.
        const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kHugePage - 1);
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
      }
#endif
      return p;
    }
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

// Every form of new and delete but the aligned ones, so that each block
// is freed by the allocator that gave it, whatever runtime (a sanitizer's)
// replaces the rest; the aligned ones keep to theirs.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
