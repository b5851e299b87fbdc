// The members: what they say and when. Everything here draws on talk_rng alone,
// so one seed gives one conversation.
#include <array>

#include "room.h"
#include "sjis.h"

namespace chatroom {
namespace {

constexpr std::array SHORT_LINES = {
    "こんばんは～", "今日は寒いですね", "おひさしぶりです！", "ただいま",
    "お茶いれてきます", "(^_^)", "ねむい…", "それは知らなかった", "なるほどー",
    "週末どこか行きました？", "lol", "ﾜﾗﾀ", "おやすみなさい", "いまログを見てます",
    "9600bpsは速いなあ", "ﾃｽﾄ ﾃｽﾄ", "晩ご飯は カレー でした",
};

constexpr std::array PHRASES = {
    "昨日の夜、駅前の古本屋で昔のパソコン雑誌を見つけて、",
    "付録のディスクがまだ読めるかどうか試してみたところ、",
    "なんと半分くらいのファイルはちゃんと読めたんですよ。",
    "It was a long night of copying floppies, ",
    "ﾊﾝｶｸｶﾀｶﾅ ﾃﾞ ｶｲﾃﾐﾙﾄ ｺﾝﾅｶﾝｼﾞ ",
    "それで今度みんなで持ち寄って見せ合いっこしませんか。",
};

constexpr std::array MENTION_BEFORE = {"", "ねえ ", "あ、", ""};
constexpr std::array MENTION_AFTER = {"さん、こんばんは！", "さんはどう思います？", "さん いますか～",
                                      " おかえりなさい"};

constexpr std::array COLOUR_LINES = {
    "\x1b[1;31m赤い\x1b[0mお知らせ", "\x1b[32m緑\x1b[m と \x1b[1;34m青\x1b[m",
    "\x1b[7m反転してみた\x1b[0m", "\x1b[33;44mカラフル！\x1b[0m",
};

constexpr std::array INFO_ANSWERS = {
    "|INFO| 定期メンテナンス [毎週水曜 02:00-03:00] のお知らせ",
    "|MAIL| 新着メールが [1] 通あります",
};

uint32_t pick(Room& room, uint32_t n) { return room.talk_rng() % n; }

std::vector<Member*> with_presence(Room& room, bool present) {
  std::vector<Member*> v;
  for (Member& m : room.members)
    if (m.present == present) v.push_back(&m);
  return v;
}

std::string long_text(Room& room, size_t at_least) {
  std::string s;
  while (s.size() < at_least) s += sj(PHRASES[pick(room, PHRASES.size())]);
  return s;
}

void notice(Room& room, const Member& m, const char* what) {
  room.out += sj("＊ ") + m.handle + " (" + m.id + sj(") が") + sj(what) + "\r\n";
}

}  // namespace

int next_event_delay_ms(Room& room) {
  int mean = room.options.interval_ms < 4 ? 4 : room.options.interval_ms;
  return mean / 4 + static_cast<int>(pick(room, static_cast<uint32_t>(mean * 3 / 2)));
}

void member_event(Room& room) {
  std::vector<Member*> here = with_presence(room, true);
  std::vector<Member*> away = with_presence(room, false);
  uint32_t kind = pick(room, 100);
  if (here.empty() || (kind < 4 && !away.empty())) {
    Member* m = away[pick(room, away.size())];
    m->present = true;
    notice(room, *m, "入室しました");
    return;
  }
  Member& m = *here[pick(room, here.size())];
  if (kind < 8 && here.size() > 3) {
    m.present = false;
    notice(room, m, "退室しました");
    return;
  }
  std::string text;
  if (kind < 55) {
    text = sj(SHORT_LINES[pick(room, SHORT_LINES.size())]);
  } else if (kind < 67) {
    text = long_text(room, 100);  // wider than one screen row
  } else if (kind < 73) {
    text = long_text(room, 280);  // longer than a received line can hold
  } else if (kind < 86) {
    text = sj(MENTION_BEFORE[pick(room, MENTION_BEFORE.size())]) + room.user.handle +
           sj(MENTION_AFTER[pick(room, MENTION_AFTER.size())]);
  } else if (kind < 94) {
    text = sj(COLOUR_LINES[pick(room, COLOUR_LINES.size())]);
  } else {
    uint32_t k = pick(room, INFO_ANSWERS.size() + 1);
    std::string info = k < INFO_ANSWERS.size()
                           ? sj(INFO_ANSWERS[k])
                           : sj("|WHO| 現在の在室者数 [") + std::to_string(here.size() + 1) + sj("] 名");
    room.out += speaker_line(room, room.host, info);
    return;
  }
  room.out += speaker_line(room, m, text);
}

}  // namespace chatroom
