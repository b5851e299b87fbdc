#include "heap_count.h"

#include <cstdlib>
#include <new>

namespace chat3 {
namespace {

// Each block carries a header before the bytes handed out: its size and whether it counted.
// Sixteen bytes keep the alignment malloc gives.
struct alignas(16) Header {
  size_t size;
  bool counted;
};
static_assert(sizeof(Header) == 16);

bool counting = false;
HeapCount live;

void* allocate(size_t n) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + (n ? n : 1)));
  if (!h) throw std::bad_alloc();
  h->size = n;
  h->counted = counting;
  if (counting) {
    ++live.blocks;
    live.bytes += static_cast<long>(n);
  }
  return h + 1;
}

void release(void* p) {
  if (!p) return;
  Header* h = static_cast<Header*>(p) - 1;
  if (h->counted) {
    --live.blocks;
    live.bytes -= static_cast<long>(h->size);
  }
  std::free(h);
}

}  // namespace

bool count_heap(bool on) {
  const bool was = counting;
  counting = on;
  return was;
}

HeapCount counted_heap() { return live; }

}  // namespace chat3

// The aligned forms are left to the library: they allocate and free through their own pair.
void* operator new(size_t n) { return chat3::allocate(n); }
void* operator new[](size_t n) { return chat3::allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return chat3::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return chat3::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { chat3::release(p); }
void operator delete[](void* p) noexcept { chat3::release(p); }
void operator delete(void* p, size_t) noexcept { chat3::release(p); }
void operator delete[](void* p, size_t) noexcept { chat3::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { chat3::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { chat3::release(p); }
