// The line to a service over telnet and in UTF-8, on the test machine: what reaches the
// receive ring, and what goes out on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/machine_rig.h"

namespace chat3 {
namespace {

const std::string IAC = "\xFF";
const std::string WILL = "\xFB", WONT = "\xFC", DO = "\xFD", DONT = "\xFE";
const std::string BINARY(1, '\0'), ECHO_OPT = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1F";
const std::string OUR_OFFERS = IAC + WILL + BINARY + IAC + DO + BINARY + IAC + DO + SGA;
const std::string GETA = "\x81\xAC";  // 〓 in Shift-JIS
const std::string A_SJIS = "\x82\xA0";     // あ
const std::string A_UTF8 = "\xE3\x81\x82";  // あ

struct NetworkLine : ::testing::Test {
  MachineRig t{false};
  Platform& p = t.p;
  FakeMachine& m = t.machine;

  void open(const std::string& port, const std::string& charset = "") {
    m.env["CHAT_PORT1"] = port;
    if (!charset.empty()) m.env["CHAT_LINE_CHARSET"] = charset;
    t.start();
    set_defaults(p);
    set_port(p, 0);
    open_line(p);
    ASSERT_TRUE(p.line.open);
    ASSERT_FALSE(open_failed(p));
  }
  // Each piece arrives in a read of its own.
  std::string receive_in_reads(const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
      m.receive(piece);
      pump_line(p);
    }
    std::string got;
    while (p.line.rx_count > 0) got += static_cast<char>(recv_byte(p));
    return got;
  }
  // What went out since the last call.
  std::string sent() {
    pump_line(p);
    std::string out = m.line_output;
    m.line_output.clear();
    return out;
  }
};

// Every way to cut `bytes` into two reads, and the cut into single bytes.
std::vector<std::vector<std::string>> every_cut(const std::string& bytes) {
  std::vector<std::vector<std::string>> cuts;
  for (size_t i = 1; i < bytes.size(); ++i) cuts.push_back({bytes.substr(0, i), bytes.substr(i)});
  std::vector<std::string> singles;
  for (char c : bytes) singles.push_back(std::string(1, c));
  cuts.push_back(singles);
  return cuts;
}

TEST_F(NetworkLine, ATcpPortConnectsWithoutTheSpeedAndPassesBytesUnchanged) {
  open("tcp:127.0.0.1:2323");
  EXPECT_TRUE(m.opens.empty());  // no device was opened, no speed set
  EXPECT_EQ(m.connects, std::vector<std::string>{"127.0.0.1|2323"});
  EXPECT_EQ(receive_in_reads({"a\xFF\xFF" + A_SJIS}), "a\xFF\xFF" + A_SJIS);
  send_line(p, "\xFF" + A_SJIS);
  EXPECT_EQ(sent(), "\xFF" + A_SJIS + "\r");
}

TEST_F(NetworkLine, TelnetOffersBinaryAndSgaAndDoublesIacOnTheWayOut) {
  open("telnet:127.0.0.1:23");
  EXPECT_EQ(sent(), OUR_OFFERS);
  // Until the service agrees to binary, a CR goes as CR NUL.
  send_line(p, "a");
  EXPECT_EQ(sent(), std::string("a\r\0", 3));
  receive_in_reads({IAC + DO + BINARY + IAC + WILL + BINARY + IAC + WILL + SGA});
  EXPECT_TRUE(p.line.codec.telnet.binary_in);
  EXPECT_TRUE(p.line.codec.telnet.binary_out);
  EXPECT_EQ(sent(), "");  // agreements to our own offers need no answer
  send_line(p, "\xFF" + A_SJIS);
  EXPECT_EQ(sent(), IAC + IAC + A_SJIS + "\r");
}

TEST_F(NetworkLine, TelnetIacIacIsOneByteAndCommandsAreTakenOutAcrossAnyCutOfTheReads) {
  open("telnet:127.0.0.1:23");
  sent();
  struct Case {
    std::string wire, data, answer;
  };
  const Case cases[] = {
      {"a" + IAC + IAC + "b", "a\xFF" "b", ""},
      // A negotiation inside a Shift-JIS character: the character stays whole.
      {"\x82" + IAC + WILL + ECHO_OPT + "\xA0", A_SJIS, IAC + DO + ECHO_OPT},
      {"x" + IAC + "\xF1" + "y", "xy", ""},  // NOP
  };
  for (const Case& c : cases) {
    bool first = true;
    for (const auto& cut : every_cut(c.wire)) {
      std::string shown;
      for (const std::string& piece : cut) shown += "[" + piece + "]";
      EXPECT_EQ(receive_in_reads(cut), c.data) << shown;
      // An offer is answered once; its repeats, already agreed, need no answer.
      EXPECT_EQ(sent(), first ? c.answer : "") << shown;
      first = false;
    }
  }
}

TEST_F(NetworkLine, TelnetRefusesEveryOptionButBinarySgaAndTheServicesEcho) {
  open("telnet:127.0.0.1:23");
  sent();
  struct Case {
    std::string request, answer;
  };
  const Case cases[] = {
      {IAC + DO + TTYPE, IAC + WONT + TTYPE},
      {IAC + WILL + NAWS, IAC + DONT + NAWS},
      {IAC + DO + NAWS, IAC + WONT + NAWS},
      {IAC + DO + ECHO_OPT, IAC + WONT + ECHO_OPT},  // the service echoes, we do not
      {IAC + WILL + "\xC8", IAC + DONT + "\xC8"},
      {IAC + DO + SGA, IAC + WILL + SGA},
      {IAC + WILL + ECHO_OPT, IAC + DO + ECHO_OPT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(receive_in_reads({c.request + "z"}), "z");
    EXPECT_EQ(sent(), c.answer);
  }
  EXPECT_TRUE(p.line.codec.telnet.service_echo);
  // A sub-negotiation of a refused option carries nothing into the data.
  EXPECT_EQ(receive_in_reads({IAC + "\xFA" + TTYPE + "\x01" + IAC + "\xF0" + "ok"}), "ok");
}

// libtelnet would inflate everything after a COMPRESS2 sub-negotiation, which we never
// agreed to: what follows it arrives as sent, and the protocol goes on being answered.
TEST_F(NetworkLine, AnUnaskedCompressionStartLosesNothingAfterIt) {
  open("telnet:127.0.0.1:23");
  sent();
  const std::string COMPRESS2 = "\x56", SB = "\xFA", SE = "\xF0";
  // Well formed; ended by a stray command; and opened after one (libtelnet then takes the
  // SB after the first sub-negotiation as a command of its own).
  const std::string starts[] = {IAC + SB + COMPRESS2 + IAC + SE, IAC + SB + COMPRESS2 + IAC + "~",
                                IAC + SB + "\x24" + std::string(1, '\0') + IAC + "\n" + SB + COMPRESS2 + IAC + SE};
  for (const std::string& start : starts) {
    for (const auto& cut : every_cut("a" + start + "hello" + IAC + DO + TTYPE)) {
      EXPECT_EQ(receive_in_reads(cut), "ahello");
      EXPECT_EQ(sent(), IAC + WONT + TTYPE);
    }
  }
}

TEST_F(NetworkLine, Utf8CharactersArriveAsShiftJisCutAnywhere) {
  open("/dev/fake-line", "UTF-8");
  struct Case {
    std::string utf8, sjis;
  };
  const Case cases[] = {
      {A_UTF8, A_SJIS},
      {"\xEF\xBD\xB1", "\xB1"},           // ｱ, half-width katakana
      {"\xE2\x91\xA0", "\x87\x40"},       // ①, a CP932 extension
      {"\xF0\x9F\x98\x80", GETA},         // an emoji CP932 lacks
      {"\xC3\xA9", GETA},                 // é, which CP932 lacks as well
      {"\x1B[0m\r\n", "\x1B[0m\r\n"},     // controls pass for the line assembly to judge
  };
  for (const Case& c : cases)
    for (const auto& cut : every_cut(c.utf8 + "!")) EXPECT_EQ(receive_in_reads(cut), c.sjis + "!") << c.utf8;
}

TEST_F(NetworkLine, TheParentsLineConvertsAsWell) {
  m.inherited = true;
  m.env["CHAT_LINE_CHARSET"] = "UTF-8";
  t.start();
  ASSERT_EQ(runtime_user_count(p), 2);
  EXPECT_EQ(receive_in_reads({"\xE3\x81", "\x82\r\n"}), A_SJIS + "\r\n");
  send_line(p, A_SJIS);
  EXPECT_EQ(sent(), A_UTF8 + "\r");
}

TEST_F(NetworkLine, AnInvalidUtf8SequenceIsOneGetaMark) {
  open("/dev/fake-line", "utf-8");
  struct Case {
    std::string utf8, sjis;
  };
  const Case cases[] = {
      {"\xE3\x81" "A", GETA + "A"},                // cut short by ASCII
      {"\xE3\x81" + A_UTF8, GETA + A_SJIS},        // cut short by the next character
      {"\x80", GETA},                              // a stray continuation byte
      {"\xC0\xAF", GETA + GETA},                   // an overlong form: neither byte starts anything
      {"\xED\xA0\x80", GETA + GETA + GETA},        // a surrogate
      {"\xF4\x90\x80\x80", GETA + GETA + GETA + GETA},  // beyond U+10FFFF
      {"\xFF" "b", GETA + "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(receive_in_reads({c.utf8}), c.sjis) << c.utf8;
}

TEST_F(NetworkLine, EverythingSentGoesOutAsUtf8) {
  open("/dev/fake-line", "UTF-8");
  send_line(p, "hi " + A_SJIS + "\xB1\x87\x40");
  EXPECT_EQ(sent(), "hi " + A_UTF8 + "\xEF\xBD\xB1\xE2\x91\xA0\r");
  // A character cut between two sends, and bytes that make no character.
  send_bytes(p, "\x82");
  EXPECT_EQ(sent(), "");
  send_bytes(p, "\xA0");
  EXPECT_EQ(sent(), A_UTF8);
  send_bytes(p, "\x82 \xFF");
  EXPECT_EQ(sent(), "\xE3\x80\x93 \xE3\x80\x93");
}

// A service that sends nothing but requests, and reads none of the answers.
TEST_F(NetworkLine, AFloodOfRequestsNeitherHoldsTheProgramNorPilesUpAnswers) {
  open("telnet:127.0.0.1:23");
  sent();
  m.line_write_room = 0;
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += IAC + DO + TTYPE;
  m.receive(flood + "ok");
  pump_line(p);
  EXPECT_FALSE(m.line_input.empty()) << "one pump went through the whole flood";
  const size_t most_kept = 5 * 1024;  // the outbound room, answers' share included
  for (int i = 0; i < 1000 && !m.line_input.empty(); ++i) {
    pump_line(p);
    EXPECT_LE(p.line.codec.outbound.size(), most_kept);
  }
  ASSERT_TRUE(m.line_input.empty());
  std::string got;
  while (p.line.rx_count > 0) got += static_cast<char>(recv_byte(p));
  EXPECT_EQ(got, "ok");
  // Once the service reads again, what was kept goes out, and the line still works.
  m.line_write_room = 1 << 30;
  const std::string answers = sent();
  EXPECT_LE(answers.size(), most_kept);
  EXPECT_EQ(answers.substr(0, 3), IAC + WONT + TTYPE);
  send_line(p, "hi");
  EXPECT_EQ(sent(), std::string("hi\r\0", 4));
}

TEST_F(NetworkLine, TypedTextWaitingForASlowServiceLeavesRoomForAnswers) {
  open("telnet:127.0.0.1:23");
  sent();
  m.line_write_room = 0;
  for (int i = 0; i < 3; ++i) {  // more than the outbound buffer takes, a ringful at a time
    send_bytes(p, std::string(1800, 'x'));
    pump_line(p);
  }
  m.receive(IAC + DO + NAWS);
  pump_line(p);
  m.line_write_room = 1 << 30;
  const std::string out = sent();
  EXPECT_NE(out.find(IAC + WONT + NAWS), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 5400);
}

TEST_F(NetworkLine, TelnetAndUtf8TogetherConvertAfterTheProtocol) {
  open("telnet:127.0.0.1:23", "UTF-8");
  sent();
  EXPECT_EQ(receive_in_reads({"\xE3" + IAC + "\xF1" + "\x81", "\x82"}), A_SJIS);
  receive_in_reads({IAC + DO + BINARY});
  send_line(p, A_SJIS);
  EXPECT_EQ(sent(), A_UTF8 + "\r");
}

TEST_F(NetworkLine, AConnectionTheServiceClosesIsALineThatWentAway) {
  open("telnet:127.0.0.1:23");
  m.receive("bye\r\n");
  m.line_dies_at_ms = m.now + 10;
  std::string got;
  for (int i = 0; i < 5; ++i) got += static_cast<char>(recv_byte(p));
  EXPECT_EQ(got, "bye\r\n");
  EXPECT_EQ(recv_byte(p), 0);
  EXPECT_TRUE(line_dead(p));
  close_line(p);
  EXPECT_EQ(m.closes, 1);
  EXPECT_EQ(p.line.codec.telnet.session, nullptr);
}

TEST(LineAddress, NetworkFormsAndDevices) {
  struct Case {
    const char* name;
    LineKind kind;
    bool valid;
    const char *host, *port;
  };
  const Case cases[] = {
      {"/dev/ttyS0", LineKind::device, true, "", ""},
      {"tcp:127.0.0.1:2323", LineKind::tcp, true, "127.0.0.1", "2323"},
      {"telnet:chat.example:23", LineKind::telnet, true, "chat.example", "23"},
      {"telnet:[::1]:23", LineKind::telnet, true, "::1", "23"},
      {"tcp:::1:23", LineKind::tcp, false, "", "23"},
      {"tcp:host", LineKind::tcp, false, "", ""},
      {"tcp::23", LineKind::tcp, false, "", "23"},
      {"tcp:host:0", LineKind::tcp, false, "host", "0"},
      {"tcp:host:65536", LineKind::tcp, false, "host", "65536"},
      {"tcp:host:telnet", LineKind::tcp, false, "host", "telnet"},
  };
  for (const Case& c : cases) {
    const LineAddress a = parse_line_address(c.name);
    EXPECT_EQ(a.kind, c.kind) << c.name;
    EXPECT_EQ(a.valid, c.valid) << c.name;
    if (c.kind == LineKind::device) {
      EXPECT_EQ(a.device, c.name);
    } else {
      EXPECT_EQ(a.host, c.host) << c.name;
      EXPECT_EQ(a.port, c.port) << c.name;
    }
  }
  EXPECT_EQ(address_text(parse_line_address("telnet:[::1]:23")), "[::1]:23");
}

}  // namespace
}  // namespace chat3
