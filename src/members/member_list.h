// The member list: speakers seen in the room, and the addressing text built from one.
#pragma once
#include <string_view>

#include "base/text.h"
#include "state/incoming.h"
#include "state/members.h"

namespace chat3 {

struct RunState;

using AddressText = Text<40>;

// Only the two addressing words "皆さん" and "ＡＬＬ" (with IDs when offline); no bell.
void reset_member_list(RunState& rs);
// A speaker new to the list joins it (the bell rings with bell_mode 2); full at 60.
void add_member(RunState& rs, std::string_view handle);
int real_member_count(const RunState& rs);
// The handle blank-padded to its 20 bytes (cut at 20 bytes); the ID blank-padded to its 8.
void set_padded_handle(SpeakerField& field, std::string_view text);
void set_member_id(MemberEntry& e, std::string_view id);

// "メンバ選択" over all entries; empty when cancelled.
SpeakerField choose_member(RunState& rs, int row, int col);
// Entries 3 onwards under the caller's title; empty when cancelled or there are none.
SpeakerField choose_real_member(RunState& rs, std::string_view title, int row, int col);

// "＞" + name (+ "さん" unless it already ends in an honorific, is "ＡＬＬ", or the
// honorific is off); empty for a blank name.
AddressText address_prefix(std::string_view name, bool add_honorific);
AddressText address_prefix(const RunState& rs, std::string_view name);
bool has_honorific(std::string_view text);

// Function 24: pick a member and type the addressing text (sent at once unless Ctrl
// inverts send_on_select).
void select_member_function(RunState& rs);
// Function 25: clear the list, set the honorific and the sending.
void member_menu_function(RunState& rs);

}  // namespace chat3
