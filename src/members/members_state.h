// The members record: the member list used for addressing, highlighted handles and the
// user-list capture.
#pragma once
#include <array>

#include "base/speaker_field.h"
#include "platform/platform.h"

namespace chat3 {

constexpr int HIGHLIGHT_SLOTS = 10;
constexpr int MEMBER_SLOTS = 60;
constexpr int MEMBER_ID_BYTES = 8;

struct MemberEntry {
  std::array<char, MEMBER_ID_BYTES> id{};  // blank-padded ID, or 8 zero bytes when unknown
  SpeakerField handle;                     // blank-padded to 20 bytes
};

struct MemberList {
  std::array<MemberEntry, MEMBER_SLOTS> entries{};
  int member_count = 0;  // entries 1 and 2 are the two addressing words
  int last_member_choice = 1;
};

// Where the capture of the service's user list stands.
enum class UserListState : uint8_t {
  idle,             // no list expected
  awaiting_header,  // a "/U" went out; its header line is awaited
  collecting,       // the header was seen: list lines join the member list
};

struct MembersState {
  MemberList list;
  int member_menu_choice = 1;  // the member menu's cursor, the item used last
  // Registered handles as the member list holds them (20 bytes, blank-padded); empty: free.
  std::array<Text<20>, HIGHLIGHT_SLOTS> highlight_list{};
  UserListState user_list_state = UserListState::idle;
  int last_id_choice = 0;  // the ID chooser's item chosen last; 1 after each "/U"
};

}  // namespace chat3
