/*
 * Checks the message-box, balloon and system-tray commands by running single script lines on a
 * sandbox machine, then reading back the variables they set and the events they journal.
 * Interactive turns silent mode off and gives the dialog and the taskbar the same window number,
 * so every expected window and taskbar event names that window. Cases that need a particular
 * machine load it with UseMachine before calling Interactive. Events, and the tray test's own
 * filter, cut each journal line down to the event name and its fields so that whole sequences can
 * be compared.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "dialogs/dialog_run_state.h"
#include "dialogs/tray.h"
#include "dialogs/host_state.h"
#include "script/script_error.h"
#include "script/script_fixture.h"
#include "text/text.h"

namespace qm {
namespace {

class InteractionTest : public ScriptTest {
 protected:
  // An empty PROGRESSMODE is the state that EndBalloon restores as the taskbar's normal state.
  // TITLE Sample is the text the tray tooltip and the overlay description show.
  void Interactive() {
    engine().startup.SilentMode = false;
    Set("PROGRESSMODE", "");
    Set("TITLE", "Sample");
    engine().dialogRun.modelessWindow = 4660;
    engine().host.taskbarWindow = 4660;
  }
  // The journal's events of one kind, in order, one per line.
  std::string Events(const std::string& event) {
    std::string found;
    std::istringstream lines(Journal());
    for (std::string line; std::getline(lines, line);) {
      size_t at = line.find(" " + event + " ");
      // Matching the name with a blank on both sides keeps Tray.Show from matching a longer name.
      // An event without fields ends the line instead: for the line "x Tray.Hide" (11 characters),
      // at becomes 11 - 9 - 1 = 1, the blank before the name.
      if (at == std::string::npos && EndsWith(line, " " + event))
        at = line.size() - event.size() - 1;
      // Text before the event name is dropped, so expectations need not spell out the start of a
      // journal line.
      if (at != std::string::npos) found += line.substr(at + 1) + "\n";
    }
    return found;
  }
};

// The machine's [MessageBox] Question entry names the button the sandbox presses, and the stored
// value is that button's word in upper case. The journal lists the buttons the number offers;
// number 7 has no set of its own and offers OK alone, as 1 does.
TEST_F(InteractionTest, MessageBoxesStoreTheWordOfTheButtonPressed) {
  struct Case {
    const char* buttons;
    const char* answer;
    const char* offered;
    const char* word;
  } cases[] = {
      {"0", "Abort", "Abort,Retry,Ignore", "ABORT"},
      {"0", "Retry", "Abort,Retry,Ignore", "RETRY"},
      {"0", "Ignore", "Abort,Retry,Ignore", "IGNORE"},
      {"1", "OK", "OK", "OK"},
      {"2", "Cancel", "OK,Cancel", "CANCEL"},
      {"3", "Retry", "Retry,Cancel", "RETRY"},
      {"4", "No", "Yes,No", "NO"},
      {"5", "Yes", "Yes,No,Cancel", "YES"},
      {"7", "OK", "OK", "OK"},  // no such buttons: OK alone
  };
  for (const auto& c : cases) {
    UseMachine("", std::string("[MessageBox]\nQuestion = ") + c.answer + "\n");
    Interactive();
    // The caption's $TITLE$ is expanded before it is journaled, and the icon 1 journals as
    // question. The target, given as $ANSWER$, still stores into ANSWER.
    RunLine("MessageBox", {"Title $TITLE$", "Question?", "1", c.buttons, "$ANSWER$"});
    EXPECT_EQ(Get("ANSWER"), c.word) << c.buttons << " " << c.answer;
    EXPECT_TRUE(Journaled(std::string("MessageBox caption=\"Title Sample\" text=\"Question?\" "
                                      "buttons=\"") +
                          c.offered + "\" icon=\"question\""))
        << Journal();
  }
}

// Icons 0 to 3 journal as information, question, warning and error; 4 journals no icon field.
// While the box shows, the taskbar is paused, except that an error icon with OK alone (buttons 1)
// shows the error state. Afterwards MARQUEE comes back as the indeterminate state, and
// PROGRESSMODE itself keeps its value.
TEST_F(InteractionTest, MessageBoxIconsAndTheTaskbarStateWhileShown) {
  struct Case {
    const char* icon;
    const char* buttons;
    const char* journaledIcon;  // nullptr: no icon
    const char* state;
  } cases[] = {
      {"0", "1", "information", "paused"}, {"1", "4", "question", "paused"},
      {"2", "1", "warning", "paused"},     {"3", "1", "error", "error"},  // an error with OK alone
      {"3", "4", "error", "paused"},       {"4", "1", nullptr, "paused"},
  };
  for (const auto& c : cases) {
    UseMachine("");
    Interactive();
    Set("PROGRESSMODE", "MARQUEE");
    RunLine("MessageBox", {"T", "M", c.icon, c.buttons, ""});
    const std::string box = Events("MessageBox");
    if (c.journaledIcon) {
      EXPECT_NE(box.find(std::string("icon=\"") + c.journaledIcon + "\""), std::string::npos)
          << box;
    } else {
      EXPECT_EQ(box.find("icon="), std::string::npos) << box;
    }
    EXPECT_EQ(Events("Taskbar.State"),
              std::string("Taskbar.State window=\"4660\" state=\"") + c.state +
                  "\"\nTaskbar.State window=\"4660\" state=\"indeterminate\"\n");
    EXPECT_EQ(Get("PROGRESSMODE"), "MARQUEE");
  }
}

// In a silent run the message box's icon, though not a number, raises no error, unlike the balloon
// numbers in the next test. The target variable keeps OK.
TEST_F(InteractionTest, SilentRunsShowNothingAndLeaveTheResult) {
  Interactive();
  engine().startup.SilentMode = true;
  Set("REBOOTNOW", "OK");
  RunLine("MessageBox", {"Restart", "Restart now?", "not a number", "4", "REBOOTNOW"});
  RunLine("MessageBalloon", {"Done", "Finished", "0", "10"});
  EXPECT_EQ(Get("REBOOTNOW"), "OK");
  EXPECT_FALSE(Journaled("MessageBox"));
  EXPECT_FALSE(Journaled("Tray."));
  EXPECT_FALSE(Journaled("Taskbar."));
}

// A letter, an empty field or a word in any of these number parameters throws ScriptError.
TEST_F(InteractionTest, NumbersThatAreNoIntegersAreErrors) {
  Interactive();
  EXPECT_THROW(RunLine("MessageBox", {"T", "M", "x", "1", ""}), ScriptError);
  EXPECT_THROW(RunLine("MessageBox", {"T", "M", "0", "", ""}), ScriptError);
  EXPECT_THROW(RunLine("MessageBalloon", {"T", "M", "0", "ten"}), ScriptError);
  // Balloon numbers are read even in silent runs.
  engine().startup.SilentMode = true;
  EXPECT_THROW(RunLine("MessageBalloon", {"T", "M", "?", "10"}), ScriptError);
}

// Windows XP still shows the box but journals no taskbar event at all: neither the box's paused
// and restored states nor the tray command's overlay.
TEST_F(InteractionTest, OldWindowsHasNoTaskbarProgress) {
  UseMachine("[Windows]\nRelease=Windows XP\n");
  Interactive();
  Set("PROGRESSMODE", "MARQUEE");
  RunLine("MessageBox", {"T", "M", "3", "1", ""});
  RunLine("System Tray", {"FALSE", "TRUE", "FALSE", "FALSE"});
  EXPECT_TRUE(Journaled("MessageBox"));
  EXPECT_FALSE(Journaled("Taskbar."));
  EXPECT_EQ(Get("PROGRESSMODE"), "MARQUEE");
}

// The seconds are held between 10 and 30, so 5 becomes 10, 60 becomes 30, 15 stays and -3 becomes
// 10. Balloon icons 0 to 3 journal as info, warning, error and none. Each balloon first shows the
// tray icon with TITLE as its tooltip.
TEST_F(InteractionTest, BalloonsShowAtTheTrayIconForTenToThirtySeconds) {
  struct Case {
    const char* seconds;
    const char* icon;
    const char* journaled;
  } cases[] = {
      {"5", "0", "icon=\"info\" seconds=\"10\""},
      {"60", "1", "icon=\"warning\" seconds=\"30\""},
      {"15", "2", "icon=\"error\" seconds=\"15\""},
      {"-3", "3", "icon=\"none\" seconds=\"10\""},
  };
  for (const auto& c : cases) {
    UseMachine("");
    Interactive();
    RunLine("MessageBalloon", {"Done", "Finished", c.icon, c.seconds});
    // Exactly one Tray.Show per case shows that each UseMachine starts a fresh journal.
    EXPECT_EQ(Events("Tray.Show"), "Tray.Show tooltip=\"Sample\"\n");
    EXPECT_EQ(Events("Tray.Balloon"),
              std::string("Tray.Balloon title=\"Done\" text=\"Finished\" ") + c.journaled +
                  " via=\"tray\"\n");
  }
  // Paused while the balloon shows; its end restores the state before.
  EXPECT_EQ(Get("PROGRESSMODE"), "PAUSE");
  // Only the last case's balloon is pending. EndBalloon clears the timer and restores the empty
  // PROGRESSMODE, which the taskbar shows as normal.
  ASSERT_TRUE(engine().host.balloonTimer);
  EndBalloon(engine());
  EXPECT_EQ(Get("PROGRESSMODE"), "");
  EXPECT_FALSE(engine().host.balloonTimer);
  EXPECT_EQ(Events("Taskbar.State"),
            "Taskbar.State window=\"4660\" state=\"paused\"\n"
            "Taskbar.State window=\"4660\" state=\"normal\"\n");
}

// On Windows 98 the balloon goes the legacy way; its 12 seconds are already inside the 10 to 30
// range and are kept.
TEST_F(InteractionTest, WindowsBeforeMeShowBalloonsTheLegacyWay) {
  UseMachine("[Windows]\nRelease=Windows 98\n");
  Interactive();
  RunLine("MessageBalloon", {"Done", "Finished", "0", "12"});
  EXPECT_TRUE(Journaled("seconds=\"12\" via=\"legacy\""));
}

// The four flags act in order. The first shows the tray icon and overlay, then hides the window.
// The second shows them without hiding. The third restores the window. The fourth removes icon and
// overlay and restores the window. Silent runs skip tray and taskbar but still hide and restore
// the window. Only the exact word TRUE counts, so the last case does nothing.
TEST_F(InteractionTest, TheSystemTrayCommandActsInParameterOrder) {
  struct Case {
    std::vector<std::string> parameters;
    bool silent;
    const char* journal;  // the tray, taskbar and window events in order
    bool hidden;
  } cases[] = {
      {{"TRUE", "FALSE", "FALSE", "FALSE"},
       false,
       "Tray.Show tooltip=\"Sample\"\n"
       "Taskbar.Overlay window=\"4660\" overlay=\"on\" description=\"Sample\"\n"
       "Window.Hide window=\"4660\"\n",
       true},
      {{"TRUE", "FALSE", "FALSE", "FALSE"}, true, "Window.Hide window=\"4660\"\n", true},
      {{"FALSE", "TRUE", "FALSE", "FALSE"},
       false,
       "Tray.Show tooltip=\"Sample\"\n"
       "Taskbar.Overlay window=\"4660\" overlay=\"on\" description=\"Sample\"\n",
       false},
      {{"FALSE", "TRUE", "FALSE", "FALSE"}, true, "", false},
      {{"TRUE", "FALSE", "TRUE", "FALSE"},
       true,
       "Window.Hide window=\"4660\"\nWindow.Restore window=\"4660\"\n",
       false},
      {{"FALSE", "FALSE", "FALSE", "TRUE"},
       false,
       "Tray.Hide\n"
       "Taskbar.Overlay window=\"4660\" overlay=\"off\" description=\"Sample\"\n"
       "Window.Restore window=\"4660\"\n",
       false},
      {{"true", "True", "yes", "-1"}, false, "", false},
  };
  for (const auto& c : cases) {
    UseMachine("");
    Interactive();
    engine().startup.SilentMode = c.silent;
    RunLine("System Tray", c.parameters);
    std::string journal;
    std::istringstream lines(Journal());
    for (std::string line; std::getline(lines, line);) {
      // A line is kept from the first family name it holds, in journal order, so tray, taskbar and
      // window events stay interleaved as they happened.
      for (const char* event : {" Tray.", " Taskbar.", " Window."}) {
        if (size_t at = line.find(event); at != std::string::npos)
          journal += line.substr(at + 1) + "\n";
      }
    }
    EXPECT_EQ(journal, c.journal) << c.parameters[0] << c.parameters[1] << c.silent;
    // hiddenInTray follows the last window action, so a hide followed by a restore leaves it
    // false.
    EXPECT_EQ(engine().host.hiddenInTray, c.hidden);
  }
}

}  // namespace
}  // namespace qm
