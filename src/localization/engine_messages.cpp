/*
 * Holds the engine's translatable messages in a fixed array indexed by line number. The
 * constructor fills it from built-in English defaults, and Set overrides single lines. Load
 * overwrites lines from a message file made of an unnamed first block followed by blocks each
 * headed by a language name. Get and Set index with at(), so a line outside 0 to kCount - 1
 * throws.
 */
#include "localization/engine_messages.h"

#include "text/string_list.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr const char* kDefaults[EngineMessages::kCount] = {
    "Please install the common controls update from Microsoft before attempting to install this product.",  // 0
    "Setup resource not found",  // 1
    "Setup resource decompression failure",  // 2
    "Setup database not found",  // 3
    "Runtime error in install: ",  // 4
    "bytes",  // 5
    "KB",  // 6
    "MB",  // 7
    "Attempting to get value of undefined variable ",  // 8
    "Attempting to set value of undefined variable ",  // 9
    "Copying: ",  // 10
    "Unable to copy installation data to local folders",  // 11
    "Downloading Web Media: ",  // 12
    "Unable to download installation data from the web",  // 13
    "Extracting Web Media: ",  // 14
    "Unable to extract installation data downloaded from the web",  // 15
    "Please locate your original setup sources to continue operation",  // 16
    "Original setup sources required to complete operation, sources not found",  // 17
    "General setup failure",  // 18
    "Runtime error in setup script:",  // 19
    "% complete",  // 20
    "bytes received",  // 21
    "Quillmark Wizard",  // 22
    "Quillmark is preparing the Quillmark Wizard which will install this application. Please wait.",  // 23
    "Retry Download?",  // 24
    "Downloading of installation data from the web has failed. Would you like to try again?",  // 25
    " Proxy Information (optional) ",  // 26
    "Proxy &Server:",  // 27
    "Proxy &Port:",  // 28
    "If you choose No, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.",  // 29
    "&Yes",  // 30
    "&No",  // 31
    "Retry Extraction?",  // 32
    "Extraction of installation data downloaded from the web has failed. What would you like to do?",  // 33
    "&Download a fresh copy of the installation data.",  // 34
    "Try to &extract the existing download data again.",  // 35
    "If you choose Cancel, setup will exit. Your existing download data will be preserved.",  // 36
    "&OK",  // 37
    "&Cancel",  // 38
    "Are you sure you want to cancel?",  // 39
    "Proxy &User:",  // 40
    "Proxy Pass&word:",  // 41
    "Fatal Error",  // 42
    "Error",  // 43
    "Warning",  // 44
    "Message",  // 45
    "Files in Use",  // 46
    "Out of Disk Space",  // 47
    "Downloading of installation data from the web has failed. Please make sure you are connected to the Internet.",  // 48
    "Would you like to:",  // 49
    "Try to &resume the broken download?",  // 50
    "Download a &new copy of the data instead?",  // 51
    "If you choose Cancel, setup will exit. However, you will be able to resume your download from where it left off when you re-run setup.",  // 52
    "",  // 53
    "Locating resource",  // 54
    "Connecting to",  // 55
    "Redirecting to",  // 56
    "Beginning data transfer",  // 57
    "Transferring data",  // 58
    "Finishing data transfer",  // 59
    "Beginning component download",  // 60
    "Installing components",  // 61
    "Finishing component download",  // 62
    "Resuming broken download",  // 63
    "Requesting data",  // 64
    "CLASSID available",  // 65
    "Download data recognized",  // 66
    "Saving download information",  // 67
    "Beginning synchronous operation",  // 68
    "Finishing synchronous operation",  // 69
    "Beginning data upload",  // 70
    "Uploading data",  // 71
    "Finishing data upload",  // 72
    "Protocol CLASSID",  // 73
    "Encoding",  // 74
    "Download data recognized and verified",  // 75
    "Class install location",  // 76
    "Decoding",  // 77
    "Loading data handler",  // 78
    "Content disposition attach",  // 79
    "Download data filtered",  // 80
    "CLSID can instantiate",  // 81
    "COM services unavailable",  // 82
    "Direct bind",  // 83
    "Unrecognized download data",  // 84
    "Detecting proxy information",  // 85
    "Accept ranges",  // 86
    "A previously executed setup still has pending operations on the system. Please restart your computer before attempting to install this product.",  // 87
    "Select Setup Language",  // 88
    "Please select the language to use during the installation:",  // 89
    "",  // 90
    "",  // 91
    "",  // 92
    "",  // 93
    "",  // 94
    "",  // 95
    "",  // 96
    "",  // 97
    "",  // 98
    "",  // 99
    "",  // 100
    "",  // 101
    "",  // 102
    "",  // 103
    "",  // 104
    "",  // 105
    "",  // 106
    "",  // 107
    "",  // 108
    "",  // 109
    "",  // 110
    "Unable to play Flash movie",  // 111
    "Will be &installed on local hard drive",  // 112
    "&Entire feature will be installed on local hard drive",  // 113
    "Entire feature will be &unavailable",  // 114
    "Setup cancelled",  // 115
    "Would you like to try again?",  // 116
    "Unable to create shortcut",  // 117
    "Old file date: ",  // 118
    "Old file version: ",  // 119
    "New file date: ",  // 120
    "New file version: ",  // 121
    "Overwrite",  // 122
    "Would you like to overwrite this file?",  // 123
    "<unknown date>",  // 124
    "<no version information>",  // 125
};

}  // namespace

EngineMessages::EngineMessages() {
  // Copies every default in, so Get returns the English text for any line before Load runs or when
  // it never does.
  for (int i = 0; i < kCount; ++i) lines_[static_cast<size_t>(i)] = kDefaults[i];
}

bool EngineMessages::Load(platform::FileSystem& fs, const std::string& path,
                          std::string_view userLanguage, const CodePage& cp) {
  // A file that cannot be read leaves every line as it was and returns false.
  auto bytes = platform::ReadWholeFile(fs, path);
  if (!bytes) return false;
  // at is the index of the next unread line of the file, shared by every block that is read.
  StringList lines = TextLines(*bytes);
  size_t at = 0;
  // Reads up to kCount lines starting at at and advances past each of them, but applies them only
  // when apply is true. Lines kFirstIgnored to kLastIgnored are consumed but never applied, so a
  // block still spans all 126 lines. A file that ends mid-block stops the loop early and leaves
  // the later message lines unchanged.
  auto readBlock = [&](bool apply) {
    for (int i = 0; i < kCount && at < lines.size(); ++i, ++at) {
      if (apply && (i < kFirstIgnored || i > kLastIgnored)) {
        lines_[static_cast<size_t>(i)] = lines[at];
      }
    }
  };
  // The first block has no language name and is applied whatever the user's language.
  readBlock(true);
  // Only the block of the user's language replaces the first one: applying
  // every block on the way would leave the last language of the file in
  // place for a user whose language the file lacks.
  while (at < lines.size()) {
    bool wanted = SameText(lines[at++], userLanguage, cp);
    readBlock(wanted);
    if (wanted) break;
  }
  // True even when no named block matched; the first block's lines stay in force then.
  return true;
}

}  // namespace qm
