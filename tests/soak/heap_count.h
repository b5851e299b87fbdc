// Heap blocks the code under test holds: every operator new of this test binary is counted
// while counting is on, and its delete is subtracted whenever it comes.
#pragma once
#include <cstddef>

namespace chat3 {

struct HeapCount {
  long blocks = 0;
  long bytes = 0;
  bool operator==(const HeapCount&) const = default;
};

// Allocations from now on count (true) or not (false); returns the previous setting.
bool count_heap(bool on);
// The blocks allocated while counting was on and not freed since.
HeapCount counted_heap();

// Counting off for the lifetime of the guard, as it was afterwards.
class HeapCountPaused {
 public:
  HeapCountPaused() : was_(count_heap(false)) {}
  ~HeapCountPaused() { count_heap(was_); }
  HeapCountPaused(const HeapCountPaused&) = delete;
  HeapCountPaused& operator=(const HeapCountPaused&) = delete;

 private:
  bool was_;
};

}  // namespace chat3
