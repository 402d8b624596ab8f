// The user closing a running setup from outside: SIGTERM or SIGINT sent to
// the engine, or the run's time limit passing. The run ends as a cancel
// does: the teardown, the support folder removed, the reason journaled and
// an exit code that says so.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "scenario_fixture.h"

extern char** environ;

namespace {

using namespace qm::scenarios;
using Clock = std::chrono::steady_clock;

// A script that never ends by itself.
constexpr const char* kEndlessLoop =
    "Set Variable | COUNT | 0\n"
    "Label | AGAIN\n"
    "Set Variable | COUNT | x\n"
    "GoTo Label | AGAIN\n";

class CloseScenario : public PackageScenario {
 protected:
  // Starts the package's engine without waiting for it.
  pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& env) {
    std::vector<std::string> args = {(package_ / "setup.exe").string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"QUILLMARK_MACHINE=" + machine_.string()};
    environment.insert(environment.end(), env.begin(), env.end());
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("QUILLMARK_", 0) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // The process's exit status once it ended, or nothing when it has not
  // ended within the bound (it is then killed).
  std::optional<int> WaitFor(pid_t pid, std::chrono::seconds bound) {
    const auto until = Clock::now() + bound;
    for (;;) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      if (Clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits until the run is under way: its support folder exists.
  bool Running(pid_t pid) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
      if (SupportFoldersLeft()) {
        // The script's own lines run after run start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return ::waitpid(pid, nullptr, WNOHANG) == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(CloseScenario, AnEndlessLoopSentSigtermEndsWithItsSupportFolderRemoved) {
  Project(kEndlessLoop);
  Pack();
  for (const bool silent : {true, false}) {
    ForgetJournal();
    const pid_t pid = Spawn(silent ? std::vector<std::string>{"/s"} : std::vector<std::string>{}, {});
    ASSERT_TRUE(Running(pid));
    const auto sent = Clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // A generous bound: the run ends at its next line.
    const auto status = WaitFor(pid, std::chrono::seconds(20));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    ASSERT_TRUE(status.has_value()) << "still running";
    RecordProperty(silent ? "silent_ms" : "interactive_ms", static_cast<int>(took.count()));
    EXPECT_EQ(*status, 128 + SIGTERM);
    EXPECT_FALSE(SupportFoldersLeft());
    EXPECT_NE(Journal().find(" Run.Closed reason=\"SIGTERM\" exit=\"143\"\n"), std::string::npos)
        << Journal();
  }
}

TEST_F(CloseScenario, SigintClosesAWizardWaitingForAnAnswerThatNeverComes) {
  fs::copy(fs::path(QM_EXAMPLES) / "wizard", root_ / "project",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Pack();
  // The welcome page waits for a click that is held back for ten minutes.
  WriteFile(root_ / "answers.ini", "[Dialog welcome]\n<wait> = 600000\nNext =\n");
  const pid_t pid = Spawn({}, {"QUILLMARK_ANSWERS=" + (root_ / "answers.ini").string()});
  ASSERT_TRUE(Running(pid));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  const auto status = WaitFor(pid, std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 128 + SIGINT);
  EXPECT_FALSE(SupportFoldersLeft());
  const std::string journal = Journal();
  EXPECT_NE(journal.find(" Run.Closed reason=\"SIGINT\" exit=\"130\"\n"), std::string::npos)
      << journal;
  // The wizard went no further than the page it waited on.
  EXPECT_EQ(journal.find("Dialog.Show dialog=\"licence\""), std::string::npos);
}

TEST_F(CloseScenario, AnAnswersWaitLongerThanTheTimeLimitEndsTheRunTheSameWay) {
  fs::copy(fs::path(QM_EXAMPLES) / "wizard", root_ / "project",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Pack();
  WriteFile(root_ / "answers.ini", "[Dialog welcome]\n<wait> = 600000\nNext =\n");
  const pid_t pid = Spawn({}, {"QUILLMARK_ANSWERS=" + (root_ / "answers.ini").string(),
                               "QUILLMARK_TIME_LIMIT=2"});
  const auto status = WaitFor(pid, std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 124);
  EXPECT_FALSE(SupportFoldersLeft());
  EXPECT_NE(Journal().find(" Run.Closed reason=\"time limit\" exit=\"124\"\n"), std::string::npos)
      << Journal();
}

TEST_F(CloseScenario, AnEndlessSilentLoopEndsAtTheTimeLimit) {
  Project(kEndlessLoop);
  Pack();
  const pid_t pid = Spawn({"/s"}, {"QUILLMARK_TIME_LIMIT=1"});
  const auto status = WaitFor(pid, std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 124);
  EXPECT_FALSE(SupportFoldersLeft());
}

}  // namespace
