#include "room.h"

#include <algorithm>

#include "sjis.h"

namespace chatroom {
namespace {

Member member(const char* id, const char* channel, const char* handle_utf8) {
  return Member{id, channel, sj(handle_utf8), true};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits off the first blank-separated word of `rest`; `rest` keeps what follows the blanks after it.
std::string take_word(std::string& rest) {
  size_t b = 0;
  while (b < rest.size() && is_blank(rest[b])) ++b;
  size_t e = b;
  while (e < rest.size() && !is_blank(rest[e])) ++e;
  std::string word = rest.substr(b, e - b);
  while (e < rest.size() && is_blank(rest[e])) ++e;
  rest.erase(0, e);
  return word;
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const Member* find_present(const Room& room, const std::string& id) {
  if (room.user.id == id) return &room.user;
  for (const Member& m : room.members)
    if (m.present && m.id == id) return &m;
  return nullptr;
}

void plain_line(Room& room, const std::string& sjis_text) { room.out += sjis_text + "\r\n"; }

void answer(Room& room, const std::string& sjis_text) {
  room.out += speaker_line(room, room.host, sjis_text);
}

// "/U": everybody present; "/U 1", "/U 2": one channel; "/U WORD": handles or IDs containing WORD.
void user_list(Room& room, const std::string& arg) {
  std::vector<const Member*> chosen;
  auto consider = [&](const Member& m) {
    if (!m.present) return;
    bool take = true;
    if (arg.size() == 1 && arg[0] >= '1' && arg[0] <= '9')
      take = m.channel == "0" + arg;
    else if (!arg.empty())
      take = m.handle.find(arg) != std::string::npos || m.id.find(arg) != std::string::npos;
    if (take) chosen.push_back(&m);
  };
  consider(room.user);
  for (const Member& m : room.members) consider(m);
  if (chosen.empty()) {
    plain_line(room, sj("◆該当するユーザーはいません◆"));
    return;
  }
  plain_line(room, sj("ユーザー一覧"));
  plain_line(room, "No. CH ID       HANDLE");
  int n = 0;
  for (const Member* m : chosen) {
    char num[16];
    snprintf(num, sizeof num, "%3d", ++n);
    plain_line(room, std::string(num) + " " + m->channel + " " + m->id + " " + m->handle);
  }
  plain_line(room, sj("以上 ") + std::to_string(n) + sj(" 名"));
}

void send_private(Room& room, std::string rest) {
  std::string id = take_word(rest);
  if (id.empty() || rest.empty()) {
    answer(room, sj("|SEND| 書式は [/SEND ID 文章] です"));
    return;
  }
  const Member* to = find_present(room, id);
  if (!to) {
    answer(room, sj("|SEND| [") + id + sj("] は在室していません"));
    return;
  }
  answer(room, sj("|SEND| [") + id + "] " + to->handle + sj(" さんへ送りました"));
}

void profile(Room& room, std::string rest) {
  std::string id = take_word(rest);
  const Member* who = find_present(room, id);
  if (!who) {
    answer(room, sj("|PROF| [") + id + sj("] は見つかりません"));
    return;
  }
  answer(room, sj("|PROF| [") + id + sj("] のプロフィール"));
  plain_line(room, sj("  ハンドル  : ") + who->handle);
  plain_line(room, sj("  チャンネル: ") + who->channel);
  plain_line(room, sj("  ひとこと  : よろしくお願いします。"));
  plain_line(room, "------");
}

void command(Room& room, const std::string& line) {
  std::string rest = line;
  std::string word = upper_ascii(take_word(rest));
  if (word == "/U") {
    user_list(room, take_word(rest));
  } else if (word == "/SEND") {
    send_private(room, rest);
  } else if (word == "/PROF") {
    profile(room, rest);
  } else if (word == "/ECHO_ON" || word == "/ECHO_OFF") {
    room.echo = word == "/ECHO_ON";
    answer(room, sj(room.echo ? "|ECHO| エコー [ON]" : "|ECHO| エコー [OFF]"));
  } else {
    answer(room, sj("|ERR| [") + word + sj("] というコマンドはありません"));
  }
}

void user_line(Room& room, const std::string& line) {
  if (line.empty()) return;
  if (line[0] == '/')
    command(room, line);
  else
    room.out += speaker_line(room, room.user, line);
}

}  // namespace

Room make_room(const RoomOptions& options) {
  Room room;
  room.options = options;
  room.echo = options.echo;
  room.user = Member{options.id, "01", sj(options.handle), true};
  room.host = member("SYS00000", "00", "ホスト");
  room.members = {
      member("ABC12345", "01", "Taro"),
      member("NIF01111", "01", "ケン君"),
      member("KTA20002", "01", "ﾐﾕｷ"),
      member("NIF02222", "02", "ゆうこさん"),
      member("LNG00042", "02", "SuperLongHandle_Over20Bytes"),
      member("HON33333", "01", "ひろし様"),
      member("PTS44444", "02", "ぴーちゃん"),
  };
  room.members.back().present = false;  // joins later
  room.talk_rng.seed(options.seed);
  if (options.login) {
    room.login = Login::asking_name;
    room.out += "login: ";
  }
  return room;
}

std::string speaker_line(const Room& room, const Member& who, const std::string& text) {
  switch (room.options.format) {
    case Format::Paren: return "(" + who.id + "," + who.handle + ")" + text + "\r\n";
    case Format::Angle: return who.handle + "> " + text + "\r\n";
    case Format::Bracket: break;
  }
  return "[" + who.id + ":" + who.channel + ":" + who.handle + "]" + text + "\r\n";
}

// The login dialogue of a host: the name is echoed, the password is not.
void take_login_byte(Room& room, char c) {
  if (c == '\n') return;
  if (c != '\r') {
    if (room.login == Login::asking_name) room.out += c;
    return;
  }
  room.out += "\r\n";
  if (room.login == Login::asking_name) {
    room.login = Login::asking_password;
    room.out += "Password: ";
  } else {
    room.login = Login::in_room;
    room.out += sj("ようこそチャットルームへ") + "\r\n";
  }
}

void take_user_bytes(Room& room, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = bytes[i];
    if (room.login != Login::in_room) {
      take_login_byte(room, c);
      continue;
    }
    if (c == '\r') {
      if (room.echo) room.out += "\r\n";
      std::string line;
      line.swap(room.incoming);
      user_line(room, line);
    } else if (c != '\n') {
      if (room.echo) room.out += c;
      if (room.incoming.size() < 1024) room.incoming += c;
    }
  }
}

}  // namespace chatroom
