// A wizard dialog as objects: the form (class TPoolTemplate) and the
// controls its definition creates, each with the published properties of
// its class, readable and writable by name as the designer shows them. The
// rules file, the control events and the user interfaces that draw the
// dialog all work on this model; none of them sees the definition stream.
#ifndef QUILLMARK_DIALOGS_DIALOG_MODEL_H
#define QUILLMARK_DIALOGS_DIALOG_MODEL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogs/control_classes.h"
#include "dialogs/form_stream.h"
#include "platform/dialog_windows.h"
#include "platform/message_loop.h"
#include "text/code_page.h"
#include "text/string_list.h"

namespace qm {

// A definition the designer would not load: an unknown class or property, a
// value of the wrong type, a duplicate name. The text is the designer's.
class DialogDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A node of a tree view, as the designer stores it ("Items.Data").
struct TreeNode {
  std::string text;
  int32_t imageIndex = 0;
  int32_t selectedIndex = 0;
  int32_t stateIndex = -1;
  int32_t overlayIndex = -1;
  std::vector<TreeNode> children;
  // In a feature tree: the position of the node's component plus one; 0
  // for a node that stands for no component.
  size_t data = 0;
};

// The graphic of a picture property: its class ("TBitmap", "TPngImage",
// "TIcon", "TJPEGImage", ...) and the bytes of the image file.
struct Picture {
  std::string graphicClass;
  std::string bytes;
  bool operator==(const Picture&) const = default;
};

// What a control holds at run time beyond its published properties.
struct ControlState {
  // The folder a file list, directory list or shell control shows; the
  // drive ("C:\") of a drive combo.
  std::string folder;
  // The file a file list has selected, the item a shell list has selected.
  std::string selectedItem;
  // Check marks of a check list box and the selection of a list box, one
  // flag per item.
  std::vector<bool> checked;
  std::vector<bool> selected;
  // The selected tree node as child indices from the root; empty for none.
  std::vector<size_t> selectedNode;
  // A rich edit's content when it came from a rich text file.
  std::string richText;
  // The file an HTML viewer shows, or the movie a Flash frame plays; the
  // text an HTML viewer shows instead when there is no such file.
  std::string document;
  std::string content;
  bool playing = false;  // Flash movie, animation
  std::string activeXLibrary;  // the Flash control's library
  bool listViewDoubleBuffer = false;
  // A feature tree: filled from the component table, with the host form's
  // image list for node and state images.
  bool featureTree = false;
  // An edit that completes folder names as the user types.
  bool folderAutoComplete = false;
};

class DialogForm;

class Component {
 public:
  Component(const ControlClass& cls, std::string name, DialogForm* owner, const CodePage& cp);
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const ControlClass& Class() const { return *class_; }
  // The code page of the component's texts: the engine's.
  const CodePage& Codes() const { return *cp_; }
  const std::string& Name() const { return name_; }
  // The class or one of its ancestors (letter case ignored).
  bool Is(std::string_view className) const { return InheritsFrom(*class_, className); }
  // The control that contains this one; none for the form.
  Component* Parent() const { return parent_; }
  const std::vector<Component*>& Children() const { return children_; }
  DialogForm* Owner() const { return owner_; }

  // The designer's property access: the text it shows for a published
  // property, nothing for an unknown one or one without a text form
  // (pictures, item lists, collections).
  std::optional<std::string> Get(std::string_view property) const;
  // Sets a published property from its text; false (and nothing changed)
  // when there is no such property or the text is not a value of it.
  bool Set(std::string_view property, std::string_view text);

  // Typed access for the engine. The property must be one the class
  // publishes (std::logic_error otherwise: a fault in the engine, not in
  // the definition).
  bool Has(std::string_view property) const;
  int64_t Int(std::string_view property) const;  // integers, colours, cursors, charsets
  void SetInt(std::string_view property, int64_t value);
  bool Flag(std::string_view property) const;
  void SetFlag(std::string_view property, bool value);
  // Strings, identifiers of enumerations, referenced component names.
  std::string Str(std::string_view property) const;
  void SetStr(std::string_view property, std::string_view value);
  std::vector<std::string> SetMembers(std::string_view property) const;
  void SetSetMembers(std::string_view property, std::vector<std::string> members);
  StringList Lines(std::string_view property) const;
  void SetLines(std::string_view property, const StringList& lines);
  std::optional<Picture> GetPicture(std::string_view property) const;
  void SetPicture(std::string_view property, const Picture& picture);
  std::string Bytes(std::string_view property) const;

  // The handler attached to an event ("OnClick"), or "".
  std::string Handler(std::string_view event) const;
  // Attaches a handler of the dialog form; "" detaches.
  void SetHandler(std::string_view event, std::string_view handler);

  int Tag() const { return static_cast<int>(Int("Tag")); }
  std::string Hint() const { return Str("Hint"); }

  // The name the definition gives; only loading a definition renames.
  void SetName(std::string name) { name_ = std::move(name); }

  std::vector<TreeNode>& Nodes() { return nodes_; }
  const std::vector<TreeNode>& Nodes() const { return nodes_; }

  ControlState state;

 private:
  friend class DialogForm;
  friend class DialogBuilder;

  const PropertyInfo& Info(std::string_view property) const;
  const FormValue* Stored(const PropertyInfo& info) const;
  void Store(const PropertyInfo& info, FormValue value);
  // The value in force: the stored one or the class default.
  FormValue Current(const PropertyInfo& info) const;

  const ControlClass* class_;
  std::string name_;
  DialogForm* owner_;
  Component* parent_ = nullptr;
  std::vector<Component*> children_;
  const CodePage* cp_;
  std::vector<std::pair<const PropertyInfo*, FormValue>> values_;
  std::vector<TreeNode> nodes_;
};

// A timer of the dialog form. It ticks through the user interface's timers
// while it runs; stopping or destroying it ends its ticks, so a freed form
// is never ticked.
class DialogTimer {
 public:
  explicit DialogTimer(uint32_t interval) : interval_(interval) {}
  ~DialogTimer() { Stop(); }
  DialogTimer(DialogTimer&& other) noexcept { *this = std::move(other); }
  DialogTimer& operator=(DialogTimer&& other) noexcept;

  // (Re)starts the timer: `tick` runs every interval while messages are
  // processed.
  void Start(platform::MessageLoop& ui, std::function<void()> tick);
  void Stop();
  bool Enabled() const { return id_.has_value(); }
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t interval) { interval_ = interval; }

 private:
  uint32_t interval_;
  platform::MessageLoop* ui_ = nullptr;
  std::optional<platform::TimerId> id_;
};

// The form's own state beside its properties.
struct DialogState {
  Component* separatorShape = nullptr;  // "ZelkSmartShape" under a glass edge
  bool glassScaled = false;
  // Drives worker mode and the progress refresh; runs from the preload on.
  DialogTimer pollTimer{1000};
  // The meta refresh of an HTML page.
  DialogTimer metaTimer{1000};
  bool hiddenByEngine = false;
  int resultCode = -1;
  std::string customResult;
  StringList rulesText;
  bool workerStarted = false;
  bool workerMode = false;
  bool notModal = false;
  bool skipNextTick = false;
  // The read-only memo and rich edit whose scrolling is watched; the user
  // interface keeps the replaced window procedures.
  std::string hookedMemoName;
  std::string hookedRichEditName;
  Component* hookedMemo = nullptr;
  Component* hookedRichEdit = nullptr;
  std::string focusedComponent;
  // The page recorded by the last meta refresh of the HTML viewer, the
  // page that replaces it, and the viewer.
  std::string metaRefreshPage;
  std::string metaRefreshTarget;
  Component* metaRefreshViewer = nullptr;
  // Shown on the screen (not hidden), minimised by the user.
  bool shown = false;
  bool minimised = false;
  // The window shows neither caption text nor icon (a glass frame at the
  // top draws its own).
  bool captionHidden = false;
  // TARGETDIR when the dialog was shown (expanded, doubled backslashes
  // folded; empty when it had none) and its part below the nearest folder
  // that exists: what a folder picked meanwhile is combined with.
  std::string shownTarget;
  std::string shownTargetTail;
  // The window on the screen and the core's ear for it; made when the
  // dialog is first shown.
  std::unique_ptr<platform::DialogEvents> events;
  std::unique_ptr<platform::DialogWindow> window;
};

class DialogForm : public Component {
 public:
  explicit DialogForm(const CodePage& cp);
  // The window goes first: it may still refer to the controls.
  ~DialogForm() override;

  // Every component of the form in the order the definition creates them
  // (each before its children); the form itself is not among them.
  const std::vector<Component*>& Components() const { return components_; }
  // One of the components by name, letter case ignored (names are ASCII
  // identifiers).
  Component* FindComponent(std::string_view name);
  // A control made at run time (the glass separator), owned by the form.
  Component& AddComponent(const ControlClass& cls, std::string name, Component& parent);

  DialogState dialog;

 private:
  friend class DialogBuilder;

  std::vector<std::unique_ptr<Component>> owned_;
  std::vector<Component*> components_;
};

// The component a definition may carry for the designer's own use; every
// pass over a dialog's components passes it by.
bool IsFormDesignerComponent(const Component& component);

// Loads a definition into a new dialog form the way the designer does: the
// form starts from its template, then takes the definition's properties and
// components. Classes must be registered ones; properties must be published
// by their class with a value of their type. Throws DialogDefinitionError.
std::unique_ptr<DialogForm> BuildDialogForm(const FormObject& definition, const CodePage& cp);

// The designer's picture data ("Picture.Data") and tree data ("Items.Data").
std::optional<Picture> DecodePicture(std::string_view data);
std::string EncodePicture(const Picture& picture);
std::optional<std::vector<TreeNode>> DecodeTreeNodes(std::string_view data);
std::string EncodeTreeNodes(const std::vector<TreeNode>& nodes);

}  // namespace qm

#endif
