#include "bootstrap/bootstrap.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "bootstrap/archive_files.h"
#include "bootstrap/command_line.h"
#include "localization/engine_messages.h"
#include "platform/delete_folder_tree.h"
#include "bootstrap/image_end.h"
#include "dialogs/built_in_picture.h"
#include "dialogs/dialog_pool.h"
#include "localization/localization.h"
#include "run/run_script.h"
#include "run/run_notes.h"
#include "run/support_folder.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::FileSystem;
using platform::RegistryValue;
using platform::RegistryView;
using platform::RootKey;

// Lets the host application and compatibility assistant know the engine;
// every failure is ignored.
void RegisterCompatibility(Engine& engine) {
  try {
    auto version = engine.Machine().SystemInfo().Version();
    auto& registry = engine.Machine().Registry();
    if (version.major > 6 || (version.major == 6 && version.minor != 0)) {
      std::string key = "Applications\\" + ExtractFileName(engine.startup.ExePath);
      if (registry.CreateKey(RootKey::kClassesRoot, key, RegistryView::kDefault)) {
        registry.SetValue(RootKey::kClassesRoot, key, "IsHostApp", RegistryValue::String(""),
                          RegistryView::kDefault);
      }
    } else if (version.major == 6 && version.minor == 0) {
      const std::string key =
          "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
          "Assistant\\Persisted";
      if (registry.CreateKey(RootKey::kCurrentUser, key, RegistryView::kDefault)) {
        registry.SetValue(RootKey::kCurrentUser, key, engine.startup.ExePath,
                          RegistryValue::Dword(32), RegistryView::kDefault);
      }
    }
  } catch (...) {
  }
}

void ComputeFolders(Engine& engine) {
  StartupState& s = engine.startup;
  s.SupportFolder.clear();
  s.ExePath = engine.Machine().Process().ModulePath();
  s.ExeFolder = ExtractFilePath(s.ExePath);
  s.ExeBaseName = ExtractBaseName(s.ExePath);
  s.TempFolder = IncludeTrailingBackslash(engine.FileSystem().TempFolder());
  platform::ForceDirectories(engine.FileSystem(), s.TempFolder);
}

// The message file appended to the archive library replaces the built-in
// engine messages.
void LoadLanguageFile(Engine& engine) {
  FileSystem& fs = engine.FileSystem();
  const std::string library = engine.startup.ExeFolder + "tul.lib";
  auto stat = fs.Stat(library);
  auto end = ImageEndOfFile(fs, library);
  if (!stat || !end || stat->size <= *end) return;
  auto appended = platform::ReadFileRange(fs, library, *end, stat->size - *end);
  if (!appended) return;
  const std::string file = engine.startup.TempFolder + "lang.loc";
  if (platform::WriteWholeFile(fs, file, *appended)) LoadEngineMessages(engine, file);
  fs.DeleteFile(file);
}

void CreateSupportFolder(Engine& engine) {
  FileSystem& fs = engine.FileSystem();
  int n = 1;
  while (fs.GetAttributes(engine.startup.TempFolder + "tul" + std::to_string(n))) ++n;
  engine.startup.SupportFolder = engine.startup.TempFolder + "tul" + std::to_string(n) + "\\";
  fs.CreateDirectory(ExcludeTrailingBackslash(engine.startup.SupportFolder));
}

// The progress form's picture, in the support folder: the engine's own
// until the archive brings the package's.
std::string StartupPicturePath(const Engine& engine) {
  return engine.startup.SupportFolder + "quillmark.png";
}

// Windows 8 and later show the progress form slightly see-through.
constexpr int kStartupFormAlpha = 224;

// The progress form by the Windows version: the glowing text beside the
// engine's picture from Windows XP on (the picture is written for the form
// to read), and blended from Windows 8 on.
platform::StartupLook ChooseStartupLook(Engine& engine) {
  const platform::WindowsVersion version = engine.Machine().SystemInfo().Version();
  platform::StartupLook look;
  look.glowing = version.major > 5 || (version.major == 5 && version.minor != 0);
  const bool blended = version.major > 6 || (version.major == 6 && version.minor > 1);
  if (blended) look.alpha = kStartupFormAlpha;
  if (look.glowing) {
    look.builtInPicture = StartupPicturePath(engine);
    platform::WriteWholeFile(engine.FileSystem(), look.builtInPicture, BuiltInPicturePng());
  }
  return look;
}

std::unique_ptr<platform::StartupForms> CreateStartupForms(Engine& engine) {
  const platform::StartupLook look = ChooseStartupLook(engine);
  // Only the glowing text takes the translated wording; the plain one keeps
  // the form's own, which is the message's default.
  const std::string text =
      look.glowing ? engine.messages.Get(kMsgPreparing) : EngineMessages().Get(kMsgPreparing);
  return engine.Machine().DialogWindows().CreateStartupForms(engine.messages.Get(kMsgWizardCaption),
                                                             text, look);
}

// Reloads the progress form's picture when the archive replaced the
// engine's own by the package's.
void TakeThePackagesPicture(Engine& engine, platform::StartupForms& forms) {
  const std::string path = StartupPicturePath(engine);
  auto picture = platform::ReadWholeFile(engine.FileSystem(), path);
  if (picture && *picture != BuiltInPicturePng()) forms.ReloadPicture(path);
}

enum class Step { kGoOn, kLeave };

// Shows a start-up failure and stores its exit code.
Step Fail(Engine& engine, const std::string& text, int exitCode, platform::WindowHandle owner) {
  engine.ShowMessage(text, platform::kMbOk | platform::kMbIconError, owner);
  engine.startup.ExitCode = exitCode;
  return Step::kLeave;
}

platform::WindowHandle OwnerOf(const std::unique_ptr<platform::StartupForms>& forms) {
  return forms ? forms->ProgressWindow() : 0;
}

// The payload split off the executable and read.
Step ReadThePayload(Engine& engine, const std::unique_ptr<platform::StartupForms>& forms) {
  FileSystem& fs = engine.FileSystem();
  const StartupState& s = engine.startup;
  engine.Trace("    <StubSize>");
  auto stat = fs.Stat(s.ExePath);
  if (!stat) throw std::runtime_error("Cannot open " + s.ExePath);
  auto end = ImageEndOfFile(fs, s.ExePath);
  if (!end || *end >= stat->size) {
    return Fail(engine, "For internal use only", kExitNoPayload, OwnerOf(forms));
  }
  engine.Trace("    </StubSize>");
  engine.Trace("    <StubData>");
  auto bytes = platform::ReadFileRange(fs, s.ExePath, *end, stat->size - *end);
  const std::string copy = s.TempFolder + "tul.tmp";
  if (!bytes || !platform::WriteWholeFile(fs, copy, *bytes)) {
    throw std::runtime_error("Cannot write " + copy);
  }
  engine.Trace("    </StubData>");
  engine.Trace("    <GlobalLists>");
  auto text = platform::ReadWholeFile(fs, copy);
  fs.DeleteFile(copy);
  if (!text) throw std::runtime_error("Cannot read " + copy);
  PayloadReadResult read = ReadPayload(*text, engine.payload);
  if (read.status == PayloadStatus::kTruncated) {
    throw std::runtime_error("The setup data ends early, in section " +
                             std::to_string(read.truncatedInSection) + " of 27");
  }
  engine.program.AddParameterBlock(engine.payload.parameters);
  engine.Trace("    </GlobalLists>");
  return Step::kGoOn;
}

// The resource archive extracted into the support folder.
Step ExtractResources(Engine& engine, const ArchiveLibrary& library,
                      const std::unique_ptr<platform::StartupForms>& forms) {
  const StartupState& s = engine.startup;
  engine.Trace("    <ExtractArchive>");
  if (!platform::FileExists(engine.FileSystem(), s.ResourceArchivePath)) {
    return Fail(engine, engine.messages.Get(kMsgResourceNotFound), kExitNoResource,
                OwnerOf(forms));
  }
  std::string error;
  if (!ExtractArchiveFiles(library, engine.FileSystem(), s.ResourceArchivePath, "", s.SupportFolder,
                           true, true, error)) {
    return Fail(engine, engine.messages.Get(kMsgDecompressionFailure), kExitExtractionFailed,
                OwnerOf(forms));
  }
  engine.Trace("    </ExtractArchive>");
  if (forms) TakeThePackagesPicture(engine, *forms);
  return Step::kGoOn;
}

// The package database and patch beside the executable go into the support
// folder, where the Windows Installer driver looks for them.
void CopyPackageDatabases(Engine& engine) {
  FileSystem& fs = engine.FileSystem();
  const StartupState& s = engine.startup;
  engine.Trace("    <ResourcePath>");
  for (const char* ext : {".msi", ".msp"}) {
    std::string from = s.ExeFolder + s.ExeBaseName + ext;
    std::string to = s.SupportFolder + s.ExeBaseName + ext;
    if (fs.CopyFile(from, to, false)) fs.SetAttributes(to, platform::kAttrNormal);
  }
  engine.Trace("    </ResourcePath>");
}

void PreloadDialogs(Engine& engine, const std::unique_ptr<platform::StartupForms>& forms) {
  const Program& program = engine.program;
  engine.Trace("    <Dialogs>");
  int count = 0;
  for (size_t i = 0; i < program.LineCount(); ++i) {
    if (program.Command(i) == "Display Dialog" && !program.IsCommented(i)) ++count;
  }
  if (forms) forms->SetRange(0, count, 1);
  InitDialogPool(engine, engine.startup.SupportFolder);
  for (size_t i = 0; i < program.LineCount(); ++i) {
    if (program.Command(i) != "Display Dialog" || program.IsCommented(i)) continue;
    std::string name = program.GetParameter(program.Identifier(i), 1);
    PreloadDialog(engine, std::to_string(i), engine.startup.SupportFolder + name + ".dfm");
    if (forms) forms->Advance();
  }
  engine.Trace("    </Dialogs>");
}

// Everything from reading the payload to the end of the script, under the
// one handler that turns any escaping error into exit code 11.
Step RunGuarded(Engine& engine, const ArchiveLibrary& library,
                std::unique_ptr<platform::StartupForms>& forms) {
  if (ReadThePayload(engine, forms) == Step::kLeave) return Step::kLeave;
  if (ExtractResources(engine, library, forms) == Step::kLeave) return Step::kLeave;
  CopyPackageDatabases(engine);
  engine.startup.PackageDataFolder = engine.startup.ExeFolder + "data\\";
  engine.startup.InitialDataFolder = engine.startup.PackageDataFolder;
  PreloadDialogs(engine, forms);
  if (forms) {
    forms->Close();
    forms.reset();
  }
  engine.Trace("  </SetupSplash>");
  engine.Trace("  <RunScript>");
  RunScript(engine);
  engine.Trace("  </RunScript>");
  engine.Trace("  <Free>");
  engine.program.ClearParameterBlocks();
  engine.payload = SetupPayload(engine.Codes());
  engine.Trace("  </Free>");
  return Step::kGoOn;
}

// What the system says when it cannot load a program's import, shown
// whether the run is silent or not (it is the system's, not the engine's).
int ArchiveLibraryFailure(Engine& engine, const LoadedArchiveLibrary& loaded) {
  const std::string program = ExtractFileName(engine.startup.ExePath);
  const bool missing = loaded.status == ArchiveLibraryStatus::kMissing;
  if (!loaded.noted) {
    engine.Machine().Process().Note("Library.NotLoaded",
                                    {{"path", loaded.path}, {"reason", loaded.reason}});
  }
  const std::string text =
      missing ? "The code execution cannot proceed because tul.lib was not found. Reinstalling "
                "the program may fix this problem."
              : loaded.path +
                    " is either not designed to run on Windows or it contains an error. Try "
                    "installing the program again using the original installation media or "
                    "contact your system administrator or the software vendor for support. Error "
                    "status 0xc000012f.";
  engine.Machine().Questions().MessageBox(0, text,
                                          program + (missing ? " - System Error" : " - Bad Image"),
                                          platform::kMbOk | platform::kMbIconError);
  return missing ? kExitArchiveLibraryMissing : kExitArchiveLibraryDamaged;
}

// The whole program; the process exit code.
int RunProgram(Engine& engine) {
  StartupState& s = engine.startup;
  platform::Process& self = engine.Machine().Process();
  s.ExePath = self.ModulePath();
  // The archive library comes first, as the system loads an import before
  // the program runs: without it nothing else happens.
  const LoadedArchiveLibrary library = LoadArchiveLibrary(
      engine.FileSystem(), engine.Machine().Libraries(), ExtractFilePath(s.ExePath));
  if (library.status != ArchiveLibraryStatus::kLoaded) {
    s.ExitCode = ArchiveLibraryFailure(engine, library);
    return s.ExitCode;
  }
  RegisterCompatibility(engine);
  ComputeFolders(engine);
  LoadLanguageFile(engine);
  s.ResourceArchivePath = s.ExeFolder + s.ExeBaseName + ".res";
  ParseCommandLine(self.Arguments(), self.CommandLine(), engine.Codes(), s);
  if (s.UsageRequested) {
    engine.Machine().Questions().ShowUsage(engine.WindowTitle(), std::string(CommandLineUsage()));
    return 0;
  }

  engine.Trace("<Quillmark>");
  engine.Trace("    <SupportDir>");
  CreateSupportFolder(engine);
  engine.Trace("    </SupportDir>");
  engine.Trace("  <SetupSplash>");

  std::unique_ptr<platform::StartupForms> forms;
  if (!s.SilentMode && !s.UpdateMode) {
    forms = CreateStartupForms(engine);
    if (forms) forms->Show(s.ExeFolder + "setup.bmp");
  }

  try {
    if (RunGuarded(engine, library.functions, forms) == Step::kLeave) {
      // A start that failed has nothing in its support folder anyone will
      // use: it goes, unlike the system's, which leaves one per attempt.
      forms.reset();
      RemoveSupportFolder(engine);
      return s.ExitCode;
    }
  } catch (const std::exception& e) {
    forms.reset();
    engine.ShowMessage(engine.messages.Get(kMsgRuntimeErrorInInstall) + e.what(),
                       platform::kMbOk | platform::kMbIconError, 0);
    s.ExitCode = kExitRuntimeError;
  }

  engine.Trace("  <CachedSupportDir>");
  RemoveSupportFolder(engine);
  engine.Trace("  </CachedSupportDir>");
  engine.Trace("</Quillmark>");
  if (s.TerminateAtExit) EndProcess(engine, 0);
  return s.ExitCode;
}

}  // namespace

int RunBootstrap(Engine& engine) {
  const int exitCode = RunProgram(engine);
  // Showing the usage is no run.
  if (!engine.startup.UsageRequested) NoteExitCode(engine, exitCode);
  return exitCode;
}

}  // namespace qm
