/*
 * Builds packages from projects written into a temporary folder with BuildPackage, then reads the
 * appended payload back as the engine would, through ReadAppendedPayload and ReadPayload. The
 * tests check every payload section, the escapes in script parameters, the errors for projects
 * that cannot be packed, and the checks that mirror the engine's own compilation check. They also
 * cover stable derived identifiers, byte-identical rebuilds, the explain round trip, output folder
 * rules and the resource archive as the 7zz tool reads it. PackTest owns the root folder and a
 * counter that keeps project and output names unique, and Options points every build at the test
 * binary as engine.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "script/setup_payload.h"
#include "pack_error.h"
#include "package.h"
#include "payload_sections.h"
#include "project.h"
#include "project_text.h"
#include "project_writer.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Any ELF file serves as the engine: the test program itself.
fs::path SelfExecutable() { return fs::read_symlink("/proc/self/exe"); }

class PackTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary root. lib/tul.lib is written here once for Options to point
  // at, and its content is later checked to reach the output folder unchanged.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qm-pack-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    WriteFiles(root_ / "lib", {{"tul.lib", "archive library stand-in"}});
  }
  // Removes every project and output the test created.
  void TearDown() override { fs::remove_all(root_); }

  // Creates parent folders first, so names such as more/second.qms or support/sub/deeper/data.bin
  // work; a file of the same name is overwritten.
  static void WriteFiles(const fs::path& folder, const Files& files) {
    for (const auto& [name, content] : files) {
      fs::create_directories((folder / name).parent_path());
      WriteFileBytes(folder / name, content);
    }
  }

  // Writes into root_/name. Calling it twice with one name adds or overwrites files and keeps the
  // rest.
  fs::path Project(const std::string& name, const Files& files) {
    WriteFiles(root_ / name, files);
    return root_ / name;
  }

  // The output folder must not exist yet unless replace is set, so callers pass a fresh name for
  // each build.
  BuildOptions Options(const fs::path& project, const std::string& output) {
    BuildOptions options;
    options.project = project;
    options.output = root_ / output;
    options.engine = SelfExecutable();
    options.archiveLibrary = root_ / "lib" / "tul.lib";
    return options;
  }

  // Packs and reads the payload back as the engine does.
  SetupPayload PackAndRead(const Files& files, std::string* payloadText = nullptr) {
    // counter_ rises once per call and numbers both folders, so the first call in a test builds
    // into out1.
    const fs::path project = Project("p" + std::to_string(++counter_), files);
    const fs::path exe = BuildPackage(Options(project, "out" + std::to_string(counter_)));
    const std::string text = ReadAppendedPayload(exe);
    if (payloadText) *payloadText = text;
    SetupPayload payload(CodePage::Windows1252());
    // A status other than kComplete fails the test, but the payload is still returned to the
    // caller.
    EXPECT_EQ(ReadPayload(text, payload).status, PayloadStatus::kComplete);
    return payload;
  }

  fs::path root_;
  int counter_ = 0;
};

// The smallest project the checks accept: it has product and revision codes, whose absence is
// refused, and one script.
const Files kMinimal = {
    {"project.ini",
     "product-code = {11111111-2222-3333-4444-555555555555}\n"
     "revision-code = {11111111-2222-3333-4444-666666666666}\n"
     "script = main.qms\n"},
    {"main.qms", "Comment | hello\n"},
};

// Copies the base and replaces whole files by name without merging content, so a changed
// project.ini must repeat every setting it needs.
Files With(Files files, const Files& changes) {
  for (const auto& [name, content] : changes) files[name] = content;
  return files;
}

// A project that fills every section.
const Files kFullProject = {
    {"project.ini",
     "# every setting\n"
     "product-code = {11111111-2222-3333-4444-555555555555}\n"
     "title = Sample Product\n"
     "publisher = Sample Publisher\n"
     "contact = someone@example.invalid\n"
     "support-link = https://example.invalid/support\n"
     "update-link = https://example.invalid/update\n"
     "comments = Comments with = and ^| escaped\n"
     "version = 2.5.1\n"
     "build-mode = 2\n"
     "revision-code = {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\n"
     "language-prompt = yes\n"
     "default-language = German\n"
     "code-page = 1252\n"
     "total-size = 5000000000\n"
     "output = install.exe\n"
     "script = main.qms\n"
     "script = more/second.qms\n"},
    {"main.qms",
     "Set Variable | GREETING | Hello\n"
     "\n"
     "# a source comment, not a script line\n"
     "// {00000000-0000-0000-0000-000000000042} Set Variable | X | $\n"
     "Install Files | a | b | C:\\Target\n"},
    {"more/second.qms", "Terminate with Exit Code | 7\n"},
    {"variables.txt", "UAC = asInvoker\nSWID = a=b\n"},
    {"plugin-commands.txt", "My Plugin Command\n^e\n"},
    {"media-passwords.txt", "offline = Ab\nBLOCK1 = secret\n"},
    {"media-folders.txt",
     "main.qms:5 = OFFLINE\\\n{00000000-0000-0000-0000-000000000042} = F1\\\n"},
    {"component-sizes.txt", "Main = 1024\n"},
    {"media-files.txt", "BLOCK1 | 1A\\file.txt | BLOCK1\\G1\\1A\\\n"},
    {"command-headers.txt", "A1 = main.qms:5\nB2 = #3\n"},
    {"native-files.txt", "[G1]\nBLOCK1\\G1\\1A\\file.txt = bin\\\n[G2]\n"},
};

TEST_F(PackTest, WritesEverySection) {
  std::string text;
  const SetupPayload p = PackAndRead(kFullProject, &text);
  // Four commands. The blank line and the # line are not script lines, while the // line is a
  // command commented out, kept with its own braced identifier and flag C.
  ASSERT_EQ(p.commands.Count(), 4u);
  EXPECT_EQ(p.commands.Lines(), (StringList{"Set Variable", "Set Variable", "Install Files",
                                            "Terminate with Exit Code"}));
  EXPECT_EQ(p.identifiers[1], "{00000000-0000-0000-0000-000000000042}");
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.parameters.IndexOf(p.identifiers[i]) >= 0, true) << i;
  }
  // The list is flat: each command's identifier followed by its parameters, so the identifiers
  // mark where each line begins.
  const StringList parameters = {p.identifiers[0],
                                 "GREETING",
                                 "Hello",
                                 p.identifiers[1],
                                 "X",
                                 "$",
                                 p.identifiers[2],
                                 "a",
                                 "b",
                                 "C:\\Target",
                                 p.identifiers[3],
                                 "7"};
  EXPECT_EQ(p.parameters.Lines(), parameters);
  // A lone $ is stored in the payload text as $WILD_DOLLAR$ on its own CRLF line, and is read back
  // as $.
  EXPECT_NE(text.find("\r\n$WILD_DOLLAR$\r\n"), std::string::npos);
  EXPECT_EQ(p.commentFlags.Lines(), (StringList{"", "C", "", ""}));
  EXPECT_EQ(p.productCode, "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(p.productTitle, "Sample Product");
  EXPECT_EQ(p.pluginCommands, (StringList{"My Plugin Command", ""}));
  EXPECT_EQ(p.publisher, "Sample Publisher");
  EXPECT_EQ(p.contact, "someone@example.invalid");
  EXPECT_EQ(p.supportLink, "https://example.invalid/support");
  EXPECT_EQ(p.updateLink, "https://example.invalid/update");
  // ^| in project.ini becomes |, while the = inside the value stays as written; only the first =
  // separates the setting from its value.
  EXPECT_EQ(p.comments, "Comments with = and | escaped");
  EXPECT_EQ(p.productVersion, "2.5.1");
  // Name, value pairs; BLOCK1's value is exactly ScramblePassword("secret").
  EXPECT_EQ(p.mediaPasswords,
            (StringList{"offline", "1505", "BLOCK1", ScramblePassword("secret")}));
  // One entry per command. main.qms:5 is the Install Files line, command 2, and the braced
  // identifier is command 1; the rest stay empty.
  EXPECT_EQ(p.mediaFolders.Lines(), (StringList{"", "F1\\", "OFFLINE\\", ""}));
  EXPECT_EQ(p.buildMode, 2);
  EXPECT_EQ(p.componentSizes, (StringList{"Main", "1024"}));
  EXPECT_EQ(p.revisionCode, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  EXPECT_EQ(p.mediaFiles, (StringList{"BLOCK1", "1A\\file.txt", "BLOCK1\\G1\\1A\\"}));
  EXPECT_TRUE(p.languagePrompt);
  EXPECT_EQ(p.defaultLanguage, "German");
  // The reference main.qms:5 becomes its command index 2, while #3 is kept as the index 3.
  EXPECT_EQ(p.commandHeaders, (StringList{"A1", "2", "B2", "3"}));
  EXPECT_EQ(p.compilerVariables, (StringList{"UAC", "asInvoker", "SWID", "a=b"}));
  EXPECT_EQ(p.codePage, 1252);
  EXPECT_EQ(p.sourceMap.Lines(),
            (StringList{"main.qms*0", "main.qms*3", "main.qms*4", "more/second.qms*0"}));
  // The setting is taken as given, even above the 32-bit range.
  EXPECT_EQ(p.totalSize, 5000000000);
  // Each [group] becomes its name followed by NEWHEADER, then path, value pairs; the empty group
  // G2 still gets its header.
  EXPECT_EQ(p.nativeFiles, (StringList{"G1", "NEWHEADER", "BLOCK1\\G1\\1A\\file.txt", "bin\\", "G2",
                                       "NEWHEADER"}));
  // The output setting names the executable, and the resource archive takes the same base name.
  EXPECT_TRUE(fs::exists(root_ / "out1" / "install.exe"));
  EXPECT_TRUE(fs::exists(root_ / "out1" / "install.res"));
}

TEST_F(PackTest, DefaultsAndComputedTotalSize) {
  const SetupPayload p = PackAndRead(With(kMinimal, {{"data/a.bin", std::string(1000, 'a')},
                                                     {"data/sub/b.bin", std::string(24, 'b')}}));
  EXPECT_EQ(p.buildMode, 1);
  EXPECT_EQ(p.codePage, 1252);
  EXPECT_FALSE(p.languagePrompt);
  // Without a total-size setting the size is computed, and only the two data files count: 1000 +
  // 24 = 1024.
  EXPECT_EQ(p.totalSize, 1024);
  EXPECT_TRUE(p.pluginCommands.empty());
  // One empty media folder entry for the single command.
  EXPECT_EQ(p.mediaFolders.Lines(), (StringList{""}));
  EXPECT_TRUE(fs::exists(root_ / "out1" / "setup.exe"));
  // The data folder is copied into the output with its subfolders.
  EXPECT_EQ(ReadFileBytes(root_ / "out1" / "data" / "sub" / "b.bin"), std::string(24, 'b'));
  EXPECT_EQ(ReadFileBytes(root_ / "out1" / "tul.lib"), "archive library stand-in");
}

TEST_F(PackTest, ParameterEscapes) {
  struct Case {
    std::string source;  // parameter 1 as written in the script
    std::string engine;  // what the engine reads
  };
  // Whitespace around a parameter is trimmed unless written as ^s or an escaped space. $dollar$
  // and $Wild_Dollar$ standing alone, in any letter case, read back as $, but $DOLLAR$ inside
  // longer text stays. UTF-8 source is converted to code page 1252.
  const std::vector<Case> cases = {
      {"a ^| b", "a | b"},
      {"^^", "^"},
      {"one^ntwo", "one$NEWLINE$two"},
      {"$", "$"},
      {"$dollar$", "$"},
      {"$Wild_Dollar$", "$"},
      {"Cost: $DOLLAR$", "Cost: $DOLLAR$"},
      {"  padded  ", "padded"},
      {"^s kept ^s", "  kept  "},
      {"^ x^ ", " x "},
      {"", ""},
      {"^e", ""},
      {"a ^= b # c", "a = b # c"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
  };
  // Each source becomes parameter 1 of a Comment line followed by "end". Index 0 is the
  // identifier, and a third entry equal to "end" shows the line was split only at the unescaped
  // bars.
  for (const Case& c : cases) {
    const SetupPayload p =
        PackAndRead(With(kMinimal, {{"main.qms", "Comment | " + c.source + " | end\n"}}));
    ASSERT_EQ(p.parameters.Count(), 3u) << c.source;
    EXPECT_EQ(p.parameters[1], c.engine) << c.source;
    EXPECT_EQ(p.parameters[2], "end") << c.source;
  }
}

TEST_F(PackTest, RejectsWhatThePayloadCannotCarry) {
  struct Case {
    const char* name;
    Files changes;
    std::string message;  // part of the error text
  };
  // The scrambled text of a long password reaches a position whose exclusive
  // or with a digit gives a line feed.
  const std::string longPassword(40, '0');
  // Each case changes files of kMinimal, and its message need only appear somewhere in the error
  // text.
  const std::vector<Case> cases = {
      {"unknown escape", {{"main.qms", "Comment | ^q\n"}}, "main.qms:1: unknown escape \"^q\""},
      {"escape at end", {{"main.qms", "\nComment | a^\n"}}, "main.qms:2:"},
      {"outside the code page", {{"main.qms", "Comment | \xD0\x96\n"}}, "code page 1252"},
      {"no command", {{"main.qms", "| a\n"}}, "no command name"},
      {"unclosed identifier", {{"main.qms", "{1234 Comment\n"}}, "lacks its \"}\""},
      {"duplicate identifier",
       {{"main.qms",
         "{00000000-0000-0000-0000-000000000001} Comment\n"
         "{00000000-0000-0000-0000-000000000001} Comment | b\n"}},
       "already used by main.qms:1"},
      {"duplicate identifier ignoring case",
       {{"main.qms",
         "{0000000A-0000-0000-0000-000000000001} Comment\n"
         "{0000000a-0000-0000-0000-000000000001} Comment | b\n"}},
       "already used"},
      {"unknown setting",
       {{"project.ini", "script = main.qms\ncolour = red\n"}},
       "unknown setting \"colour\""},
      {"setting twice",
       {{"project.ini", "script = main.qms\ntitle = a\ntitle = b\n"}},
       "project.ini:3: \"title\" is set twice"},
      {"no script setting", {{"project.ini", "title = a\n"}}, "no \"script = <file>\""},
      {"missing script", {{"project.ini", "script = other.qms\n"}}, "no script other.qms"},
      {"script outside", {{"project.ini", "script = ../main.qms\n"}}, "inside the project"},
      {"bad build mode", {{"project.ini", "script = main.qms\nbuild-mode = 4\n"}}, "1, 2 or 3"},
      {"unknown code page",
       {{"project.ini", "script = main.qms\ncode-page = 437\n"}},
       "code page 437"},
      {"output with folder",
       {{"project.ini", "script = main.qms\noutput = a/b.exe\n"}},
       "without folder"},
      {"not a number",
       {{"project.ini", "script = main.qms\ntotal-size = lots\n"}},
       "decimal number"},
      {"list end as entry", {{"variables.txt", "$ = x\n"}}, "section 23"},
      {"list end as plug-in", {{"plugin-commands.txt", "$\n"}}, "section 7"},
      {"password with line break",
       {{"media-passwords.txt", "offline = " + longPassword + "\n"}},
       "section 14"},
      {"unknown line", {{"media-folders.txt", "main.qms:9 = X\\\n"}}, "is not a script line"},
      {"unknown identifier", {{"command-headers.txt", "A = {FF}\n"}}, "no script line has"},
      {"line index past end", {{"command-headers.txt", "A = #1\n"}}, "past the script's end"},
      {"pair without value", {{"variables.txt", "JUSTANAME\n"}}, "name = value"},
      {"triple of two", {{"media-files.txt", "a | b\n"}}, "media-files.txt:1"},
      {"native file before group", {{"native-files.txt", "a = b\n"}}, "before the first"},
      {"short source map", {{"source-map.txt", "a*1\nb*2\n"}}, "one entry per script line"},
  };
  // Every case gets its own project and output folder; counter_ keeps the names apart.
  for (const Case& c : cases) {
    const fs::path project =
        Project(std::string("bad") + std::to_string(++counter_), With(kMinimal, c.changes));
    const fs::path output = root_ / ("badout" + std::to_string(counter_));
    try {
      BuildPackage(Options(project, output.filename().string()));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.name << ": " << error.what();
    }
    // Nothing is written for a project that fails.
    EXPECT_FALSE(fs::exists(output)) << c.name;
  }
}

// The engine's own compilation check, the command names it knows and the
// instance codes, before anything is written: one script per way to fail,
// each refused at its line with the command and the reason, and the twins
// that pass.
TEST_F(PackTest, RefusesWhatTheEngineWouldRefuse) {
  struct Case {
    const char* name;
    Files changes;
    std::string message;  // the start of the error text; empty: packed
  };
  // The shared tail of every If and While line, so cases differ only in their variable and block
  // structure.
  const std::string condition = " | 0 | x | FALSE\n";
  // The cases come in twins. A label counts twice when one copy is commented out, yet a
  // commented-out unknown command passes. FOO tested before Set Variable fails but passes after
  // it. A misspelled plug-in command is matched against plugin-commands.txt for the suggestion.
  const std::vector<Case> cases = {
      {"a block left open",
       {{"main.qms", "Comment | a\nIf | TITLE" + condition}},
       "main.qms:2: \"If\": \"If\" blocks opened 1 times, closed 0 times"},
      {"a wizard loop left open",
       {{"main.qms", "Wizard Loop\nDisplay Dialog | one | WIZARD | TRUE | |\n"}},
       "main.qms:1: \"Wizard Loop\": \"If\" blocks opened 1 times"},
      {"a block closed across another",
       {{"main.qms", "While | TITLE" + condition + "If | TITLE" + condition + "Wend\nEnd\n"}},
       "main.qms:3: \"Wend\": closes a \"While\" block across another block's end"},
      {"an End without its If", {{"main.qms", "End\n"}}, "main.qms:1: \"End\": no open \"If\""},
      {"Break outside every loop", {{"main.qms", "Break\n"}}, "main.qms:1: \"Break\": outside"},
      {"a label given twice, once commented out",
       {{"main.qms", "Label | Retry\n// Label | RETRY\n"}},
       "main.qms:2: \"Label\": the label RETRY is defined twice"},
      {"a jump to a missing label",
       {{"main.qms", "GoTo Label | Nowhere\n"}},
       "main.qms:1: \"GoTo Label\": no label Nowhere"},
      {"a variable used before a line creates it",
       {{"main.qms", "If | FOO" + condition + "End\nSet Variable | FOO | 1\n"}},
       "main.qms:1: \"If\": the variable FOO is used before any line creates it"},
      {"the same test after the line that creates it",
       {{"main.qms", "Set Variable | FOO | 1\nIf | FOO" + condition + "End\n"}},
       ""},
      {"a result variable missing",
       {{"main.qms", "Mathematics | 1 | 2 | 0 |\n"}},
       "main.qms:1: \"Mathematics\": missing parameter 4"},
      {"a required parameter missing",
       {{"main.qms", "Install Files | a | b |\n"}},
       "main.qms:1: \"Install Files\": missing parameter 3"},
      {"a loop variable that exists already",
       {{"main.qms", "Set Variable | V | 1\nFor Each | V | , | a\nNext\n"}},
       "main.qms:2: \"For Each\": the loop variable V exists already"},
      {"a malformed expression",
       {{"main.qms", "Evaluate Expression | \"1\" = \"1\" AND | R\n"}},
       "main.qms:1: \"Evaluate Expression\": the expression"},
      {"another line inside a wizard loop",
       {{"main.qms", "Wizard Loop\nDisplay Dialog | one | WIZARD | TRUE | |\nSet Variable | X | 1\nEnd\n"}},
       "main.qms:3: \"Set Variable\": a wizard loop holds only"},
      {"a block closed in the second script file",
       {{"project.ini",
         "product-code = {11111111-2222-3333-4444-555555555555}\n"
         "revision-code = {11111111-2222-3333-4444-666666666666}\n"
         "script = main.qms\nscript = more.qms\n"},
        {"more.qms", "Comment | b\nEnd\n"}},
       "more.qms:2: \"End\": no open \"If\""},
      {"a command name in the wrong case",
       {{"main.qms", "set variable | A | 1\n"}},
       "main.qms:1: \"set variable\": no such command (did you mean \"Set Variable\"?)"},
      {"a command that does not exist",
       {{"main.qms", "Comment | a\n\nCopy Files | a | b\n"}},
       "main.qms:3: \"Copy Files\": no such command (did you mean \"Copy/Move Local Files\"?)"},
      {"a misspelled plug-in command",
       {{"main.qms", "Zip Folder | a\n"}, {"plugin-commands.txt", "Zip Folders\n"}},
       "main.qms:1: \"Zip Folder\": no such command (did you mean \"Zip Folders\"?)"},
      {"a declared plug-in command",
       {{"main.qms", "Zip Folders | a\n"}, {"plugin-commands.txt", "Zip Folders\n"}},
       ""},
      {"an unknown command commented out", {{"main.qms", "// Copy Files | a\n"}}, ""},
      {"a product code that is no GUID",
       {{"project.ini",
         "product-code = 11111111-2222-3333-4444-555555555555\n"
         "revision-code = {11111111-2222-3333-4444-666666666666}\nscript = main.qms\n"}},
       "project.ini:1: product-code must be a GUID in braces"},
      {"a revision code with a letter that is no digit",
       {{"project.ini",
         "product-code = {11111111-2222-3333-4444-555555555555}\n"
         "revision-code = {G1111111-2222-3333-4444-666666666666}\nscript = main.qms\n"}},
       "project.ini:2: revision-code must be a GUID in braces"},
      {"no revision code",
       {{"project.ini", "product-code = {11111111-2222-3333-4444-555555555555}\nscript = main.qms\n"}},
       "project.ini: no \"revision-code = {GUID}\" setting"},
  };
  // Packing with a nonempty message, or failing with an empty one, both fail the test; a refusal
  // must also leave no output folder.
  for (const Case& c : cases) {
    const fs::path project =
        Project(std::string("check") + std::to_string(++counter_), With(kMinimal, c.changes));
    const fs::path output = root_ / ("checkout" + std::to_string(counter_));
    try {
      BuildPackage(Options(project, output.filename().string()));
      EXPECT_EQ(c.message, "") << c.name << ": packed";
    } catch (const PackError& error) {
      EXPECT_FALSE(c.message.empty()) << c.name << ": " << error.what();
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message) << c.name;
      EXPECT_FALSE(fs::exists(output)) << c.name;
    }
  }
  // Unchecked, a refused script is packed as written: the engine's own
  // refusal is tested with it.
  BuildOptions options = Options(Project("unchecked", With(kMinimal, {{"main.qms", "End\n"}})),
                                 "unchecked-out");
  // With check off, the lone End line is packed and appears in the payload text.
  options.check = false;
  EXPECT_EQ(ReadAppendedPayload(BuildPackage(options)).find("End") != std::string::npos, true);
}

TEST_F(PackTest, DerivedIdentifiersAreStable) {
  const Files base = With(kMinimal, {{"main.qms", "Comment | a\nComment | a\nComment | b\n"}});
  // Two builds of the same project give the same identifiers, so they are reproducible.
  const SetupPayload first = PackAndRead(base);
  const SetupPayload again = PackAndRead(base);
  EXPECT_EQ(first.identifiers.Lines(), again.identifiers.Lines());
  // Identical lines still get distinct identifiers.
  EXPECT_NE(first.identifiers[0], first.identifiers[1]);
  for (const std::string& id : first.identifiers.Lines()) {
    // 38 characters: a 36-character GUID in braces.
    EXPECT_EQ(id.size(), 38u);
    EXPECT_EQ(id.front(), '{');
    // In this braced form, index 15 holds the version digit.
    EXPECT_EQ(id[15], '5');  // name-based
  }
  // A line inserted elsewhere, or a line commented out, keeps the others'.
  const SetupPayload edited = PackAndRead(
      With(base, {{"main.qms", "Comment | new\nComment | a\n// Comment | a\n\nComment | b\n"}}));
  EXPECT_EQ(edited.identifiers[1], first.identifiers[0]);
  EXPECT_EQ(edited.identifiers[2], first.identifiers[1]);
  EXPECT_EQ(edited.identifiers[3], first.identifiers[2]);
  // They belong to the product.
  const SetupPayload other =
      PackAndRead(With(base, {{"project.ini",
                               "product-code = {99999999-2222-3333-4444-555555555555}\n"
                               "revision-code = {11111111-2222-3333-4444-666666666666}\n"
                               "script = main.qms\n"}}));
  // A different product code changes the identifier of the same line.
  EXPECT_NE(other.identifiers[0], first.identifiers[0]);
}

TEST_F(PackTest, RebuildingGivesIdenticalBytes) {
  const fs::path project = Project("same", kFullProject);
  BuildOptions options = Options(project, "first");
  // latestTime is fixed; touching readme.txt's modification time between the builds then changes
  // neither the executable nor the archive.
  options.latestTime = 1700000000;
  WriteFiles(project, {{"support/readme.txt", "read me"}});
  const std::string exe1 = ReadFileBytes(BuildPackage(options));
  const std::string res1 = ReadFileBytes(root_ / "first" / "install.res");
  fs::last_write_time(project / "support" / "readme.txt", fs::file_time_type::clock::now());
  // A second output folder, since building into the first one again would need replace.
  options.output = root_ / "second";
  EXPECT_EQ(ReadFileBytes(BuildPackage(options)), exe1);
  EXPECT_EQ(ReadFileBytes(root_ / "second" / "install.res"), res1);
}

// --explain writes the payload back as a project; packing that project gives
// the same executable.
TEST_F(PackTest, ExplainedProjectRepacksToIdenticalBytes) {
  // Lines that need escapes when written back: leading blank lines, ^#, ^{, //y inside a
  // parameter, ^s, $, ^n and an empty last parameter.
  const Files escapes = With(kFullProject, {{"more/second.qms",
                                             "\n\nTerminate with Exit Code | 7\n"
                                             "Comment | ^#x | ^^ ^| ^= | ^s | $ | a^nb\n"
                                             "Comment | ^{x} | //y\n"
                                             "Comment |\n"}});
  for (const Files& files : {kMinimal, kFullProject, escapes}) {
    const fs::path project = Project("orig" + std::to_string(++counter_), files);
    const fs::path exe = BuildPackage(Options(project, "o" + std::to_string(counter_)));
    SetupPayload payload(CodePage::Windows1252());
    ASSERT_EQ(ReadPayload(ReadAppendedPayload(exe), payload).status, PayloadStatus::kComplete);
    // ExplainPayload is given the executable's file name, so the rebuilt executable keeps the same
    // name.
    const ExplainedProject explained = ExplainPayload(payload, exe.filename().string());
    // Explaining the builder's own payloads must produce no notes.
    EXPECT_TRUE(explained.notes.empty()) << explained.notes.front();
    Files written;
    for (const ProjectFile& file : explained.files) written[file.name] = file.content;
    const fs::path again = Project("explained" + std::to_string(counter_), written);
    const fs::path exe2 = BuildPackage(Options(again, "e" + std::to_string(counter_)));
    EXPECT_EQ(exe2.filename(), exe.filename());
    // Only the appended payloads are compared, as text.
    EXPECT_EQ(ReadAppendedPayload(exe2), ReadAppendedPayload(exe)) << counter_;
  }
}

// A payload this builder would not write (source map out of order, odd
// identifiers) still explains into a project that rebuilds the same bytes.
TEST_F(PackTest, ExplainsAForeignPayload) {
  // A hand-built payload with identifiers not in GUID form and a source map whose lines run
  // backwards.
  SetupPayload p(CodePage::Windows1252());
  p.commands.Assign({"Comment", "Comment"});
  p.identifiers.Assign({"{b}", "{a}"});
  p.parameters.Assign({"{b}", "one", "{a}", "two", "three"});
  p.commentFlags.Assign({"", ""});
  p.mediaFolders.Assign({"", ""});
  p.sourceMap.Assign({"x.qms*9", "x.qms*2"});
  p.codePage = 1252;
  p.buildMode = 1;
  const ExplainedProject explained = ExplainPayload(p, "setup.exe");
  Files written;
  for (const ProjectFile& file : explained.files) written[file.name] = file.content;
  // Explaining keeps the backwards map as a source-map.txt file.
  ASSERT_EQ(written.count("source-map.txt"), 1u);
  const fs::path project = Project("foreign", written);
  // It has no product or revision code.
  BuildOptions options = Options(project, "foreign-out");
  options.check = false;
  const fs::path exe = BuildPackage(options);
  SetupPayload back(CodePage::Windows1252());
  ASSERT_EQ(ReadPayload(ReadAppendedPayload(exe), back).status, PayloadStatus::kComplete);
  // Every section read back must equal the hand-built one.
  EXPECT_EQ(testing::PayloadSections(back), testing::PayloadSections(p));
}

TEST_F(PackTest, BrokenPackageOptions) {
  const fs::path project = Project("broken", kMinimal);
  BuildOptions options = Options(project, "no-payload");
  // With both writes off, the output holds only the engine copy and the library.
  options.writePayload = false;
  options.writeArchive = false;
  const fs::path exe = BuildPackage(options);
  // Without a payload the executable is a byte copy of the engine, with nothing appended.
  EXPECT_EQ(ReadFileBytes(exe), ReadFileBytes(SelfExecutable()));
  EXPECT_TRUE(ReadAppendedPayload(exe).empty());
  EXPECT_FALSE(fs::exists(root_ / "no-payload" / "setup.res"));
  // The archive library is copied even when no archive is written.
  EXPECT_TRUE(fs::exists(root_ / "no-payload" / "tul.lib"));
}

TEST_F(PackTest, OutputFolderAndInstallerFiles) {
  const fs::path project = Project(
      "installer",
      With(kMinimal, {{"setup.msi", "msi"}, {"setup.msp", "msp"}, {"other.msi", "not copied"}}));
  const fs::path exe = BuildPackage(Options(project, "pkg"));
  // Only setup.msi and setup.msp are copied; other.msi is not.
  EXPECT_EQ(ReadFileBytes(root_ / "pkg" / "setup.msi"), "msi");
  EXPECT_EQ(ReadFileBytes(root_ / "pkg" / "setup.msp"), "msp");
  EXPECT_FALSE(fs::exists(root_ / "pkg" / "other.msi"));
  // FindPackageExecutable locates the built executable in the output folder.
  EXPECT_EQ(FindPackageExecutable(root_ / "pkg"), exe);
  // A second build into the same folder needs --replace, which drops stale files.
  EXPECT_THROW(BuildPackage(Options(project, "pkg")), PackError);
  WriteFiles(root_ / "pkg", {{"stale.txt", "old"}});
  BuildOptions options = Options(project, "pkg");
  options.replace = true;
  BuildPackage(options);
  EXPECT_FALSE(fs::exists(root_ / "pkg" / "stale.txt"));
  // Never into the project folder or a folder that holds it.
  for (const fs::path& output : {project, root_}) {
    options.output = output;
    EXPECT_THROW(BuildPackage(options), PackError) << output;
    EXPECT_TRUE(fs::exists(project / "project.ini")) << output;
  }
}

// The resource archive as 7-Zip itself sees it.
class ArchiveTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    // Skips the fixture when the 7zz command cannot run; its i command exits 0 when the tool is
    // present.
    if (std::system("7zz i >/dev/null 2>&1") != 0) GTEST_SKIP() << "7zz is not installed";
  }

  // Collects all output of a shell command and appends a last line "exit <status>" from pclose,
  // which reads 0 on success. Returns an empty string if popen fails.
  static std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    output += "\nexit " + std::to_string(pclose(pipe));
    return output;
  }
};

TEST_F(ArchiveTest, SevenZipTestsListsAndExtractsTheArchive) {
  std::string big;
  // A 200000-byte file with a fixed byte pattern, large enough to span many buffers.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 7919) % 251);
  const Files support = {
      {"support/readme.txt", "read me\r\n"},
      {"support/empty.txt", ""},
      {"support/sub/deeper/data.bin", big},
      {"support/caf\xC3\xA9.txt", "accent"},
  };
  const fs::path project = Project("arch", With(kMinimal, support));
  // An empty folder has no file for WriteFiles to write, so it is created directly; the archive
  // must still list it as a directory.
  fs::create_directories(project / "support" / "hollow");
  BuildPackage(Options(project, "arch-out"));
  // The archive is setup.res, matching the default executable name setup.exe.
  const std::string archive = (root_ / "arch-out" / "setup.res").string();

  EXPECT_NE(Run("7zz t '" + archive + "' 2>&1").find("Everything is Ok"), std::string::npos);
  const std::string listing = Run("7zz l -slt '" + archive + "' 2>&1");
  struct Expected {
    std::string path;
    std::string size;
    std::string attributes;
  };
  // Paths are relative to support/, which becomes the archive root. Files carry attribute A and
  // folders D, readme.txt is 9 bytes including its CRLF, and the UTF-8 name comes through
  // unchanged.
  const std::vector<Expected> expected = {
      {"caf\xC3\xA9.txt", "6", "A"},
      {"empty.txt", "0", "A"},
      {"hollow", "0", "D"},
      {"readme.txt", "9", "A"},
      {"sub", "0", "D"},
      {"sub/deeper", "0", "D"},
      {"sub/deeper/data.bin", std::to_string(big.size()), "A"},
  };
  // The path and size lines must appear together in one entry's block, and an Attributes line with
  // the expected value must follow that block.
  for (const Expected& e : expected) {
    const std::string block = "Path = " + e.path + "\nSize = " + e.size + "\n";
    const size_t at = listing.find(block);
    ASSERT_NE(at, std::string::npos) << e.path << "\n" << listing;
    EXPECT_NE(listing.find("Attributes = " + e.attributes, at), std::string::npos) << e.path;
  }
  const fs::path extracted = root_ / "extracted";
  // Extraction must exit 0. The -o option is quoted whole, because the path is joined onto it.
  EXPECT_NE(Run("7zz x -y '-o" + extracted.string() + "' '" + archive + "' 2>&1").find("exit 0"),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(extracted / "sub" / "deeper" / "data.bin"), big);
  EXPECT_EQ(ReadFileBytes(extracted / "readme.txt"), "read me\r\n");
  EXPECT_TRUE(fs::is_directory(extracted / "hollow"));
  EXPECT_EQ(fs::file_size(extracted / "empty.txt"), 0u);
}

TEST_F(ArchiveTest, ArchivesWithoutDataStreams) {
  // No file, one empty file, or one one-byte file: archives with no data stream or only one must
  // still test clean.
  for (const Files& support :
       {Files{}, Files{{"support/empty.txt", ""}}, Files{{"support/only.txt", "x"}}}) {
    const fs::path project = Project("few" + std::to_string(++counter_), With(kMinimal, support));
    // support/ must exist even when no file is written into it.
    fs::create_directories(project / "support");
    BuildPackage(Options(project, "few-out" + std::to_string(counter_)));
    const std::string archive = (root_ / ("few-out" + std::to_string(counter_)) / "setup.res");
    EXPECT_NE(Run("7zz t '" + archive + "' 2>&1").find("Everything is Ok"), std::string::npos)
        << support.size();
  }
}

#ifdef QM_PACK_TOOL
// The command line: --explain prints the project files.
TEST_F(PackTest, CommandLineExplains) {
  const fs::path project = Project("cli", kMinimal);
  const std::string tool = QM_PACK_TOOL;
  // Builds through the command-line tool, passing the engine and library paths as options, then
  // runs --explain on the output folder.
  const std::string build = tool + " --engine '" + SelfExecutable().string() +
                            "' --archive-library '" + (root_ / "lib" / "tul.lib").string() + "' '" +
                            project.string() + "' '" + (root_ / "cli-out").string() + "'";
  ASSERT_EQ(std::system((build + " >/dev/null").c_str()), 0);
  FILE* pipe = popen((tool + " --explain '" + (root_ / "cli-out").string() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  // Each project file is printed after a "==> name <==" header line.
  EXPECT_NE(output.find("==> project.ini <==\n"), std::string::npos) << output;
  EXPECT_NE(output.find("==> main.qms <==\nComment | hello\n"), std::string::npos) << output;
  // Given only the project path, with no output folder, the tool must exit nonzero.
  EXPECT_NE(std::system((tool + " '" + project.string() + "' 2>/dev/null").c_str()), 0);
}
#endif

}  // namespace
}  // namespace qm::pack
