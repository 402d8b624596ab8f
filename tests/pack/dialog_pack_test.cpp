// Dialogs of a project: compiled into the resource archive and shown back
// in their text notation, exactly.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "dialog_sources.h"
#include "dialogs/form_stream.h"
#include "pack_error.h"
#include "package.h"
#include "project_text.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;

// The example project in the source tree. Tests read it in place, or copy it with Wizard before
// changing files.
const fs::path kWizard = fs::path(QM_SOURCE_DIR) / "examples" / "wizard";
const char* const kWizardDialogs[] = {"welcome.dfm", "licence.dfm", "folder.dfm"};

class DialogPackTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in pattern in place and creates the folder, so root_ is a new,
  // empty folder for each test.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm-dialogs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A copy of the wizard example with some files replaced or added.
  fs::path Wizard(const std::map<std::string, std::string>& changes = {}) {
    // counter_ gives each copy and each build output its own folder, since Wizard and Build share
    // the one root_.
    const fs::path project = root_ / ("wizard" + std::to_string(++counter_));
    fs::copy(kWizard, project, fs::copy_options::recursive);
    for (const auto& [name, content] : changes) {
      // Creates any folder a change needs, so files under new subfolders such as support/ can be
      // added; an existing file of the same name is overwritten.
      fs::create_directories((project / name).parent_path());
      WriteFileBytes(project / name, content);
    }
    return project;
  }

  fs::path Build(const fs::path& project) {
    BuildOptions options;
    options.project = project;
    options.output = root_ / ("out" + std::to_string(++counter_));
    // The running test binary serves as the engine, and the archive library is taken from beside
    // it.
    options.engine = fs::read_symlink("/proc/self/exe");
    options.archiveLibrary = options.engine.parent_path() / "tul.lib";
    return BuildPackage(options);
  }

  fs::path root_;
  int counter_ = 0;
};

TEST_F(DialogPackTest, WizardDialogsSurviveTheRoundTrip) {
  const CodePage& cp = CodePage::Windows1252();
  const std::vector<ArchiveEntry> entries = CompileDialogs(kWizard / "dialogs", cp, std::nullopt);
  ASSERT_EQ(entries.size(), 6u);  // each dialog and its rules file
  for (const char* name : kWizardDialogs) {
    const std::string source = ReadFileBytes(kWizard / "dialogs" / name);
    auto compiled = std::find_if(entries.begin(), entries.end(),
                                 [&](const ArchiveEntry& e) { return e.name == name; });
    ASSERT_NE(compiled, entries.end()) << name;
    // Every compiled dialog must begin with the same three bytes.
    EXPECT_EQ(compiled->data.substr(0, 3), std::string("\xFF\x0A\x00", 3));
    // ExplainDialog must turn the binary form back into text identical to the source, byte for
    // byte.
    EXPECT_EQ(ExplainDialog(compiled->data, cp), source) << name;
  }
  // Through the package's archive, as --explain reads it.
  const fs::path exe = Build(kWizard);
  std::vector<std::string> notes;
  const std::vector<ProjectFile> explained =
      ExplainArchiveDialogs(exe.parent_path() / "setup.res", cp, notes);
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(explained.size(), 4u);  // three dialogs and the one rules file with rules
  for (const ProjectFile& file : explained) {
    EXPECT_EQ(file.content, ReadFileBytes(kWizard / file.name)) << file.name;
  }
}

TEST_F(DialogPackTest, DialogsTheEngineWouldRefuseAreRefused) {
  struct Case {
    std::map<std::string, std::string> files;
    const char* message;
  };
  // Each case builds a fresh wizard copy with these files added or replaced, and expects PackError
  // with exactly this text. support/Welcome.dfm clashes with dialogs/welcome.dfm despite the
  // different letter case.
  const Case cases[] = {
      {{{"dialogs/extra.dfm", "object Extra: TPoolTemplate\n  object L: TListView\n  end\nend\n"}},
       "dialogs/extra.dfm: Class TListView not found"},
      {{{"dialogs/extra.dfm", "object Extra: TPoolTemplate\n  Colour = clRed\nend\n"}},
       "dialogs/extra.dfm: Error reading Extra.Colour: Property Colour does not exist"},
      {{{"dialogs/extra.dfm", "object Extra: TPoolTemplate\n  Caption = 'open\nend\n"}},
       "dialogs/extra.dfm:2: string not closed on its line"},
      {{{"dialogs/orphan.dfm.tulf", ""}}, "dialogs/orphan.dfm.tulf: no dialog orphan.dfm beside it"},
      {{{"dialogs/notes.txt", ""}}, "dialogs/notes.txt: only <name>.dfm and <name>.dfm.tulf belong here"},
      {{{"support/Welcome.dfm", "compiled elsewhere"}},
       "support/Welcome.dfm and the dialog in dialogs/ would both be welcome.dfm in the archive"},
      {{{"dialogs/licence.dfm.tulf", "IF (A.B = \xE2\x88\x9E)  THEN  C.D := 1;\n"}},
       "dialogs/licence.dfm.tulf: a character the code page 1252 lacks"},
  };
  for (const Case& c : cases) {
    const fs::path project = Wizard(c.files);
    try {
      Build(project);
      ADD_FAILURE() << "built: " << c.message;
    } catch (const PackError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST_F(DialogPackTest, DamagedDefinitionIsANote) {
  // A .dfm under support/ that is not a definition still packs; only explaining the archive
  // reports it.
  const fs::path project = Wizard({{"support/broken.dfm", "not a definition"}});
  const fs::path exe = Build(project);
  std::vector<std::string> notes;
  const std::vector<ProjectFile> explained =
      ExplainArchiveDialogs(exe.parent_path() / "setup.res", CodePage::Windows1252(), notes);
  // The damaged definition adds no file, leaving the same four as the plain wizard.
  EXPECT_EQ(explained.size(), 4u);
  ASSERT_EQ(notes.size(), 1u);
  // rfind at position 0 is a starts-with test. The note names the file under dialogs/, although it
  // was written under support/.
  EXPECT_EQ(notes[0].rfind("dialogs/broken.dfm: Invalid stream format (at byte 0:", 0), 0u) << notes[0];
}

}  // namespace
}  // namespace qm::pack
