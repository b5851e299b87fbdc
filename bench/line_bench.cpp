// What one received line costs inside the program, without the terminal: assembly and
// handling into the single display area and into seven member windows, the text functions on
// its way (speaker split, piece cutting, Shift-JIS to UTF-8), storing it in the backscroll and
// searching the backscroll. Runs on the test machine; the log goes to a temporary directory.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "incoming/receiving_fixture.h"
#include "platform/charset.h"

namespace chat3 {
namespace {

// A chat line as a room sends it: a speaker, then Japanese mixed with ASCII, one screen row.
std::string chat_line(int speaker, long n) {
  return sj("[::member" + std::to_string(speaker) + "]こんばんは、今日の会議の件です no." + std::to_string(n) +
            " 明日もよろしく");
}

// The log holds a line until the program waits; the run flushes it at every idle moment,
// a flood lets lines gather. Flushing every 32 lines stands between the two.
constexpr long FLUSH_EVERY = 32;

void receive(ReceivingFixture& f, const std::string& bytes, long n) {
  f.feed(bytes);
  receive_byte(f.rs.incoming, 10);
  if (n % FLUSH_EVERY == 0) flush_log_if_idle(f.rs.files.log, f.screen);
}

// One line, byte by byte through assembly, then handled: member list, highlight check,
// display, backscroll, log.
void BM_ReceivedLine(benchmark::State& state) {
  const int windows = static_cast<int>(state.range(0));
  const int speakers = static_cast<int>(state.range(1));
  ReceivingFixture f;
  open_log(f.rs.files.log, f.rs.disk, f.screen, false);
  set_window_count(f.rs.windows, windows);
  redraw_windows(f.rs.windows, f.screen);
  std::vector<std::string> lines;
  for (int i = 0; i < 64; ++i) lines.push_back(chat_line(i % speakers, 1000 + i));
  long n = 0;
  for (auto _ : state) {
    receive(f, lines[n % lines.size()], n);
    ++n;
  }
  // A bench whose lines went nowhere measures nothing.
  const bool delivered = windows == 1 ? row_text(f.t.p, 21).find("no.") != std::string::npos
                                      : !window_entry(f.rs.windows, 1).handle.empty();
  if (!delivered) state.SkipWithError("the lines were not shown");
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_ReceivedLine)->ArgNames({"windows", "speakers"})->Args({1, 7})->Args({7, 7})->Args({7, 60})->Args({1, 60});

void BM_SplitSpeaker(benchmark::State& state) {
  const std::string pattern = sj("[::]");
  const std::string line = chat_line(3, 12345);
  for (auto _ : state) benchmark::DoNotOptimize(split_speaker(pattern, line));
}
BENCHMARK(BM_SplitSpeaker);

// A line of three rows cut into 79-column pieces.
void BM_CutPieces(benchmark::State& state) {
  const std::string text = chat_line(1, 1) + chat_line(2, 2) + chat_line(3, 3);
  int pieces = 0;
  for (auto _ : state) {
    std::string_view rest = text;
    while (!rest.empty()) {
      const ScreenPiece p = cut_piece(rest, PIECE_COLUMNS);
      benchmark::DoNotOptimize(p.piece.data());
      rest = p.rest;
      ++pieces;
    }
  }
  state.counters["pieces"] = benchmark::Counter(pieces, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CutPieces);

// A full 80-column row, as the screen shows it.
void BM_ShiftJisRowToUtf8(benchmark::State& state) {
  std::string row = sj("[::member1]");
  while (row.size() < 78) row += sj("日本語の") + "chat";
  row = std::string(cut_piece(row, 80).piece);
  row.resize(80, ' ');
  for (auto _ : state) benchmark::DoNotOptimize(sjis_to_utf8(row));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 80);
}
BENCHMARK(BM_ShiftJisRowToUtf8);

void BM_StoreLine(benchmark::State& state) {
  ReceivingFixture f;
  const std::string line = chat_line(4, 4242).substr(0, 80);
  for (auto _ : state) store_line(screen_of(f.rs), NORMAL_ATTR, line);
}
BENCHMARK(BM_StoreLine);

// A text that stands in no slot: every one of the 799 slots is looked at.
void BM_BackscrollSearch(benchmark::State& state) {
  ReceivingFixture f;
  f.rs.env.backlog_lines = 799;
  release_backscroll(screen_of(f.rs));
  reserve_backscroll(screen_of(f.rs));
  for (int i = 0; i < 900; ++i) store_line(screen_of(f.rs), NORMAL_ATTR, chat_line(i % 10, i));
  const std::string missing = sj("見つからない");
  for (auto _ : state) {
    if (search_backscroll(screen_of(f.rs), missing)) state.SkipWithError("found a text that was never stored");
  }
  state.counters["slots"] = f.rs.screen.backscroll.slot_count;
}
BENCHMARK(BM_BackscrollSearch);

}  // namespace
}  // namespace chat3

BENCHMARK_MAIN();
