/*
 * Builds and places a package's software identification tag. EnabledPlaces derives the regid, the
 * two folders and the file name from the package's SWID setting and the engine's variables.
 * IdentificationTagText renders the XML, and WriteIdentificationTags stores the same text in both
 * folders. RemoveIdentificationTags derives the same places without making folders and deletes
 * what writing left there. Neither direction does anything for a package whose SWID setting does
 * not expand.
 */
#include "integration/identification_tags.h"

#include <pugixml.hpp>

#include <sstream>

#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

// The schema namespace serves twice: as the swid prefix's namespace and as the first half of the
// schemaLocation pair.
constexpr const char* kSwidNamespace = "http://standards.iso.org/iso/19770/-2/2008/schema.xsd";

// Where one product's tags go; the file name is the same in both folders.
struct TagPlaces {
  std::string regid;
  std::string targetFolder;  // both with a trailing backslash
  std::string sharedFolder;
  std::string fileName;
};

// The regid of the package's SWID setting; empty when it has none.
std::string Regid(Engine& engine) {
  // ExpandSettings leaves the placeholder untouched when the package defines no SWID setting,
  // which is how an unset regid is told apart.
  const std::string regid = engine.program.ExpandSettings("#SWID#");
  return regid == "#SWID#" ? std::string() : regid;
}

// True only when a SWID_ENTITLEMENT entry exists and its value is true; the first such entry
// decides.
bool Entitlement(Engine& engine) {
  const StringList& settings = engine.payload.compilerVariables;
  // The compiler variables are a flat list of name, value pairs, so the scan steps by two, and a
  // trailing name without a value is ignored.
  for (size_t i = 0; i + 1 < settings.size(); i += 2) {
    if (SameText(settings[i], "SWID_ENTITLEMENT", engine.Codes())) return IsTrue(settings[i + 1]);
  }
  return false;
}

// The places of the tags; with `make` once both folders exist (made when
// missing). Nothing when the package has no regid or a folder cannot be
// made.
std::optional<TagPlaces> EnabledPlaces(Engine& engine, bool make) {
  TagPlaces places;
  places.regid = Regid(engine);
  if (places.regid.empty()) return std::nullopt;
  const std::string common =
      engine.Machine().ShellFolders().FolderPath(platform::kCsidlCommonAppData);
  places.sharedFolder = IncludeTrailingBackslash(common) + places.regid + "\\";
  places.targetFolder = IncludeTrailingBackslash(ExpandPath(engine, "$TARGETDIR$"));
  places.fileName =
      places.regid + "_" + engine.variables.ExpandVariables("$TITLE$") + ".swidtag";
  if (!make) return places;
  platform::FileSystem& files = engine.FileSystem();
  for (const std::string& folder : {places.sharedFolder, places.targetFolder}) {
    // Each folder is checked again after the attempt to make it, and that re-check alone decides;
    // either folder still missing disables the tags.
    if (!platform::DirectoryExists(files, folder)) platform::ForceDirectories(files, folder);
    if (!platform::DirectoryExists(files, folder)) return std::nullopt;
  }
  return places;
}

void Text(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).text().set(value.c_str());
}

void NamedParty(pugi::xml_node root, const char* name, const std::string& publisher,
                const std::string& regid) {
  pugi::xml_node party = root.append_child(name);
  Text(party, "swid:name", publisher);
  Text(party, "swid:regid", regid);
}

// pugixml ends lines with a line feed; tags end theirs with CR LF.
class CrLfWriter : public pugi::xml_writer {
 public:
  // Copies the output byte by byte, putting a CR before every LF.
  void write(const void* data, size_t size) override {
    for (const char* c = static_cast<const char*>(data); size > 0; ++c, --size) {
      if (*c == '\n') text += '\r';
      text += *c;
    }
  }
  std::string text;
};

}  // namespace

std::string IdentificationTagText(const std::string& regid, bool entitlement,
                                  const std::string& title, const std::string& version,
                                  const std::string& publisher) {
  const VersionParts numbers = ReadVersion(version);
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  declaration.append_attribute("standalone") = "yes";
  pugi::xml_node root = document.append_child("swid:software_identification_tag");
  root.append_attribute("xmlns:ds") = "http://www.w3.org/2000/09/xmldsig#";
  root.append_attribute("xmlns:swid") = kSwidNamespace;
  root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  root.append_attribute("xsi:schemaLocation") =
      (std::string(kSwidNamespace) + " software_identification_tag.xsd").c_str();
  // Elements are appended in the order the tag lists them, and pugixml keeps insertion order, so
  // reordering these calls changes the file's layout.
  Text(root, "swid:entitlement_required_indicator", entitlement ? "true" : "false");
  Text(root, "swid:product_title", title);
  pugi::xml_node product = root.append_child("swid:product_version");
  Text(product, "swid:name", version);
  pugi::xml_node numeric = product.append_child("swid:numeric");
  const char* kNumberNames[] = {"swid:major", "swid:minor", "swid:build", "swid:review"};
  // One numeric child per version part, named major, minor, build and review in that order.
  for (size_t i = 0; i < numbers.size(); ++i) {
    Text(numeric, kNumberNames[i], std::to_string(numbers[i]));
  }
  NamedParty(root, "swid:software_creator", publisher, regid);
  NamedParty(root, "swid:software_licensor", publisher, regid);
  pugi::xml_node id = root.append_child("swid:software_id");
  Text(id, "swid:unique_id", title);
  Text(id, "swid:tag_creator_regid", regid);
  NamedParty(root, "swid:tag_creator", publisher, regid);
  CrLfWriter writer;
  // Saved with two-space indentation through CrLfWriter, so the returned text ends its lines with
  // CR LF.
  document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  return writer.text;
}

void WriteIdentificationTags(Engine& engine) {
  const auto places = EnabledPlaces(engine, true);
  if (!places) return;
  VariableStore& v = engine.variables;
  const CodePage& cp = engine.Codes();
  // The inputs are converted from the engine's code page to UTF-8 because the document declares
  // UTF-8 and is saved as such.
  const std::string text = IdentificationTagText(
      cp.ToUtf8(places->regid), Entitlement(engine), cp.ToUtf8(v.ExpandVariables("$TITLE$")),
      cp.ToUtf8(v.ExpandVariables("$VERSION$")), cp.ToUtf8(v.ExpandVariables("$COMPANY$")));
  for (const std::string& folder : {places->targetFolder, places->sharedFolder}) {
    platform::WriteWholeFile(engine.FileSystem(), folder + places->fileName, text);
  }
}

// Removal makes no folder (mended: it made the tag folders of a product
// already gone, and left them behind).
void RemoveIdentificationTags(Engine& engine) {
  // Passing false means a product whose folders are gone still yields places, and no folder is
  // made.
  const auto places = EnabledPlaces(engine, false);
  if (!places) return;
  platform::FileSystem& files = engine.FileSystem();
  // Files go first so that each folder can be empty when its removal is tried; the shared folder,
  // named after the regid, goes before the target folder.
  files.DeleteFile(places->targetFolder + places->fileName);
  files.DeleteFile(places->sharedFolder + places->fileName);
  files.RemoveDirectory(ExcludeTrailingBackslash(places->sharedFolder));
  files.RemoveDirectory(ExcludeTrailingBackslash(places->targetFolder));
}

}  // namespace qm
