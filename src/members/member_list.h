// The member list: speakers seen in the room, and the addressing text built from one.
#pragma once
#include <string_view>

#include "base/speaker_field.h"
#include "base/text.h"
#include "members/members_state.h"
#include "screen/chooser.h"
#include "screen/screen.h"

namespace chat3 {

using AddressText = Text<40>;

// Only the two addressing words "皆さん" and "ＡＬＬ" (with IDs when offline); no bell.
void reset_member_list(MembersState& m, bool offline);
// A speaker new to the list joins it (the bell rings with bell_mode 2); full at 60.
void add_member(MembersState& m, Screen& screen, std::string_view handle);
int real_member_count(const MembersState& m);
// The handle blank-padded to its 20 bytes (cut at 20 bytes); the ID blank-padded to its 8.
void set_padded_handle(SpeakerField& field, std::string_view text);
void set_member_id(MemberEntry& e, std::string_view id);

// "メンバ選択" over all entries; empty when cancelled.
SpeakerField choose_member(MembersState& m, Screen& screen, int row, int col);
// Entries 3 onwards under the caller's title; empty when cancelled or there are none.
SpeakerField choose_real_member(const MembersState& m, Screen& screen, std::string_view title, int row, int col);

// "＞" + name (+ "さん" unless it already ends in an honorific, is "ＡＬＬ", or the
// honorific is off); empty for a blank name.
AddressText address_prefix(std::string_view name, bool add_honorific);
bool has_honorific(std::string_view text);

// Function 24: pick a member and type the addressing text (sent at once unless Ctrl
// inverts send_on_select).
void select_member_function(MembersState& m, Screen& screen, KeyTableView key_table);
// Function 25: clear the list, set the honorific and the sending.
// The two settings are written into `env`.
void member_menu_function(MembersState& m, Screen& screen, Environment& env, KeyTableView key_table, bool offline);

}  // namespace chat3
