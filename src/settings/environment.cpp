// The settings block as the 512 bytes of CHAT.ENV: 16-bit numbers little-endian, text fields
// as length, start and data.
#include "settings/environment.h"

#include <cstring>

namespace chat3 {
namespace {

struct Writer {
  EnvironmentImage& image;
  size_t at = 0;
  void number(uint16_t v) {
    image[at] = static_cast<uint8_t>(v & 0xFF);
    image[at + 1] = static_cast<uint8_t>(v >> 8);
    at += 2;
  }
  template <size_t N>
  void text(const TextField<N>& f) {
    number(f.length);
    number(f.start);
    std::memcpy(image.data() + at, f.data.data(), N);
    at += N;
  }
  template <size_t N>
  void bytes(const std::array<uint8_t, N>& b) {
    std::memcpy(image.data() + at, b.data(), N);
    at += N;
  }
};

struct Reader {
  const EnvironmentImage& image;
  size_t at = 0;
  void number(uint16_t& v) {
    v = static_cast<uint16_t>(image[at] | image[at + 1] << 8);
    at += 2;
  }
  template <size_t N>
  void text(TextField<N>& f) {
    number(f.length);
    number(f.start);
    std::memcpy(f.data.data(), image.data() + at, N);
    at += N;
  }
  template <size_t N>
  void bytes(std::array<uint8_t, N>& b) {
    std::memcpy(b.data(), image.data() + at, N);
    at += N;
  }
};

// One list of the fields in file order serves both directions.
template <typename IO, typename Env>
size_t walk(IO& io, Env& e) {
  io.number(e.port);
  io.number(e.line_speed);
  io.number(e.use_mouse);
  io.number(e.show_commands);
  io.number(e.bell_mode);
  io.number(e.add_honorific);
  io.number(e.log_mode);
  io.number(e.auto_assign);
  io.number(e.monochrome);
  io.number(e.letter_keys);
  io.number(e.fep_control);
  io.text(e.log_dir);
  io.text(e.selection_file);
  io.text(e.delimiter_list);
  io.text(e.current_pattern);
  io.number(e.delimiter_index);
  io.number(e.time_mode);
  io.number(e.echo_mode);
  io.number(e.backlog_lines);
  io.number(e.highlight_mentions);
  io.bytes(e.reserved_308);
  io.number(e.send_on_select);
  io.bytes(e.reserved_439);
  return io.at;
}

}  // namespace

EnvironmentImage environment_image(const Environment& env) {
  EnvironmentImage image{};
  Writer w{image};
  walk(w, env);
  return image;
}

Environment environment_from_image(const EnvironmentImage& image) {
  Environment env;
  Reader r{image};
  walk(r, env);
  return env;
}

}  // namespace chat3
