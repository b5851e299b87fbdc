#include "members/highlight.h"

#include "base/sjis_literal.h"
#include "members/member_list.h"
#include "screen/chooser.h"
#include "screen/pointer.h"
#include "screen/popups.h"

namespace chat3 {
namespace {

constexpr int HIGHLIGHT_FUNCTION = 23;

constexpr std::string_view MENU_OPTIONS = "_登__録 _削__除 _クリア _自分宛"_sjis;
constexpr std::string_view MENU_TITLE = "強調表示"_sjis;
constexpr std::string_view FULL = "登録数限界です"_sjis;
constexpr std::string_view REGISTER_TITLE = "強調表示登録"_sjis;
constexpr std::string_view DELETE_TITLE = "強調表示削除"_sjis;
constexpr std::string_view CLEAR_OPTIONS = "クリアしない クリア_する"_sjis;
constexpr std::string_view CLEAR_TITLE = "全ハンドル"_sjis;
constexpr std::string_view MENTION_OPTIONS = "強調しない 強調_する"_sjis;
constexpr std::string_view MENTION_TITLE = "自分宛発言"_sjis;

void register_handle(MembersState& m, Screen& s, int row, int col) {
  auto& list = m.highlight_list;
  int free_slot = -1;
  for (int i = 0; i < HIGHLIGHT_SLOTS && free_slot < 0; ++i)
    if (list[i].empty()) free_slot = i;
  if (free_slot < 0) {
    message_box(s, FULL);
    return;
  }
  if (real_member_count(m) == 0) {
    bell(s.platform);
    return;
  }
  const SpeakerField chosen = choose_real_member(m, s, REGISTER_TITLE, row, col);
  if (chosen.empty()) return;
  list[free_slot].assign(chosen.view());
  notice_registered(s);
}

void delete_handle(MembersState& m, Screen& s, int row, int col) {
  auto& list = m.highlight_list;
  std::array<int, HIGHLIGHT_SLOTS> slot_of{};
  int items = 0;
  begin_chooser(s, DELETE_TITLE, row, col);
  for (int i = 0; i < HIGHLIGHT_SLOTS; ++i) {
    if (list[i].empty()) continue;
    add_item(s, list[i].view());
    slot_of[items++] = i;
  }
  if (items == 0) {
    bell(s.platform);
    return;
  }
  if (!run_chooser(s, 1)) return;
  const int n = chosen_index(s.state.chooser);
  if (n < 1 || n > items) return;
  list[slot_of[n - 1]].clear();
  notice_deleted(s);
}

}  // namespace

bool is_highlighted(std::span<const Text<20>> highlights, std::string_view speaker) {
  if (speaker.empty()) return false;
  for (const auto& h : highlights)
    if (!h.empty() && h.view() == speaker) return true;
  return false;
}

void highlight_menu_function(MembersState& m, Screen& s, Environment& env, KeyTableView key_table) {
  hide_pointer(s);
  flush_input(s);
  const auto [row, col] = popup_position(s.platform, key_table, HIGHLIGHT_FUNCTION);
  int k0 = 1;
  for (;;) {
    const int k = choose_option(s, MENU_OPTIONS, MENU_TITLE, row, col, k0);
    if (k == 0) return;
    k0 = k;
    switch (k) {
      case 1: register_handle(m, s, row, col); break;
      case 2: delete_handle(m, s, row, col); break;
      case 3:
        if (choose_option(s, CLEAR_OPTIONS, CLEAR_TITLE, row, col, 1) == 2)
          for (auto& h : m.highlight_list) h.clear();
        break;
      case 4: {
        const int mention = choose_option(s, MENTION_OPTIONS, MENTION_TITLE, row, col, env.highlight_mentions + 1);
        if (mention != 0) env.highlight_mentions = static_cast<uint16_t>(mention - 1);
        break;
      }
      default: break;
    }
  }
}

}  // namespace chat3
