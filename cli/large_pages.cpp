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
      if (size >= kAdvised) {
        // The whole huge pages inside the block, before any is touched.
        const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kHugePage - 1);
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
      }
      return p;
    }
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

// The other forms of new and delete come to these: new[] and the nothrow
// forms call them, and the aligned ones keep to aligned_alloc and free.
void* operator new(std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
