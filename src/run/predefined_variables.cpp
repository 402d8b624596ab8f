/*
 * Holds the fixed table of variables that run start creates before the first script line, each
 * paired with the tag it is defined under, and hands the table out as a read-only span. The
 * entries follow creation order: the engine's reserved ZELK_ variables first, then the
 * Pre-Initialization, Bootstrap and Initialization groups.
 */
#include "run/predefined_variables.h"

namespace qm {
namespace {

// IsReserved() is true exactly for the entries carrying this tag; SetReservedVariables writes them
// straight into the table with no tag.
constexpr std::string_view kReserved = "";
// These three texts repeat the tag literals that run_start.cpp defines with, so a change on either
// side has to be made on both.
constexpr std::string_view kPre = "Pre-Initialization";
constexpr std::string_view kBoot = "Bootstrap";
constexpr std::string_view kInit = "Initialization";

// The Initialization block follows the order of DefineInitializationVariables, so a new define
// there belongs at the matching place here.
constexpr PredefinedVariable kPredefined[] = {
    {"ZELK_thProgress", kReserved},
    {"ZELK_thMax", kReserved},
    {"ZELK_thMin", kReserved},
    {"ZELK_thProgressText", kReserved},
    {"ZELK_thFinished", kReserved},
    {"ZELK_thCancelled", kReserved},
    {"ZELK_IsCancelled", kReserved},
    {"ZELK_LastDelegateTick", kReserved},
    {"ZELK_LastActiveTick", kReserved},

    {"TARGETDIR", kPre},
    {"STARTMENU", kPre},
    {"ALLUSERS", kPre},

    {"PRODUCTCODE", kBoot},
    {"REVISIONCODE", kBoot},
    {"UNINSTALLLINK", kBoot},
    {"ENGINECACHE", kBoot},
    {"DATADIR", kBoot},
    {"NEEDSUPGRADE", kBoot},
    {"MAINTENANCE", kBoot},
    {"NATIVE_OLDLOG", kBoot},
    {"RECOMMENDEDUPGRADE", kBoot},
    // Set by the instance bootstrap, but under the later tag.
    {"NEWINSTANCE", kInit},

    {"ZELK_TIMEOUT", kInit},
    {"ZELK_COMPRESS_INSTALLER_CACHE", kInit},
    {"ZELK_DISABLE_ROLLBACK", kInit},
    {"ZELK_DISABLE_VISTA_RESTART_MANAGER", kInit},
    {"CHARSET_OVERRIDE", kInit},
    {"NATIVE_ENGINE", kInit},
    {"NATIVE_LOGGING", kInit},
    {"NATIVE_ROLLBACK", kInit},
    {"NATIVE_ERROR", kInit},
    {"NATIVE_OVERWRITE", kInit},
    {"NATIVE_OVERWRITE_OLDER", kInit},
    {"NATIVE_PROGRESS", kInit},
    {"DELAYUNTIL_APPLYCHANGES", kInit},
    {"IISHOST", kInit},
    {"OVERRIDECACHE", kInit},
    {"ZELKLOGO", kInit},
    {"SELECTED", kInit},
    {"WINDOWHANDLE", kInit},
    {"EXEFILE", kInit},
    {"EXEDIR", kInit},
    {"PROGRESSTEXT", kInit},
    {"PROGRESSMODE", kInit},
    {"CUSTOM_TASKBAR_PROGRESS_ENABLED", kInit},
    {"CUSTOM_TASKBAR_PROGRESS_PERCENT", kInit},
    {"CUSTOM_TASKBAR_PROGRESS_MAX", kInit},
    {"ABORT", kInit},
    {"PROGRESS", kInit},
    {"LASTERROR", kInit},
    {"LICENSE", kInit},
    {"USERNAME", kInit},
    {"USERCOMPANY", kInit},
    {"COPYWEBLOCK", kInit},
    {"REBOOTCOMPUTER", kInit},
    {"RUNAPP", kInit},
    {"WIZARD", kInit},
    {"VERSION", kInit},
    {"SILENT", kInit},
    {"LOGGED", kInit},
    {"CMDLINE", kInit},
    {"REBOOTNOW", kInit},
    {"SFXPATH", kInit},
    {"SFXFILE", kInit},
    {"GPOPATH", kInit},
    {"SETUPPATH", kInit},
    {"COMPLETE", kInit},
    {"NEWLINE", kInit},
    {"MINIMUM", kInit},
    {"PERSONALIZED", kInit},
    {"MODIFY", kInit},
    {"GLASS", kInit},
    {"REPAIR", kInit},
    {"REMOVE", kInit},
    {"ROOTDIR", kInit},
    {"TITLE", kInit},
    {"COMPANY", kInit},
    {"ADVERTISE", kInit},
    {"DATE", kInit},
    {"TIME", kInit},
    {"TEMPDIR", kInit},
    {"ABORTONERROR", kInit},
    {"ABORTEDONERROR", kInit},
    {"SAVEDATA", kInit},
    {"SUPPORTDIR", kInit},
    {"MSIFILE", kInit},
    {"LANGUAGE", kInit},
};

}  // namespace

// The span views the static array directly, so it stays valid for the whole program, and its
// length follows the initializer.
std::span<const PredefinedVariable> PredefinedVariables() { return kPredefined; }

}  // namespace qm
