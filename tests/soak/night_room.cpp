/*
 * Fills the machine's line with timed input and answers what the user types. One random generator
 * decides who speaks, what and when, so the same seed and the same calls give the same night.
 * schedule_talk and schedule_burst compose whole lines and hand them to schedule, which keeps the
 * input in time order; answer collects sent bytes up to each CR and has answer_line schedule the
 * reply. Presence and serials are settled while scheduling, not on delivery, so calls must move
 * forward in time for the serials to arrive in order.
 */
#include "night_room.h"

#include <algorithm>
#include <cstdio>

#include "support/test_system.h"

namespace chat3 {
namespace {

constexpr int MEMBERS = 90;  // more than the member list holds
constexpr int64_t ANSWER_DELAY_MS = 200;

const char* const SHORT_TEXTS[] = {
    "こんばんは～", "今日は寒いですね", "おひさしぶりです！", "ただいま", "(^_^)", "ねむい…",
    "lol", "ﾜﾗﾀ", "おやすみなさい", "9600bpsは速いなあ", "ﾃｽﾄ ﾃｽﾄ", "まさるさん、いますか",
    "カレー\tライス",  // the tab is dropped
};
const char* const PHRASES[] = {
    "昨日の夜、駅前の古本屋で昔のパソコン雑誌を見つけて、", "It was a long night of copying floppies, ",
    "ﾊﾝｶｸｶﾀｶﾅ ﾃﾞ ｶｲﾃﾐﾙﾄ ｺﾝﾅｶﾝｼﾞ ", "付録のディスクがまだ読めるかどうか試してみたところ、",
};
// What a hostile service may slip into a line. No line feed: the serial's line stays whole.
const char* const HOSTILE[] = {
    "\x1b[31m", "\x1b[2J", "\x1b]0;title\x07", "\x1b]52;c;?\x07", "\x1bP1$qm\x1b\\", "\x1b[6n", "\x05",
    "\x9b" "31m", "\x80", "\xa0", "\xfd\xfe\xff", "\x82", "\x82\x0d", "\x1a",
    "\x1b", "\x7f", "\x08\x08", "\x0c", "\x1b[?1049l", "\x1b_apc\x1b\\", "\x1bX sos \x1b\\", "\x1b^pm\x1b\\",
};

// Inserts at the place of its time among what is already scheduled.
void schedule(FakeMachine& m, int64_t at, std::string bytes) {
  // upper_bound puts an entry behind those of the same time, so the forty lines of one burst,
  // scheduled one by one for the same moment, keep their serials in order.
  auto it = std::upper_bound(m.line_input.begin(), m.line_input.end(), at,
                             [](int64_t t, const FakeMachine::Timed& e) { return t < e.at_ms; });
  m.line_input.insert(it, {at, std::move(bytes)});
}

}  // namespace

NightRoom::NightRoom(uint32_t seed) : rng_(seed), spoke_(MEMBERS, false) {
  for (int i = 0; i < MEMBERS; ++i) {
    char id[16];
    // The numbers stay distinct: they run in steps of 37 from 0 to 89 * 37 = 3293, so member 2 is
    // GST00074.
    std::snprintf(id, sizeof id, "GST%05d", i * 37 % 100000);
    std::string handle;
    switch (i % 4) {
      case 0: handle = "Guest" + std::to_string(i); break;
      case 1: handle = sj("ゆき") + std::to_string(i); break;
      case 2: handle = sj("ｹﾝ") + std::to_string(i); break;
      default: handle = sj("ひろし様") + std::to_string(i); break;
    }
    if (i == 7) handle = "SuperLongHandle_Over20Bytes";
    members_.push_back({id, handle, i < 25});
  }
}

size_t NightRoom::distinct_speakers() const { return static_cast<size_t>(std::count(spoke_.begin(), spoke_.end(), true)); }

std::string NightRoom::speaker(const NightMember& who) const { return "[" + who.id + ":01:" + who.handle + "]"; }

std::string NightRoom::serial() {
  char s[16];
  std::snprintf(s, sizeof s, "#%06d ", next_serial_++);
  return s;
}

std::string NightRoom::hostile_bytes() {
  std::string s;
  const int n = 1 + static_cast<int>(rng_() % 6);
  for (int i = 0; i < n; ++i) {
    // One value past the table stands for a NUL, which a C string in the table could not carry.
    const unsigned k = rng_() % (std::size(HOSTILE) + 1);
    if (k == std::size(HOSTILE)) s.push_back('\0');
    else s += HOSTILE[k];
    s += "x";
  }
  return s;
}

std::string NightRoom::talk_line(NightMember& who) {
  // Of 100 draws about 70 give a short text, 15 a long one and 15 hostile bytes. The long one has
  // at least 120 bytes; its limit is drawn anew on each pass.
  const unsigned kind = rng_() % 100;
  std::string text;
  if (kind < 70) {
    text = sj(SHORT_TEXTS[rng_() % std::size(SHORT_TEXTS)]);
  } else if (kind < 85) {
    while (text.size() < 120 + rng_() % 300) text += sj(PHRASES[rng_() % std::size(PHRASES)]);  // up to past 256 bytes
  } else {
    text = hostile_bytes();
  }
  return speaker(who) + serial() + text + (rng_() % 4 ? "\r\n" : "\n");
}

void NightRoom::schedule_talk(FakeMachine& m, int64_t from_ms, int64_t to_ms) {
  // The first line comes within 3 seconds, the next ones 400 to 5399 ms apart; to_ms itself is
  // left out.
  for (int64_t at = from_ms + static_cast<int64_t>(rng_() % 3000); at < to_ms; at += 400 + rng_() % 5000) {
    // Now and then a burst: forty lines at once, about 4 KB.
    const int lines = rng_() % 120 == 0 ? 40 : 1;
    for (int i = 0; i < lines; ++i) {
      NightMember& who = members_[rng_() % members_.size()];
      if (rng_() % 12 == 0) {
        who.present = !who.present;
        schedule(m, at, sj("＊ ") + who.handle + " (" + who.id + sj(who.present ? ") が入室しました " : ") が退室しました ") +
                            serial() + "\r\n");
        continue;
      }
      // An absent member says nothing and uses up no serial, so the numbering has no gaps.
      if (!who.present) continue;
      spoke_[static_cast<size_t>(&who - members_.data())] = true;
      schedule(m, at, talk_line(who));
    }
  }
}

void NightRoom::schedule_burst(FakeMachine& m, int64_t at_ms) {
  std::string burst;
  // Counts line ends, so absent members are drawn again until there are 100 lines; someone has to
  // be present for it to end.
  while (std::count(burst.begin(), burst.end(), '\n') < 100) {
    NightMember& who = members_[rng_() % members_.size()];
    if (who.present) burst += speaker(who) + serial() + sj(PHRASES[rng_() % std::size(PHRASES)]) + "\r\n";
  }
  schedule(m, at_ms, burst);
}

void NightRoom::answer_line(FakeMachine& m, const std::string& line) {
  const int64_t at = m.now + ANSWER_DELAY_MS;
  const std::string host = "[SYS00000:00:" + sj("ホスト") + "]";
  if (line.rfind("/U", 0) == 0) {
    std::string list = sj("ユーザー一覧") + "\r\nNo. CH ID       HANDLE\r\n";
    int n = 0;
    for (const NightMember& who : members_) {
      if (!who.present) continue;
      char row[64];
      std::snprintf(row, sizeof row, "%3d 01 %s ", ++n, who.id.c_str());
      list += row + who.handle + "\r\n";
    }
    list += sj("以上 ") + std::to_string(n) + sj(" 名") + "\r\n";
    schedule(m, at, list);
  } else if (line.rfind("/SEND ", 0) == 0 || line.rfind("/PROF ", 0) == 0) {
    schedule(m, at, host + "|" + line.substr(1, 4) + "| " + line.substr(6) + sj(" さんへ送りました") + "\r\n");
  } else if (!line.empty() && line[0] != '/') {
    schedule(m, at, "[" + std::string(USER_ID) + ":01:" + sj("まさる") + "]" + line + "\r\n");
  }
}

void NightRoom::answer(FakeMachine& m) {
  sent_ += m.line_output;
  const std::string fresh = std::move(m.line_output);
  m.line_output.clear();
  for (const char c : fresh) {
    // Text without its CR waits in partial_: "hel" in one call and "lo" with a CR in the next are
    // answered as "hello".
    if (c != '\r') {
      partial_.push_back(c);
      continue;
    }
    answer_line(m, partial_);
    partial_.clear();
  }
}

void serials_in(const std::string& text, std::vector<int>& out) {
  for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
    // A serial takes seven bytes from '#', and later ones would have even less room.
    if (at + 7 > text.size()) break;
    const std::string digits = text.substr(at + 1, 6);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    out.push_back(std::stoi(digits));
  }
}

}  // namespace chat3
