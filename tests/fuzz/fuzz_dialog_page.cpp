// What a dialog page reads besides its definition, all from the package:
// the rules file, whose lines set any property of any control by name to any
// text, and the HTML pages its viewer shows. Neither may crash or hang; the
// spans of a page's text must lie inside that text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/form_text.h"
#include "dialogs/html_text.h"
#include "text/string_list.h"

namespace {

// A page with a control of each kind of property a rule may write: texts,
// numbers, flags, sets, item lists, colours and a font.
constexpr std::string_view kPage = R"(object Page: TPoolTemplate
  Caption = 'Page'
  ClientWidth = 400
  ClientHeight = 300
  Font.Style = [fsBold]
  object Name: TEdit
    Left = 8
    Top = 8
    Width = 200
    Height = 21
    Text = 'x'
  end
  object Agree: TRzCheckBox
    Caption = 'I agree'
    Checked = False
  end
  object Colours: TListBox
    Items.Strings = (
      'Red'
      'Green')
  end
  object Level: TTrackBar
    Max = 10
  end
  object Next: TButton
    Caption = '&Next >'
    Enabled = False
    Tag = 1
  end
  object Shape1: TShape
    Brush.Color = clRed
  end
end
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::CodePage& cp = qm::CodePage::Windows1252();
  static const qm::FormObject definition = qm::FormFromText(kPage, cp);

  std::unique_ptr<qm::DialogForm> form = qm::BuildDialogForm(definition, cp);
  form->dialog.rulesText = qm::TextLines(bytes);
  qm::ApplyDialogRules(*form);
  qm::ApplyDialogRules(*form);  // again, on what the first pass wrote

  const qm::HtmlText page = qm::HtmlToText(bytes, cp);
  for (const qm::HtmlSpan& span : page.spans) {
    if (span.start > page.text.size() || span.length > page.text.size() - span.start) {
      std::abort();
    }
  }
  return 0;
}
