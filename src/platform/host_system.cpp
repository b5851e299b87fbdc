// The host machine's processes and environment: the command interpreter, background
// commands for the input method, the program's own path.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_machine.h"
#include "platform/host_safety_net.h"

namespace chat3 {

void default_signals() {
  for (int sig : HANDLED_SIGNALS) signal(sig, SIG_DFL);
  for (int sig : IGNORED_SIGNALS) signal(sig, SIG_DFL);
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void close_the_rest() {
  if (close_range(3, ~0U, 0) != 0) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  }
}

namespace {

void attach(int fd, int target) {
  if (fd >= 0 && fd != target) dup2(fd, target);
}

// In a child about to run something of its own: /dev/null on 0 to 2, nothing else open.
void only_null_descriptors() {
  const int null = ::open("/dev/null", O_RDWR);
  attach(null, STDIN_FILENO);
  attach(null, STDOUT_FILENO);
  attach(null, STDERR_FILENO);
  if (null > STDERR_FILENO) ::close(null);
  close_the_rest();
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool executable_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

int HostMachine::run_command(const std::string& interpreter, const std::string& text, const std::string& directory) {
  // While the command runs, the keys typed at the terminal are the command's: Ctrl-C is for
  // it alone, and Ctrl-Z stops the command together with the program, as a shell job.
  struct sigaction old_int {}, old_quit {}, old_tstp {}, ignore {}, deflt {};
  ignore.sa_handler = SIG_IGN;
  deflt.sa_handler = SIG_DFL;
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigaction(SIGTSTP, &deflt, &old_tstp);

  const pid_t pid = fork();
  if (pid == 0) {
    default_signals();
    // The command runs on the console, even when standard input and output are the line.
    const int console = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (console >= 0) {
      attach(console, STDIN_FILENO);
      attach(console, STDOUT_FILENO);
      attach(console, STDERR_FILENO);
      if (console > STDERR_FILENO) ::close(console);
    }
    close_the_rest();
    // Only plain writes here: nothing that allocates between fork and exec.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      constexpr char CANNOT[] = "chat3: cannot change to ";
      if (::write(STDERR_FILENO, CANNOT, sizeof CANNOT - 1) < 0 ||
          ::write(STDERR_FILENO, directory.data(), directory.size()) < 0 || ::write(STDERR_FILENO, "\n", 1) < 0) {
      }
    }
    if (text.empty()) {
      execlp(interpreter.c_str(), interpreter.c_str(), static_cast<char*>(nullptr));
    } else {
      execlp(interpreter.c_str(), interpreter.c_str(), "-c", text.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  const int status = pid > 0 ? wait_for(pid) : -1;
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigaction(SIGTSTP, &old_tstp, nullptr);
  return status;
}

void HostMachine::run_detached(const std::string& shell_text) {
  // Twice forked so that nothing is left to wait for: the command runs on by itself, with
  // no terminal and none of the program's descriptors.
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (fork() == 0) {
      default_signals();
      only_null_descriptors();
      execl("/bin/sh", "sh", "-c", shell_text.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (pid > 0) wait_for(pid);
}

bool HostMachine::run_notifier(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  if (notifier_pid_ > 0) {
    int status = 0;
    const pid_t r = waitpid(notifier_pid_, &status, WNOHANG);
    if (r == 0) return false;  // still running: at most one at a time
    notifier_pid_ = -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    default_signals();
    only_null_descriptors();
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return false;
  notifier_pid_ = pid;
  return true;
}

bool HostMachine::getenv(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  value = v;
  return true;
}

bool HostMachine::program_exists(const std::string& path) {
  if (path.empty()) return false;
  if (path.find('/') != std::string::npos) return executable_file(path);
  const char* search = std::getenv("PATH");
  std::string dirs = search != nullptr ? search : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (executable_file(dir + "/" + path)) return true;
    start = end + 1;
  }
  return false;
}

std::string HostMachine::executable_path() {
  std::vector<char> buf(4096);
  const ssize_t k = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (k <= 0) return {};
  return std::string(buf.data(), static_cast<size_t>(k));
}

std::string HostMachine::working_directory() {
  std::vector<char> buf(4096);
  if (getcwd(buf.data(), buf.size()) == nullptr) return "/";
  return buf.data();
}

}  // namespace chat3
