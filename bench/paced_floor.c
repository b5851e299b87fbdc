/* The paced floor: the least a program must do for each received chat line. It reads
 * Shift-JIS lines from the line device, converts each one to UTF-8, splits off the speaker
 * ("[::name]"), keeps the last 200 lines, appends the line to a log and draws it at the foot
 * of a scrolling band of rows 1-21. bench/run builds it and measures chat3 against it.
 *
 *   paced_floor LINE-DEVICE LOG-FILE
 */
#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { KEPT = 200, LINE_MAX_BYTES = 2048, SPEAKER_MAX = 20 };

static char kept[KEPT][LINE_MAX_BYTES];
static char speakers[KEPT][SPEAKER_MAX + 1];
static int next_slot;

static void put(int fd, const char *s, size_t n) {
  while (n > 0) {
    const ssize_t k = write(fd, s, n);
    if (k <= 0) return;
    s += k;
    n -= (size_t)k;
  }
}

static void one_line(iconv_t cd, int log_fd, const char *line, size_t n) {
  char utf8[LINE_MAX_BYTES * 2];
  char *in = (char *)line, *out = utf8;
  size_t in_left = n, out_left = sizeof utf8;
  iconv(cd, NULL, NULL, NULL, NULL);
  while (in_left > 0 && iconv(cd, &in, &in_left, &out, &out_left) == (size_t)-1) {
    if (out_left == 0) break;
    ++in; /* a byte that is no Shift-JIS is passed over */
    --in_left;
  }
  const size_t u = (size_t)(out - utf8);

  char *speaker = speakers[next_slot];
  speaker[0] = 0;
  if (n > 3 && memcmp(line, "[::", 3) == 0) {
    const char *end = memchr(line + 3, ']', n - 3);
    if (end && end - (line + 3) <= SPEAKER_MAX) {
      memcpy(speaker, line + 3, (size_t)(end - (line + 3)));
      speaker[end - (line + 3)] = 0;
    }
  }
  memcpy(kept[next_slot], line, n < LINE_MAX_BYTES ? n : LINE_MAX_BYTES);
  next_slot = (next_slot + 1) % KEPT;

  put(log_fd, line, n);
  put(log_fd, "\r\n", 2);

  char frame[LINE_MAX_BYTES * 2 + 16];
  memcpy(frame, "\r\n", 2);
  memcpy(frame + 2, utf8, u);
  put(STDOUT_FILENO, frame, u + 2);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: paced_floor LINE-DEVICE LOG-FILE\n");
    return 2;
  }
  const int line_fd = open(argv[1], O_RDWR | O_NOCTTY);
  const int log_fd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (line_fd < 0 || log_fd < 0) {
    perror("paced_floor");
    return 1;
  }
  struct termios t;
  if (tcgetattr(line_fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(line_fd, TCSANOW, &t);
  }
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == (iconv_t)-1) {
    perror("iconv_open");
    return 1;
  }
  put(STDOUT_FILENO, "\x1b[2J\x1b[1;21r\x1b[21;1H", 17);

  static char buf[65536 + LINE_MAX_BYTES];
  size_t held = 0;
  for (;;) {
    const ssize_t k = read(line_fd, buf + held, sizeof buf - held);
    if (k <= 0) break;
    held += (size_t)k;
    size_t start = 0;
    for (;;) {
      char *lf = memchr(buf + start, '\n', held - start);
      if (!lf) break;
      size_t end = (size_t)(lf - buf);
      const size_t next = end + 1;
      if (end > start && buf[end - 1] == '\r') --end;
      one_line(cd, log_fd, buf + start, end - start);
      start = next;
    }
    memmove(buf, buf + start, held - start);
    held -= start;
    if (held == sizeof buf) held = 0; /* a line longer than the buffer is dropped */
  }
  return 0;
}
