/*
 * Spawns the tool as a child process with both output streams sent to files, waits for it to end,
 * then reads the files back into the outcome. Because the output goes to files and not pipes, the
 * child cannot block on a full pipe while the parent sits in waitpid.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> words;
  std::stringstream in(text);
  for (std::string word; std::getline(in, word, separator);) {
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ToolOutcome RunTool(const std::vector<std::string>& args, const std::filesystem::path& workDir) {
  const std::filesystem::path outPath = workDir / "stdout.txt";
  const std::filesystem::path errPath = workDir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The emulator's words travel separated by '|'.
  std::vector<std::string> argvText = SplitText(CORVINA_TRACK_EMULATOR, '|');
  argvText.push_back(CORVINA_TRACK_EXE);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argvText, so that vector must stay unchanged until the
  // spawn has returned.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search: argv[0], the emulator when there is one and otherwise the
  // tool, has to be a usable path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ToolOutcome outcome;
  if (spawned != 0) {
    outcome.stderrText = std::string("cannot start ") + argv[0];
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exited = WIFEXITED(status);
  // WEXITSTATUS means something only after a normal exit; a child killed by a signal leaves code
  // at -1.
  if (outcome.exited) outcome.code = WEXITSTATUS(status);
  outcome.stdoutText = ReadText(outPath);
  outcome.stderrText = ReadText(errPath);
  return outcome;
}
