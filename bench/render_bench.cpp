// Cost of turning grid changes into terminal bytes: a typed character, a received line that
// scrolls the band by one row, a full repaint.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/platform.h"

namespace chat3 {
namespace {

// A busy chat screen: 21 rows of mixed text, the input line, the label row.
void fill_screen(Platform& p) {
  std::mt19937 rng(7);
  for (int r = 1; r <= 24; ++r) {
    at(p, r, 1);
    set_attribute(p, static_cast<uint8_t>(1 + r % 7));
    std::string s;
    while (s.size() < 76) s += (rng() % 3 == 0) ? std::string("\x8A\xBF\x8E\x9A") : std::string("chat ");
    put_text(p, s);
  }
  set_normal(p);
}

struct Fixture {
  Platform p;
  TerminalState term;
  RenderOptions opt;
  Fixture() {
    fill_screen(p);
    render_frame(term, p.console, opt);
  }
};

void BM_TypedCharacter(benchmark::State& state) {
  Fixture f;
  int col = 1;
  for (auto _ : state) {
    at(f.p, 22, col);
    put_char(f.p, 'a' + col % 26);
    sync_hardware_cursor(f.p);
    col = col % 79 + 1;
    benchmark::DoNotOptimize(render_frame(f.term, f.p.console, f.opt));
    f.p.console.scroll_count = 0;
  }
}
BENCHMARK(BM_TypedCharacter);

void BM_ReceivedLineScrollsTheBand(benchmark::State& state) {
  Fixture f;
  size_t bytes = 0;
  long n = 0;
  for (auto _ : state) {
    scroll_up(f.p, 1, 21);
    at(f.p, 21, 1);
    put_text(f.p, "\x82\xA0\x82\xA2\x82\xA4 received line " + std::to_string(++n));
    const std::string out = render_frame(f.term, f.p.console, f.opt);
    bytes += out.size();
    f.p.console.scroll_count = 0;
  }
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReceivedLineScrollsTheBand);

void BM_FullRepaint(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.term.valid = false;
    benchmark::DoNotOptimize(render_frame(f.term, f.p.console, f.opt));
  }
}
BENCHMARK(BM_FullRepaint);

}  // namespace
}  // namespace chat3

BENCHMARK_MAIN();
