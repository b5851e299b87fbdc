// The room on the other end of the line for a night on the test machine: many members who
// talk, join and leave, with long lines, hostile bytes and bursts, drawn from one seed; and
// the service's answers to what the user sends. Every member line carries a serial "#nnnnnn"
// so that the test can tell whether each one was shown, once and in order.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/fake_machine.h"

namespace chat3 {

struct NightMember {
  std::string id;      // 8 bytes
  std::string handle;  // Shift-JIS
  bool present = false;
};

class NightRoom {
 public:
  static constexpr const char* USER_ID = "USR00001";

  explicit NightRoom(uint32_t seed);

  // The members' talk from `from_ms` to `to_ms`, scheduled on the machine's line.
  void schedule_talk(FakeMachine& m, int64_t from_ms, int64_t to_ms);
  // A hundred lines at once, about 9 KB: more than twice what the line's receive ring holds.
  void schedule_burst(FakeMachine& m, int64_t at_ms);
  // Takes what the user sent since the last call off the machine's line and answers it: the
  // broadcast of a line, the user list for "/U", the reply to "/SEND" and "/PROF". Each
  // answer goes out a moment later.
  void answer(FakeMachine& m);
  // Every byte the user sent all night.
  const std::string& sent() const { return sent_; }

  // Members who have said something.
  size_t distinct_speakers() const;

 private:
  std::string speaker(const NightMember& who) const;
  std::string serial();
  std::string talk_line(NightMember& who);
  std::string hostile_bytes();
  void answer_line(FakeMachine& m, const std::string& line);

  std::mt19937 rng_;
  std::vector<NightMember> members_;
  std::vector<bool> spoke_;
  int next_serial_ = 0;
  std::string sent_;
  std::string partial_;  // a line the user has not ended yet
};

// Serials in `text`, in order ("#" and six digits).
void serials_in(const std::string& text, std::vector<int>& out);

}  // namespace chat3
