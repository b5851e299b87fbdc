// What the room says and how it answers: no I/O here, only texts queued for the line.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace chatroom {

enum class Format { Bracket, Paren, Angle };  // [ID:CH:HANDLE]  (ID,HANDLE)  HANDLE>

struct Member {
  std::string id;       // 3 letters and 5 digits
  std::string channel;  // two digits
  std::string handle;   // Shift-JIS
  bool present = true;
};

struct RoomOptions {
  Format format = Format::Bracket;
  bool echo = false;
  std::string id = "USR00001";
  std::string handle = "まさる";  // UTF-8 here, Shift-JIS in Room
  uint32_t seed = 0;
  bool quiet = false;
  int interval_ms = 1500;  // mean pause between two things the members do
  bool login = false;      // ask "login: " and "Password: " (no line feeds) before the room
};

enum class Login { asking_name, asking_password, in_room };

struct Room {
  RoomOptions options;
  bool echo = false;
  Member user;                  // the one at the other end of the line
  std::vector<Member> members;  // everybody else
  Member host;                  // the service's own voice for command answers
  std::string incoming;         // the user's line being received
  std::mt19937 talk_rng;        // drives the members only, so answers never shift the talk
  std::string out;              // bytes waiting to go out on the line
  Login login = Login::in_room;
};

Room make_room(const RoomOptions& options);

// Bytes chat3 sent. Echoes and answers are appended to room.out.
void take_user_bytes(Room& room, const char* bytes, size_t n);
// One thing a member does (a line, a join or a leave), appended to room.out.
void member_event(Room& room);
// Milliseconds until the next member event.
int next_event_delay_ms(Room& room);

// Exposed for the answers: one received line in the room's format, CR LF included.
std::string speaker_line(const Room& room, const Member& who, const std::string& text);

}  // namespace chatroom
