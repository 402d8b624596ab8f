/*
 * Holds the designer's constant metadata for form controls: the identifier lists that enum and set
 * properties accept, groups of property entries giving each entry's kind and default text, and the
 * class table that ties those groups to a chain of parent names. BuildClasses runs once behind
 * Classes(). FindControlClass, InheritsFrom and FindProperty all scan that table; the last two
 * follow parent names upward until a class has an empty parent or its parent is not listed.
 * Separate tables map colour, cursor and charset names to numbers in both directions, and two name
 * lists say which classes are registered and which handler names belong to the form. Nothing
 * changes after initialisation, so every returned pointer and span stays valid for the rest of the
 * program.
 */
#include "dialogs/control_classes.h"

#include <array>
#include <utility>

#include "text/text.h"

namespace qm {
namespace {

using K = PropertyKind;
using Names = std::span<const std::string_view>;

// ---- Identifier types -------------------------------------------------------

constexpr std::string_view kAlign[] = {"alNone", "alTop", "alBottom", "alLeft",
                                       "alRight", "alClient", "alCustom"};
// Each of these arrays lists the identifiers one enum or set property accepts, and is passed as
// the third field of a PropertyInfo entry. A kSet property's default text is a bracketed subset of
// its list, such as [akLeft,akTop] drawn from kAnchors, and [] for an empty set.
constexpr std::string_view kAnchors[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr std::string_view kAlignment[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::string_view kVerticalAlignment[] = {"taAlignTop", "taAlignBottom",
                                                   "taVerticalCenter"};
constexpr std::string_view kLayout[] = {"tlTop", "tlCenter", "tlBottom"};
constexpr std::string_view kBiDiMode[] = {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign",
                                          "bdRightToLeftReadingOnly"};
constexpr std::string_view kDragKind[] = {"dkDrag", "dkDock"};
constexpr std::string_view kDragMode[] = {"dmManual", "dmAutomatic"};
constexpr std::string_view kHelpType[] = {"htKeyword", "htContext"};
constexpr std::string_view kFontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr std::string_view kFontPitch[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr std::string_view kFontQuality[] = {"fqDefault", "fqDraft", "fqProof", "fqNonAntialiased",
                                             "fqAntialiased", "fqClearType",
                                             "fqClearTypeNatural"};
constexpr std::string_view kImeMode[] = {"imDisable", "imClose", "imOpen", "imDontCare",
                                         "imSAlpha", "imAlpha", "imHira", "imSKata",
                                         "imKata", "imChinese", "imSHanguel", "imHanguel"};
constexpr std::string_view kBevelEdges[] = {"beLeft", "beTop", "beRight", "beBottom"};
constexpr std::string_view kBevelCut[] = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
constexpr std::string_view kBevelKind[] = {"bkNone", "bkTile", "bkSoft", "bkFlat"};
constexpr std::string_view kBorderStyle[] = {"bsNone", "bsSingle"};
// The form's BorderStyle uses this longer list, whose first two identifiers match kBorderStyle.
// kFormProperties defaults it to bsSizeable, a value that plain controls using kBorderStyle cannot
// take.
constexpr std::string_view kFormBorderStyle[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                 "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr std::string_view kBorderIcons[] = {"biSystemMenu", "biMinimize", "biMaximize",
                                             "biHelp"};
constexpr std::string_view kPosition[] = {"poDesigned",       "poDefault",
                                          "poDefaultPosOnly", "poDefaultSizeOnly",
                                          "poScreenCenter",   "poDesktopCenter",
                                          "poMainFormCenter", "poOwnerFormCenter"};
constexpr std::string_view kFormStyle[] = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
constexpr std::string_view kWindowState[] = {"wsNormal", "wsMinimized", "wsMaximized"};
constexpr std::string_view kDefaultMonitor[] = {"dmDesktop", "dmPrimary", "dmMainForm",
                                                "dmActiveForm"};
constexpr std::string_view kPrintScale[] = {"poNone", "poProportional", "poPrintToFit"};
constexpr std::string_view kScrollStyle[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
constexpr std::string_view kCharCase[] = {"ecNormal", "ecUpperCase", "ecLowerCase"};
constexpr std::string_view kComboStyle[] = {"csDropDown", "csSimple", "csDropDownList",
                                            "csOwnerDrawFixed", "csOwnerDrawVariable"};
constexpr std::string_view kListBoxStyle[] = {"lbStandard", "lbOwnerDrawFixed",
                                              "lbOwnerDrawVariable", "lbVirtual",
                                              "lbVirtualOwnerDraw"};
constexpr std::string_view kCheckBoxState[] = {"cbUnchecked", "cbChecked", "cbGrayed"};
// Holds only the first two identifiers of kAlignment, so the Alignment of a check box or radio
// button has no taCenter choice. kCheckProperties defaults it to taRightJustify.
constexpr std::string_view kLeftRight[] = {"taLeftJustify", "taRightJustify"};
constexpr std::string_view kButtonStyle[] = {"bsPushButton", "bsCommandLink", "bsSplitButton"};
constexpr std::string_view kBitBtnStyle[] = {"bsAutoDetect", "bsWin31", "bsNew"};
constexpr std::string_view kBitBtnKind[] = {"bkCustom", "bkOK",    "bkCancel", "bkHelp",
                                            "bkYes",    "bkNo",    "bkClose",  "bkAbort",
                                            "bkRetry",  "bkIgnore", "bkAll"};
constexpr std::string_view kButtonLayout[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                              "blGlyphBottom"};
constexpr std::string_view kImageAlignment[] = {"iaLeft", "iaRight", "iaTop", "iaBottom",
                                                "iaCenter"};
constexpr std::string_view kShapeType[] = {"stRectangle", "stSquare", "stRoundRect",
                                           "stRoundSquare", "stEllipse", "stCircle"};
constexpr std::string_view kBrushStyle[] = {"bsSolid",   "bsClear",    "bsHorizontal",
                                            "bsVertical", "bsFDiagonal", "bsBDiagonal",
                                            "bsCross",   "bsDiagCross"};
constexpr std::string_view kPenStyle[] = {"psSolid", "psDash", "psDot", "psDashDot",
                                          "psDashDotDot", "psClear", "psInsideFrame"};
constexpr std::string_view kPenMode[] = {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy",
                                         "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
                                         "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                         "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
                                         "pmNotXor"};
constexpr std::string_view kBevelShape[] = {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine",
                                            "bsLeftLine", "bsRightLine", "bsSpacer"};
constexpr std::string_view kBevelStyle[] = {"bsLowered", "bsRaised"};
// TStaticText's BorderStyle takes this three-value list instead of kBorderStyle. Each entry names
// its own table, so the same property name can accept different identifiers on different classes.
constexpr std::string_view kStaticBorder[] = {"sbsNone", "sbsSingle", "sbsSunken"};
constexpr std::string_view kGaugeKind[] = {"gkText", "gkHorizontalBar", "gkVerticalBar",
                                           "gkPie", "gkNeedle"};
constexpr std::string_view kTabPosition[] = {"tpTop", "tpBottom", "tpLeft", "tpRight"};
constexpr std::string_view kTabStyle[] = {"tsTabs", "tsButtons", "tsFlatButtons"};
constexpr std::string_view kTrackOrientation[] = {"trHorizontal", "trVertical"};
constexpr std::string_view kTickMark[] = {"tmBottomRight", "tmTopLeft", "tmBoth"};
constexpr std::string_view kTickStyle[] = {"tsNone", "tsAuto", "tsManual"};
constexpr std::string_view kProgressOrientation[] = {"pbHorizontal", "pbVertical"};
constexpr std::string_view kProgressState[] = {"pbsNormal", "pbsError", "pbsPaused"};
constexpr std::string_view kProgressStyle[] = {"pbstNormal", "pbstMarquee"};
constexpr std::string_view kUpDownAlign[] = {"udLeft", "udRight"};
constexpr std::string_view kUpDownOrientation[] = {"udHorizontal", "udVertical"};
constexpr std::string_view kCommonAvi[] = {"aviNone",       "aviFindFolder", "aviFindFile",
                                           "aviFindComputer", "aviCopyFiles", "aviCopyFile",
                                           "aviRecycleFile", "aviEmptyRecycle",
                                           "aviDeleteFile"};
constexpr std::string_view kSortType[] = {"stNone", "stData", "stText", "stBoth"};
constexpr std::string_view kFileType[] = {"ftReadOnly", "ftHidden", "ftSystem", "ftVolumeID",
                                          "ftDirectory", "ftArchive", "ftNormal"};
constexpr std::string_view kTextCase[] = {"tcLowerCase", "tcUpperCase"};
constexpr std::string_view kViewStyle[] = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};
constexpr std::string_view kHtmlBorder[] = {"htFocused", "htNone", "htSingle"};
// Identifiers for the viewer's htOptions set, which kHtmlViewerProperties defaults to the empty
// set "[]".
constexpr std::string_view kHtmlOptions[] = {"htOverLinksActive", "htNoLinkUnderline",
                                             "htPrintTableBackground", "htPrintBackground",
                                             "htPrintMonochromeBlack", "htShowDummyCaret",
                                             "htShowVScroll", "htNoWheelMouse", "htNoLinkHilite"};

// ---- Property groups --------------------------------------------------------

constexpr PropertyInfo kComponentProperties[] = {
    {"Tag", K::kInteger, {}, "0"},
    // Non-visual components keep their place in the designer here.
    {"Left", K::kInteger, {}, "0"},
    {"Top", K::kInteger, {}, "0"},
};

// Every class whose parent chain reaches TControl inherits these entries; Left and Top come one
// step higher, from kComponentProperties. A group listed on a descendant that repeats a name here,
// such as Color or ParentColor in kWindowColor, shadows this entry during FindProperty's walk. The
// negative Font.Height follows the Windows sign convention for font height, where a negative value
// gives the character height.
constexpr PropertyInfo kControlProperties[] = {
    {"Width", K::kInteger, {}, "0"},
    {"Height", K::kInteger, {}, "0"},
    {"ExplicitLeft", K::kInteger, {}, "0"},
    {"ExplicitTop", K::kInteger, {}, "0"},
    {"ExplicitWidth", K::kInteger, {}, "0"},
    {"ExplicitHeight", K::kInteger, {}, "0"},
    {"Align", K::kEnum, kAlign, "alNone"},
    {"AlignWithMargins", K::kBoolean, {}, "False"},
    {"Anchors", K::kSet, kAnchors, "[akLeft,akTop]"},
    {"BiDiMode", K::kEnum, kBiDiMode, "bdLeftToRight"},
    {"ParentBiDiMode", K::kBoolean, {}, "True"},
    {"Constraints.MaxHeight", K::kInteger, {}, "0"},
    {"Constraints.MaxWidth", K::kInteger, {}, "0"},
    {"Constraints.MinHeight", K::kInteger, {}, "0"},
    {"Constraints.MinWidth", K::kInteger, {}, "0"},
    {"Margins.Left", K::kInteger, {}, "3"},
    {"Margins.Top", K::kInteger, {}, "3"},
    {"Margins.Right", K::kInteger, {}, "3"},
    {"Margins.Bottom", K::kInteger, {}, "3"},
    {"Cursor", K::kCursor, {}, "crDefault"},
    {"DragCursor", K::kCursor, {}, "crDrag"},
    {"DragKind", K::kEnum, kDragKind, "dkDrag"},
    {"DragMode", K::kEnum, kDragMode, "dmManual"},
    {"Enabled", K::kBoolean, {}, "True"},
    // Not a tooltip here: the variable the control is bound to.
    {"Hint", K::kString},
    {"HelpContext", K::kInteger, {}, "0"},
    {"HelpKeyword", K::kString},
    {"HelpType", K::kEnum, kHelpType, "htContext"},
    {"ShowHint", K::kBoolean, {}, "False"},
    {"ParentShowHint", K::kBoolean, {}, "True"},
    {"PopupMenu", K::kComponent},
    {"Visible", K::kBoolean, {}, "True"},
    {"Color", K::kColor, {}, "clBtnFace"},
    {"ParentColor", K::kBoolean, {}, "True"},
    {"Font.Charset", K::kCharset, {}, "DEFAULT_CHARSET"},
    {"Font.Color", K::kColor, {}, "clWindowText"},
    {"Font.Height", K::kInteger, {}, "-11"},
    {"Font.Name", K::kString, {}, "MS Sans Serif"},
    {"Font.Orientation", K::kInteger, {}, "0"},
    {"Font.Pitch", K::kEnum, kFontPitch, "fpDefault"},
    {"Font.Quality", K::kEnum, kFontQuality, "fqDefault"},
    {"Font.Style", K::kSet, kFontStyles, "[]"},
    {"ParentFont", K::kBoolean, {}, "True"},
    {"OnClick", K::kEvent},
    {"OnContextPopup", K::kEvent},
    {"OnDblClick", K::kEvent},
    {"OnDragDrop", K::kEvent},
    {"OnDragOver", K::kEvent},
    {"OnEndDrag", K::kEvent},
    {"OnMouseDown", K::kEvent},
    {"OnMouseEnter", K::kEvent},
    {"OnMouseLeave", K::kEvent},
    {"OnMouseMove", K::kEvent},
    {"OnMouseUp", K::kEvent},
    {"OnStartDrag", K::kEvent},
};

// Only classes whose chain passes through TWinControl see these entries. TLabel goes
// TGraphicControl, TControl, TComponent, so FindProperty(TLabel, "TabOrder") returns nullptr.
// TPanel's own BevelInner and BevelOuter (bvNone, bvRaised) shadow the bvRaised and bvLowered
// defaults given here.
constexpr PropertyInfo kWinControlProperties[] = {
    {"TabOrder", K::kInteger, {}, "-1"},
    {"TabStop", K::kBoolean, {}, "False"},
    {"DoubleBuffered", K::kBoolean, {}, "False"},
    {"ParentDoubleBuffered", K::kBoolean, {}, "True"},
    {"Ctl3D", K::kBoolean, {}, "True"},
    {"ParentCtl3D", K::kBoolean, {}, "True"},
    {"ParentBackground", K::kBoolean, {}, "True"},
    {"ImeMode", K::kEnum, kImeMode, "imDontCare"},
    {"ImeName", K::kString},
    {"BevelEdges", K::kSet, kBevelEdges, "[beLeft,beTop,beRight,beBottom]"},
    {"BevelInner", K::kEnum, kBevelCut, "bvRaised"},
    {"BevelOuter", K::kEnum, kBevelCut, "bvLowered"},
    {"BevelKind", K::kEnum, kBevelKind, "bkNone"},
    {"BevelWidth", K::kInteger, {}, "1"},
    {"BorderWidth", K::kInteger, {}, "0"},
    {"Padding.Left", K::kInteger, {}, "0"},
    {"Padding.Top", K::kInteger, {}, "0"},
    {"Padding.Right", K::kInteger, {}, "0"},
    {"Padding.Bottom", K::kInteger, {}, "0"},
    {"DockSite", K::kBoolean, {}, "False"},
    {"UseDockManager", K::kBoolean, {}, "False"},
    {"OnEnter", K::kEvent},
    {"OnExit", K::kEvent},
    {"OnKeyDown", K::kEvent},
    {"OnKeyPress", K::kEvent},
    {"OnKeyUp", K::kEvent},
};

// Edits, lists and trees draw on the window colour of their own; the
// designer writes their colour only when it differs from that.
constexpr PropertyInfo kWindowColor[] = {
    {"Color", K::kColor, {}, "clWindow"},
    {"ParentColor", K::kBoolean, {}, "False"},
};

// A one-entry group that rows prepend when the control shows a caption. No ancestor lists Caption,
// so a class without this group has none: FindProperty(TEdit, "Caption") returns nullptr.
constexpr PropertyInfo kCaptionProperty[] = {{"Caption", K::kString}};

// Shared by TLabel and TGlowLabel. TGlowLabel adds Glow and GlowColor after these entries.
constexpr PropertyInfo kLabelProperties[] = {
    {"Alignment", K::kEnum, kAlignment, "taLeftJustify"},
    {"AutoSize", K::kBoolean, {}, "True"},
    {"FocusControl", K::kComponent},
    {"Layout", K::kEnum, kLayout, "tlTop"},
    {"ShowAccelChar", K::kBoolean, {}, "True"},
    {"Transparent", K::kBoolean, {}, "False"},
    {"WordWrap", K::kBoolean, {}, "False"},
    {"GlowSize", K::kInteger, {}, "0"},
};

// Shared by TEdit and TMaskEdit. TMaskEdit adds EditMask from kMaskEditProperties after these
// entries, so it keeps every edit entry and its defaults.
constexpr PropertyInfo kEditProperties[] = {
    {"Text", K::kString},
    {"Alignment", K::kEnum, kAlignment, "taLeftJustify"},
    {"AutoSelect", K::kBoolean, {}, "True"},
    {"AutoSize", K::kBoolean, {}, "True"},
    {"BorderStyle", K::kEnum, kBorderStyle, "bsSingle"},
    {"CharCase", K::kEnum, kCharCase, "ecNormal"},
    {"HideSelection", K::kBoolean, {}, "True"},
    {"MaxLength", K::kInteger, {}, "0"},
    {"NumbersOnly", K::kBoolean, {}, "False"},
    {"OEMConvert", K::kBoolean, {}, "False"},
    {"PasswordChar", K::kChar, {}, ""},
    {"ReadOnly", K::kBoolean, {}, "False"},
    {"TextHint", K::kString},
    {"OnChange", K::kEvent},
};

constexpr PropertyInfo kMaskEditProperties[] = {{"EditMask", K::kString}};

// TRichEdit lists this group before kRichEditProperties. The rich edit therefore gets
// Lines.Strings and the memo defaults, for example WordWrap True and ScrollBars ssNone.
constexpr PropertyInfo kMemoProperties[] = {
    {"Lines.Strings", K::kStrings},
    {"Alignment", K::kEnum, kAlignment, "taLeftJustify"},
    {"BorderStyle", K::kEnum, kBorderStyle, "bsSingle"},
    {"HideSelection", K::kBoolean, {}, "True"},
    {"MaxLength", K::kInteger, {}, "0"},
    {"OEMConvert", K::kBoolean, {}, "False"},
    {"ReadOnly", K::kBoolean, {}, "False"},
    {"ScrollBars", K::kEnum, kScrollStyle, "ssNone"},
    {"WantReturns", K::kBoolean, {}, "True"},
    {"WantTabs", K::kBoolean, {}, "False"},
    {"WordWrap", K::kBoolean, {}, "True"},
    {"OnChange", K::kEvent},
};

constexpr PropertyInfo kRichEditProperties[] = {
    {"HideScrollBars", K::kBoolean, {}, "True"},
    {"PlainText", K::kBoolean, {}, "False"},
    {"Zoom", K::kInteger, {}, "100"},
};

// TBitBtn and TAeroButton do not list this group. They reach it through their parent TButton,
// unless one of their own groups repeats a name first.
constexpr PropertyInfo kButtonProperties[] = {
    {"Cancel", K::kBoolean, {}, "False"},
    {"CommandLinkHint", K::kString},
    {"Default", K::kBoolean, {}, "False"},
    {"ElevationRequired", K::kBoolean, {}, "False"},
    {"ImageAlignment", K::kEnum, kImageAlignment, "iaLeft"},
    {"ImageIndex", K::kInteger, {}, "-1"},
    {"Images", K::kComponent},
    {"ModalResult", K::kInteger, {}, "0"},
    {"Style", K::kEnum, kButtonStyle, "bsPushButton"},
    {"WordWrap", K::kBoolean, {}, "False"},
};

// Shared by TBitBtn and TSpeedButton. Its Layout uses the glyph identifiers (kButtonLayout),
// whereas the Layout in kLabelProperties uses kLayout. Each class resolves the name against its
// own groups, so the two Layout entries never meet.
constexpr PropertyInfo kGlyphProperties[] = {
    {"Glyph.Data", K::kBinary},
    {"Layout", K::kEnum, kButtonLayout, "blGlyphLeft"},
    {"Margin", K::kInteger, {}, "-1"},
    {"NumGlyphs", K::kInteger, {}, "1"},
    {"Spacing", K::kInteger, {}, "4"},
};

// This Style shadows TButton's Style. FindProperty(TBitBtn, "Style") searches TBitBtn's groups
// first and returns bsAutoDetect from here, so it never reaches bsPushButton in kButtonProperties.
constexpr PropertyInfo kBitBtnProperties[] = {
    {"Kind", K::kEnum, kBitBtnKind, "bkCustom"},
    {"Style", K::kEnum, kBitBtnStyle, "bsAutoDetect"},
};

constexpr PropertyInfo kSpeedButtonProperties[] = {
    {"AllowAllUp", K::kBoolean, {}, "False"},
    {"Down", K::kBoolean, {}, "False"},
    {"Flat", K::kBoolean, {}, "False"},
    {"GroupIndex", K::kInteger, {}, "0"},
    {"Transparent", K::kBoolean, {}, "True"},
};

// One group serves both TRzCheckBox and TRzRadioButton, so both classes get AllowGrayed and State,
// even the radio button.
constexpr PropertyInfo kCheckProperties[] = {
    {"AllowGrayed", K::kBoolean, {}, "False"},
    {"Alignment", K::kEnum, kLeftRight, "taRightJustify"},
    {"Checked", K::kBoolean, {}, "False"},
    {"FrameColor", K::kColor, {}, "clBtnShadow"},
    {"HighlightColor", K::kColor, {}, "clHighlight"},
    {"HotTrack", K::kBoolean, {}, "False"},
    {"State", K::kEnum, kCheckBoxState, "cbUnchecked"},
    {"Transparent", K::kBoolean, {}, "False"},
    {"WordWrap", K::kBoolean, {}, "True"},
};

// The base entries for TListBox, TCheckListBox, TFileListBox and TDirectoryListBox. Each of those
// rows places kWindowColor first and may add a group of its own after this one.
constexpr PropertyInfo kListProperties[] = {
    {"Items.Strings", K::kStrings},
    {"ItemIndex", K::kInteger, {}, "-1"},
    {"AutoComplete", K::kBoolean, {}, "True"},
    {"BorderStyle", K::kEnum, kBorderStyle, "bsSingle"},
    {"Columns", K::kInteger, {}, "0"},
    {"ExtendedSelect", K::kBoolean, {}, "True"},
    {"IntegralHeight", K::kBoolean, {}, "False"},
    {"ItemHeight", K::kInteger, {}, "13"},
    {"MultiSelect", K::kBoolean, {}, "False"},
    {"ScrollWidth", K::kInteger, {}, "0"},
    {"Sorted", K::kBoolean, {}, "False"},
    {"Style", K::kEnum, kListBoxStyle, "lbStandard"},
    {"TabWidth", K::kInteger, {}, "0"},
};

constexpr PropertyInfo kCheckListProperties[] = {
    {"AllowGrayed", K::kBoolean, {}, "False"},
    {"Flat", K::kBoolean, {}, "True"},
    {"HeaderColor", K::kColor, {}, "clInfoText"},
    {"HeaderBackgroundColor", K::kColor, {}, "clInfoBk"},
    {"OnClickCheck", K::kEvent},
};

// Only TComboBox lists this group. TDriveComboBox, TFilterComboBox and TPTShellCombo carry their
// own short groups and get no Items.Strings or ItemIndex.
constexpr PropertyInfo kComboProperties[] = {
    {"Items.Strings", K::kStrings},
    {"ItemIndex", K::kInteger, {}, "-1"},
    {"Text", K::kString},
    {"AutoComplete", K::kBoolean, {}, "True"},
    {"AutoDropDown", K::kBoolean, {}, "False"},
    {"CharCase", K::kEnum, kCharCase, "ecNormal"},
    {"DropDownCount", K::kInteger, {}, "8"},
    {"ItemHeight", K::kInteger, {}, "13"},
    {"MaxLength", K::kInteger, {}, "0"},
    {"Sorted", K::kBoolean, {}, "False"},
    {"Style", K::kEnum, kComboStyle, "csDropDown"},
    {"OnChange", K::kEvent},
    {"OnCloseUp", K::kEvent},
    {"OnDropDown", K::kEvent},
    {"OnSelect", K::kEvent},
};

// Alignment defaults to taCenter here, unlike the taLeftJustify used by labels and edits.
// BorderStyle defaults to bsNone, where the other kBorderStyle users default to bsSingle.
constexpr PropertyInfo kPanelProperties[] = {
    {"Alignment", K::kEnum, kAlignment, "taCenter"},
    {"BevelInner", K::kEnum, kBevelCut, "bvNone"},
    {"BevelOuter", K::kEnum, kBevelCut, "bvRaised"},
    {"BorderStyle", K::kEnum, kBorderStyle, "bsNone"},
    {"FullRepaint", K::kBoolean, {}, "True"},
    {"Locked", K::kBoolean, {}, "False"},
    {"ShowCaption", K::kBoolean, {}, "True"},
    {"VerticalAlignment", K::kEnum, kVerticalAlignment, "taVerticalCenter"},
};

// Shared by TImage and TAeroPngImage. Picture.Data has its own kind, K::kPicture, while the other
// image payloads in this file use K::kBinary.
constexpr PropertyInfo kPictureProperties[] = {
    {"Picture.Data", K::kPicture},
    {"AutoSize", K::kBoolean, {}, "False"},
    {"Center", K::kBoolean, {}, "False"},
    {"IncrementalDisplay", K::kBoolean, {}, "False"},
    {"Proportional", K::kBoolean, {}, "False"},
    {"Stretch", K::kBoolean, {}, "False"},
    {"Transparent", K::kBoolean, {}, "False"},
};

// The colour defaults are names that ColorFromName resolves through kColors, for example clWhite
// to 0xFFFFFF and clBlack to 0.
constexpr PropertyInfo kShapeProperties[] = {
    {"Brush.Color", K::kColor, {}, "clWhite"},
    {"Brush.Style", K::kEnum, kBrushStyle, "bsSolid"},
    {"Pen.Color", K::kColor, {}, "clBlack"},
    {"Pen.Mode", K::kEnum, kPenMode, "pmCopy"},
    {"Pen.Style", K::kEnum, kPenStyle, "psSolid"},
    {"Pen.Width", K::kInteger, {}, "1"},
    {"Shape", K::kEnum, kShapeType, "stRectangle"},
};

// The Shape entry here uses kBevelShape, while TShape's Shape uses kShapeType. Each class only
// sees its own group, so the same property name takes different identifiers.
constexpr PropertyInfo kBevelProperties[] = {
    {"Shape", K::kEnum, kBevelShape, "bsBox"},
    {"Style", K::kEnum, kBevelStyle, "bsLowered"},
};

// Transparent defaults to True here, while kLabelProperties defaults it to False.
constexpr PropertyInfo kStaticTextProperties[] = {
    {"Alignment", K::kEnum, kAlignment, "taLeftJustify"},
    {"AutoSize", K::kBoolean, {}, "True"},
    {"BorderStyle", K::kEnum, kStaticBorder, "sbsNone"},
    {"FocusControl", K::kComponent},
    {"ShowAccelChar", K::kBoolean, {}, "True"},
    {"Transparent", K::kBoolean, {}, "True"},
};

// MinValue 0 and MaxValue 100 are the defaults bounding Progress. Kind defaults to
// gkHorizontalBar.
constexpr PropertyInfo kGaugeProperties[] = {
    {"BackColor", K::kColor, {}, "clWhite"},
    {"BorderStyle", K::kEnum, kBorderStyle, "bsSingle"},
    {"ForeColor", K::kColor, {}, "clBlack"},
    {"Kind", K::kEnum, kGaugeKind, "gkHorizontalBar"},
    {"MaxValue", K::kInteger, {}, "100"},
    {"MinValue", K::kInteger, {}, "0"},
    {"Progress", K::kInteger, {}, "0"},
    {"ShowText", K::kBoolean, {}, "True"},
};

// TabIndex defaults to -1, the same value that ItemIndex defaults to in the list and combo groups.
constexpr PropertyInfo kPageControlProperties[] = {
    {"ActivePage", K::kComponent},
    {"HotTrack", K::kBoolean, {}, "False"},
    {"Images", K::kComponent},
    {"MultiLine", K::kBoolean, {}, "False"},
    {"RaggedRight", K::kBoolean, {}, "False"},
    {"ScrollOpposite", K::kBoolean, {}, "False"},
    {"Style", K::kEnum, kTabStyle, "tsTabs"},
    {"TabHeight", K::kInteger, {}, "0"},
    {"TabIndex", K::kInteger, {}, "-1"},
    {"TabPosition", K::kEnum, kTabPosition, "tpTop"},
    {"TabWidth", K::kInteger, {}, "0"},
    {"OnChange", K::kEvent},
    {"OnChanging", K::kEvent},
};

// Entries for the pages that a TPageControl's ActivePage can name.
constexpr PropertyInfo kTabSheetProperties[] = {
    {"Highlighted", K::kBoolean, {}, "False"},
    {"ImageIndex", K::kInteger, {}, "0"},
    {"PageIndex", K::kInteger, {}, "0"},
    {"TabVisible", K::kBoolean, {}, "True"},
};

// Max defaults to 10 here, while the progress bar and up-down groups default it to 100.
constexpr PropertyInfo kTrackBarProperties[] = {
    {"Frequency", K::kInteger, {}, "1"},
    {"LineSize", K::kInteger, {}, "1"},
    {"Max", K::kInteger, {}, "10"},
    {"Min", K::kInteger, {}, "0"},
    {"Orientation", K::kEnum, kTrackOrientation, "trHorizontal"},
    {"PageSize", K::kInteger, {}, "2"},
    {"Position", K::kInteger, {}, "0"},
    {"SelEnd", K::kInteger, {}, "0"},
    {"SelStart", K::kInteger, {}, "0"},
    {"ShowSelRange", K::kBoolean, {}, "True"},
    {"SliderVisible", K::kBoolean, {}, "True"},
    {"ThumbLength", K::kInteger, {}, "20"},
    {"TickMarks", K::kEnum, kTickMark, "tmBottomRight"},
    {"TickStyle", K::kEnum, kTickStyle, "tsAuto"},
    {"OnChange", K::kEvent},
};

// BackgroundColor and BarColor default to clDefault, which kColors maps to 0x20000000. That value
// lies outside both the plain colour range and the system range.
constexpr PropertyInfo kProgressBarProperties[] = {
    {"BackgroundColor", K::kColor, {}, "clDefault"},
    {"BarColor", K::kColor, {}, "clDefault"},
    {"MarqueeInterval", K::kInteger, {}, "10"},
    {"Max", K::kInteger, {}, "100"},
    {"Min", K::kInteger, {}, "0"},
    {"Orientation", K::kEnum, kProgressOrientation, "pbHorizontal"},
    {"Position", K::kInteger, {}, "0"},
    {"Smooth", K::kBoolean, {}, "False"},
    {"SmoothReverse", K::kBoolean, {}, "False"},
    {"State", K::kEnum, kProgressState, "pbsNormal"},
    {"Step", K::kInteger, {}, "10"},
    {"Style", K::kEnum, kProgressStyle, "pbstNormal"},
};

// Orientation defaults to udVertical, and AlignButton to udRight from the two-value kUpDownAlign
// list.
constexpr PropertyInfo kUpDownProperties[] = {
    {"AlignButton", K::kEnum, kUpDownAlign, "udRight"},
    {"ArrowKeys", K::kBoolean, {}, "True"},
    {"Associate", K::kComponent},
    {"Increment", K::kInteger, {}, "1"},
    {"Max", K::kInteger, {}, "100"},
    {"Min", K::kInteger, {}, "0"},
    {"Orientation", K::kEnum, kUpDownOrientation, "udVertical"},
    {"Position", K::kInteger, {}, "0"},
    {"Thousands", K::kBoolean, {}, "True"},
    {"Wrap", K::kBoolean, {}, "False"},
    {"OnChanging", K::kEvent},
};

// StartFrame defaults to 1 and StopFrame to 0. CommonAVI takes the kCommonAvi identifiers and
// defaults to aviNone.
constexpr PropertyInfo kAnimateProperties[] = {
    {"Active", K::kBoolean, {}, "False"},
    {"Center", K::kBoolean, {}, "True"},
    {"CommonAVI", K::kEnum, kCommonAvi, "aviNone"},
    {"FileName", K::kString},
    {"Repetitions", K::kInteger, {}, "0"},
    {"StartFrame", K::kInteger, {}, "1"},
    {"StopFrame", K::kInteger, {}, "0"},
    {"Timers", K::kBoolean, {}, "False"},
    {"Transparent", K::kBoolean, {}, "True"},
};

// Shared by TTreeView and TPTShellTree through the local span named tree. Only TTreeView adds
// Items.Data and SortType on top of it.
constexpr PropertyInfo kTreeProperties[] = {
    {"AutoExpand", K::kBoolean, {}, "False"},
    {"BorderStyle", K::kEnum, kBorderStyle, "bsSingle"},
    {"HideSelection", K::kBoolean, {}, "True"},
    {"HotTrack", K::kBoolean, {}, "False"},
    {"Images", K::kComponent},
    {"Indent", K::kInteger, {}, "19"},
    {"ReadOnly", K::kBoolean, {}, "False"},
    {"RowSelect", K::kBoolean, {}, "False"},
    {"ShowButtons", K::kBoolean, {}, "True"},
    {"ShowLines", K::kBoolean, {}, "True"},
    {"ShowRoot", K::kBoolean, {}, "True"},
    {"StateImages", K::kComponent},
    {"ToolTips", K::kBoolean, {}, "True"},
    {"OnChange", K::kEvent},
    {"OnChanging", K::kEvent},
    {"OnCollapsed", K::kEvent},
    {"OnExpanded", K::kEvent},
};

constexpr PropertyInfo kTreeViewProperties[] = {
    {"Items.Data", K::kTreeNodes},
    {"SortType", K::kEnum, kSortType, "stNone"},
};

// Its Charset uses the same K::kCharset kind as Font.Charset, so its value is resolved through
// kCharsets.
constexpr PropertyInfo kHtmlViewerProperties[] = {
    {"BorderStyle", K::kEnum, kHtmlBorder, "htFocused"},
    {"Charset", K::kCharset, {}, "DEFAULT_CHARSET"},
    {"DefBackground", K::kColor, {}, "clBtnFace"},
    {"DefFontColor", K::kColor, {}, "clBtnText"},
    {"DefFontName", K::kString, {}, "Times New Roman"},
    {"DefFontSize", K::kInteger, {}, "12"},
    {"DefHotSpotColor", K::kColor, {}, "clBlue"},
    {"DefPreFontName", K::kString, {}, "Courier New"},
    {"HistoryMaxCount", K::kInteger, {}, "0"},
    {"htOptions", K::kSet, kHtmlOptions, "[]"},
    {"MarginHeight", K::kInteger, {}, "5"},
    {"MarginWidth", K::kInteger, {}, "10"},
    {"NoSelect", K::kBoolean, {}, "False"},
    {"ScrollBars", K::kEnum, kScrollStyle, "ssBoth"},
    {"ViewImages", K::kBoolean, {}, "True"},
    {"OnHotSpotClick", K::kEvent},
    {"OnMetaRefresh", K::kEvent},
};

// FileType is a set that defaults to [ftNormal], and Mask defaults to *.*.
constexpr PropertyInfo kFileListProperties[] = {
    {"FileEdit", K::kComponent},
    {"FileType", K::kSet, kFileType, "[ftNormal]"},
    {"Mask", K::kString, {}, "*.*"},
    {"ShowGlyphs", K::kBoolean, {}, "False"},
    {"OnChange", K::kEvent},
};

constexpr PropertyInfo kDirectoryListProperties[] = {
    {"DirLabel", K::kComponent},
    {"FileList", K::kComponent},
    {"OnChange", K::kEvent},
};

// DirList has kind K::kComponent, and TextCase defaults to tcLowerCase.
constexpr PropertyInfo kDriveComboProperties[] = {
    {"DirList", K::kComponent},
    {"TextCase", K::kEnum, kTextCase, "tcLowerCase"},
    {"OnChange", K::kEvent},
};

// The default Filter is a description and a mask joined by a vertical bar, the usual file-dialog
// filter form.
constexpr PropertyInfo kFilterComboProperties[] = {
    {"FileList", K::kComponent},
    {"Filter", K::kString, {}, "All files (*.*)|*.*"},
    {"OnChange", K::kEvent},
};

// Appended last by all three shell classes. Each can then name the others through ShellTree,
// ShellList and ShellCombo.
constexpr PropertyInfo kShellLinkProperties[] = {
    {"Path", K::kString},
    {"ShellTree", K::kComponent},
    {"ShellList", K::kComponent},
    {"ShellCombo", K::kComponent},
};

// Entries for each item of TPTShellList's Columns collection. The item is not a class in the
// table, so nothing is inherited: it carries its own Tag, Caption and Width (50). Lookups go
// through FindProperty on this span.
constexpr PropertyInfo kShellColumnProperties[] = {
    {"Alignment", K::kEnum, kAlignment, "taLeftJustify"},
    {"AutoSize", K::kBoolean, {}, "False"},
    {"Caption", K::kString},
    {"ImageIndex", K::kInteger, {}, "-1"},
    {"MaxWidth", K::kInteger, {}, "0"},
    {"MinWidth", K::kInteger, {}, "0"},
    {"Tag", K::kInteger, {}, "0"},
    {"Width", K::kInteger, {}, "50"},
};

// Columns has kind K::kCollection. Its fifth field points at kShellColumnProperties, which
// describes each item in the collection.
constexpr PropertyInfo kShellListProperties[] = {
    {"BorderStyle", K::kEnum, kBorderStyle, "bsSingle"},
    {"Columns", K::kCollection, {}, {}, kShellColumnProperties},
    {"HideSelection", K::kBoolean, {}, "True"},
    {"MultiSelect", K::kBoolean, {}, "False"},
    {"ReadOnly", K::kBoolean, {}, "False"},
    {"RowSelect", K::kBoolean, {}, "False"},
    {"ViewStyle", K::kEnum, kViewStyle, "vsIcon"},
    {"OnChange", K::kEvent},
    {"OnFolderChanged", K::kEvent},
};

constexpr PropertyInfo kShellComboProperties[] = {
    {"DropDownCount", K::kInteger, {}, "8"},
    {"OnChange", K::kEvent},
};

// Movie has no default text. Loop defaults to True and Playing to False.
constexpr PropertyInfo kFlashProperties[] = {
    {"BackgroundColor", K::kColor, {}, "clBtnFace"},
    {"Loop", K::kBoolean, {}, "True"},
    {"Movie", K::kString},
    {"Playing", K::kBoolean, {}, "False"},
};

constexpr PropertyInfo kFormShapeProperties[] = {
    {"Picture.Data", K::kPicture},
    {"Stretch", K::kBoolean, {}, "False"},
};

// The button's four bitmap states each hold a binary payload under its own Bitmaps.*.Data name.
constexpr PropertyInfo kBmpButtonProperties[] = {
    {"AllowAllUp", K::kBoolean, {}, "False"},
    {"Bitmaps.Disabled.Data", K::kBinary},
    {"Bitmaps.Down.Data", K::kBinary},
    {"Bitmaps.Hot.Data", K::kBinary},
    {"Bitmaps.Up.Data", K::kBinary},
    {"Down", K::kBoolean, {}, "False"},
    {"GroupIndex", K::kInteger, {}, "0"},
    {"ModalResult", K::kInteger, {}, "0"},
};

// Active defaults to True here, while most boolean defaults in this file are False.
constexpr PropertyInfo kVistaGlassProperties[] = {
    {"Active", K::kBoolean, {}, "True"},
    {"BackgroundColor", K::kColor, {}, "clBlack"},
    {"BottomMargin", K::kInteger, {}, "0"},
    {"LeftMargin", K::kInteger, {}, "0"},
    {"RightMargin", K::kInteger, {}, "0"},
    {"SheetOfGlass", K::kBoolean, {}, "False"},
    {"TopMargin", K::kInteger, {}, "0"},
};

constexpr PropertyInfo kGlowLabelProperties[] = {
    {"Glow", K::kBoolean, {}, "False"},
    {"GlowColor", K::kColor, {}, "clWhite"},
};

// Shared by TAeroButton, TAeroBackButton and TAeroPngButton. Among these, only TAeroButton also
// inherits button entries, through its parent TButton.
constexpr PropertyInfo kAeroImageProperties[] = {
    {"Image.Data", K::kBinary},
    {"ImageDisabled.Data", K::kBinary},
    {"ImageDown.Data", K::kBinary},
    {"ImageHover.Data", K::kBinary},
};

// TRFDesigner hangs directly off TComponent. It therefore has only Tag, Left and Top from
// kComponentProperties, plus these two entries.
constexpr PropertyInfo kDesignerProperties[] = {
    {"ClearBeforeLoad", K::kBoolean, {}, "True"},
    {"ShowNonVisual", K::kBoolean, {}, "True"},
};

// Used by TPoolTemplate together with the caption group. Because that class descends from
// TWinControl, it also sees the control and win-control entries, so Width and Height sit alongside
// ClientWidth and ClientHeight. Position defaults to poDefaultPosOnly and PixelsPerInch to 96.
constexpr PropertyInfo kFormProperties[] = {
    {"ActiveControl", K::kComponent},
    {"AlphaBlend", K::kBoolean, {}, "False"},
    {"AlphaBlendValue", K::kInteger, {}, "255"},
    {"AutoScroll", K::kBoolean, {}, "True"},
    {"AutoSize", K::kBoolean, {}, "False"},
    {"BorderIcons", K::kSet, kBorderIcons, "[biSystemMenu,biMinimize,biMaximize]"},
    {"BorderStyle", K::kEnum, kFormBorderStyle, "bsSizeable"},
    {"ClientHeight", K::kInteger, {}, "0"},
    {"ClientWidth", K::kInteger, {}, "0"},
    {"DefaultMonitor", K::kEnum, kDefaultMonitor, "dmActiveForm"},
    {"FormStyle", K::kEnum, kFormStyle, "fsNormal"},
    {"GlassFrame.Bottom", K::kInteger, {}, "0"},
    {"GlassFrame.Enabled", K::kBoolean, {}, "False"},
    {"GlassFrame.Left", K::kInteger, {}, "0"},
    {"GlassFrame.Right", K::kInteger, {}, "0"},
    {"GlassFrame.SheetOfGlass", K::kBoolean, {}, "False"},
    {"GlassFrame.Top", K::kInteger, {}, "0"},
    {"HelpFile", K::kString},
    {"HorzScrollBar.Range", K::kInteger, {}, "0"},
    {"HorzScrollBar.Visible", K::kBoolean, {}, "True"},
    {"Icon.Data", K::kBinary},
    {"KeyPreview", K::kBoolean, {}, "False"},
    {"OldCreateOrder", K::kBoolean, {}, "False"},
    {"PixelsPerInch", K::kInteger, {}, "96"},
    {"Position", K::kEnum, kPosition, "poDefaultPosOnly"},
    {"PrintScale", K::kEnum, kPrintScale, "poProportional"},
    {"Scaled", K::kBoolean, {}, "True"},
    {"ScreenSnap", K::kBoolean, {}, "False"},
    {"SnapBuffer", K::kInteger, {}, "10"},
    {"TextHeight", K::kInteger, {}, "13"},
    {"TransparentColor", K::kBoolean, {}, "False"},
    {"TransparentColorValue", K::kColor, {}, "clBlack"},
    {"VertScrollBar.Range", K::kInteger, {}, "0"},
    {"VertScrollBar.Visible", K::kBoolean, {}, "True"},
    {"WindowState", K::kEnum, kWindowState, "wsNormal"},
    {"OnActivate", K::kEvent},
    {"OnCanResize", K::kEvent},
    {"OnClose", K::kEvent},
    {"OnCloseQuery", K::kEvent},
    {"OnCreate", K::kEvent},
    {"OnDeactivate", K::kEvent},
    {"OnDestroy", K::kEvent},
    {"OnHide", K::kEvent},
    {"OnPaint", K::kEvent},
    {"OnResize", K::kEvent},
    {"OnShow", K::kEvent},
};

// ---- Classes ----------------------------------------------------------------

using Groups = std::vector<std::span<const PropertyInfo>>;

// Each row gives a name, a parent name, a list of groups, then trailing flags in the order
// ControlClass declares them; rows that omit flags take that type's defaults. The first flag is
// true exactly on rows whose chain reaches TWinControl. A parent must appear as a row's name,
// because a parent that FindControlClass cannot find ends the chain walk and that ancestor's
// entries are never reached. Within one row, FindProperty checks groups left to right.
std::vector<ControlClass> BuildClasses() {
  // Named spans over the caption group and the tree group. The caption span is shared by many
  // rows, and the tree span by TTreeView and TPTShellTree.
  const std::span<const PropertyInfo> caption = kCaptionProperty;
  const std::span<const PropertyInfo> tree = kTreeProperties;
  // The kWindowColor group, listed first on edit-like rows, is what lets FindProperty(TEdit,
  // "Color") return clWindow before the walk reaches TControl's clBtnFace.
  return {
      // Abstract ancestors.
      {"TComponent", "", Groups{kComponentProperties}, false, false},
      {"TControl", "TComponent", Groups{kControlProperties}, false, true},
      {"TGraphicControl", "TControl", Groups{}, false, true},
      {"TWinControl", "TControl", Groups{kWinControlProperties}, true, true},
      // The registered control classes.
      {"TLabel", "TGraphicControl", Groups{caption, kLabelProperties}},
      {"TEdit", "TWinControl", Groups{kWindowColor, kEditProperties}, true},
      {"TMemo", "TWinControl", Groups{kWindowColor, kMemoProperties}, true},
      {"TButton", "TWinControl", Groups{caption, kButtonProperties}, true},
      {"TRzCheckBox", "TWinControl", Groups{caption, kCheckProperties}, true},
      {"TRzRadioButton", "TWinControl", Groups{caption, kCheckProperties}, true},
      {"TListBox", "TWinControl", Groups{kWindowColor, kListProperties}, true},
      {"TComboBox", "TWinControl", Groups{kWindowColor, kComboProperties}, true},
      {"TGroupBox", "TWinControl", Groups{caption}, true},
      {"TPanel", "TWinControl", Groups{caption, kPanelProperties}, true},
      {"TBitBtn", "TButton", Groups{kGlyphProperties, kBitBtnProperties}, true},
      {"TSpeedButton", "TGraphicControl", Groups{caption, kGlyphProperties, kSpeedButtonProperties}},
      {"TMaskEdit", "TWinControl", Groups{kWindowColor, kEditProperties, kMaskEditProperties}, true},
      {"TImage", "TGraphicControl", Groups{kPictureProperties}},
      {"TShape", "TGraphicControl", Groups{kShapeProperties}},
      {"TBevel", "TGraphicControl", Groups{kBevelProperties}},
      {"TStaticText", "TWinControl", Groups{caption, kStaticTextProperties}, true},
      {"TGauge", "TGraphicControl", Groups{kGaugeProperties}},
      {"TPageControl", "TWinControl", Groups{kPageControlProperties}, true},
      {"TTabSheet", "TWinControl", Groups{caption, kTabSheetProperties}, true},
      {"TRichEdit", "TWinControl", Groups{kWindowColor, kMemoProperties, kRichEditProperties}, true},
      {"TTrackBar", "TWinControl", Groups{kTrackBarProperties}, true},
      {"TProgressBar", "TWinControl", Groups{kProgressBarProperties}, true},
      {"TUpDown", "TWinControl", Groups{kUpDownProperties}, true},
      {"TAnimate", "TWinControl", Groups{kAnimateProperties}, true},
      {"TCheckListBox", "TWinControl", Groups{kWindowColor, kListProperties, kCheckListProperties}, true},
      {"TTreeView", "TWinControl", Groups{kWindowColor, tree, kTreeViewProperties}, true},
      {"THTMLViewer", "TWinControl", Groups{kHtmlViewerProperties}, true},
      {"TFileListBox", "TWinControl", Groups{kWindowColor, kListProperties, kFileListProperties}, true},
      {"TDirectoryListBox", "TWinControl", Groups{kWindowColor, kListProperties, kDirectoryListProperties}, true},
      {"TDriveComboBox", "TWinControl", Groups{kWindowColor, kDriveComboProperties}, true},
      {"TFilterComboBox", "TWinControl", Groups{kWindowColor, kFilterComboProperties}, true},
      {"TPTShellTree", "TWinControl", Groups{kWindowColor, tree, kShellLinkProperties}, true},
      {"TPTShellList", "TWinControl", Groups{kWindowColor, kShellListProperties, kShellLinkProperties}, true},
      {"TPTShellCombo", "TWinControl", Groups{kWindowColor, kShellComboProperties, kShellLinkProperties}, true},
      {"TFlashFrame", "TWinControl", Groups{caption, kFlashProperties}, true},
      {"TRzFormShape", "TGraphicControl", Groups{kFormShapeProperties}},
      {"TRzBmpButton", "TWinControl", Groups{caption, kBmpButtonProperties}, true},
      {"TVistaGlass", "TWinControl", Groups{kVistaGlassProperties}, true},
      {"TGlowLabel", "TGraphicControl", Groups{caption, kLabelProperties, kGlowLabelProperties}},
      {"TAeroButton", "TButton", Groups{kAeroImageProperties}, true},
      {"TAeroPngImage", "TGraphicControl", Groups{kPictureProperties}},
      {"TAeroBackButton", "TGraphicControl", Groups{kAeroImageProperties}},
      {"TAeroPngButton", "TGraphicControl", Groups{caption, kAeroImageProperties}},
      // The dialog form and the classes of its published fields.
      {"TPoolTemplate", "TWinControl", Groups{caption, kFormProperties}, true},
      {"TRFDesigner", "TComponent", Groups{kDesignerProperties}, false, false},
      {"TShellResources", "TComponent", Groups{}, false, false},
  };
}

// The function-local static is built once, on the first call; the language makes that first
// initialisation thread-safe. Every pointer that FindControlClass and FindProperty return points
// into this vector or into the constant arrays, and none of it changes afterwards.
const std::vector<ControlClass>& Classes() {
  // Built on first use from constant data; holds no run state.
  static const std::vector<ControlClass> kClasses = BuildClasses();
  return kClasses;
}

// The same 44 names as the rows between the "registered" comment and the form rows in
// BuildClasses, in the same order. The abstract ancestors, TPoolTemplate, TRFDesigner and
// TShellResources are left out.
constexpr std::string_view kRegistered[] = {
    "TLabel",          "TEdit",          "TMemo",           "TButton",
    "TRzCheckBox",     "TRzRadioButton", "TListBox",        "TComboBox",
    "TGroupBox",       "TPanel",         "TBitBtn",         "TSpeedButton",
    "TMaskEdit",       "TImage",         "TShape",          "TBevel",
    "TStaticText",     "TGauge",         "TPageControl",    "TTabSheet",
    "TRichEdit",       "TTrackBar",      "TProgressBar",    "TUpDown",
    "TAnimate",        "TCheckListBox",  "TTreeView",       "THTMLViewer",
    "TFileListBox",    "TDirectoryListBox", "TDriveComboBox", "TFilterComboBox",
    "TPTShellTree",    "TPTShellList",   "TPTShellCombo",   "TFlashFrame",
    "TRzFormShape",    "TRzBmpButton",   "TVistaGlass",     "TGlowLabel",
    "TAeroButton",     "TAeroPngImage",  "TAeroBackButton", "TAeroPngButton",
};
// Adding a name to or removing one from the list stops compilation until this count is changed as
// well.
static_assert(std::size(kRegistered) == 44);

// The handler names that IsFormHandler accepts, matched one by one with SameAscii.
constexpr std::string_view kFormHandlers[] = {
    "FormCreate", "FormDestroy", "FormShow", "FormCloseQuery", "FormPaint", "FormCanResize",
    "FormMouseDown", "Button1Click", "BitBtn1Click", "SpeedButton1Click", "RzBmpButton1Click",
    "AeroButton1Click", "AeroBackButton1Click", "AeroPngButton1Click", "Label1Click",
    "GlowLabel1Click", "Image1Click", "Shape1MouseUp", "Edit1Change", "MaskEdit1Change",
    "MaskEdit1KeyUp", "Memo1Change", "RichEdit1Change", "CheckBox1Click", "RadioButton1Click",
    "ListBox1Click", "ComboBox1Click", "ComboBox1Change", "TrackBar1Change",
    "CheckListBox1Click", "CheckListBox1ClickCheck", "TreeView1Change", "TreeView1MouseUp",
    "TreeView1KeyUp", "FileListBox1Change", "DirectoryListBox1Change", "DriveComboBox1Change",
    "PTShellTree1Change", "PTShellList1Change", "PTShellList1FolderChanged",
    "PTShellCombo1Change", "htmlLite1HotSpotClick", "htmlLite1MetaRefresh",
};

// One row of the colour, cursor and charset tables. ValueOf reads it from name to value, and
// NameOf from value to name.
struct NamedValue {
  std::string_view name;
  int32_t value;
};

// Converts 0xFF000000u to int32_t, giving a negative value whose top byte is 0xFF. OR-ing in an
// index yields a system colour code, for example clBtnFace = 0xFF00000F, which is -16777201 as
// int32.
constexpr int32_t kSystemColor = static_cast<int32_t>(0xFF000000u);

// Plain colours keep red in the low byte: clRed is 0x0000FF and clBlue is 0xFF0000. System colours
// use kSystemColor plus an index. Index 25 has no row, so ColorName(kSystemColor | 25) returns
// nullopt.
constexpr NamedValue kColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},      {"clMedGray", 0xA4A0A0},    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", kSystemColor | 0},          {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},      {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},               {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},        {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},         {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},      {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},      {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},     {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},         {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},           {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},      {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},           {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},            {"clHotLight", kSystemColor | 26},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clMenuHighlight", kSystemColor | 29},     {"clMenuBar", kSystemColor | 30},
};

// crSizeAll and crSize share -22. NameOf returns the first match, so CursorName(-22) gives
// "crSizeAll", while CursorFromName("crSize") still gives -22. -5 has no row, so CursorName(-5)
// returns nullopt.
constexpr NamedValue kCursors[] = {
    {"crDefault", 0},      {"crNone", -1},     {"crArrow", -2},     {"crCross", -3},
    {"crIBeam", -4},       {"crSizeNESW", -6}, {"crSizeNS", -7},    {"crSizeNWSE", -8},
    {"crSizeWE", -9},      {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13},     {"crHSplit", -14},  {"crVSplit", -15},   {"crMultiDrag", -16},
    {"crSQLWait", -17},    {"crNo", -18},      {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21},  {"crSizeAll", -22}, {"crSize", -22},
};

// Windows GDI charset numbers. DEFAULT_CHARSET (1) is the default text for Font.Charset and for
// the HTML viewer's Charset.
constexpr NamedValue kCharsets[] = {
    {"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},   {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},         {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},      {"GB2312_CHARSET", 134},  {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},     {"ARABIC_CHARSET", 178},  {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},    {"THAI_CHARSET", 222},    {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// Scans the table in order and compares names with SameAscii. The first matching row wins, and a
// name not in the table gives nullopt.
std::optional<int32_t> ValueOf(std::span<const NamedValue> table, std::string_view name) {
  for (const NamedValue& entry : table) {
    if (SameAscii(entry.name, name)) return entry.value;
  }
  return std::nullopt;
}

// Compares values exactly and returns the first row's name. For a duplicated value, the row listed
// earlier wins, as with crSizeAll before crSize.
std::optional<std::string_view> NameOf(std::span<const NamedValue> table, int32_t value) {
  for (const NamedValue& entry : table) {
    if (entry.value == value) return entry.name;
  }
  return std::nullopt;
}

}  // namespace

// The span views the constant kRegistered array, so it stays valid for the whole program.
std::span<const std::string_view> RegisteredControlClasses() { return kRegistered; }

// A linear scan over Classes() using SameAscii. It returns nullptr when no row matches, which
// InheritsFrom and FindProperty treat as the end of a parent chain.
const ControlClass* FindControlClass(std::string_view name) {
  for (const ControlClass& cls : Classes()) {
    if (SameAscii(cls.name, name)) return &cls;
  }
  return nullptr;
}

// The walk starts at cls itself, so InheritsFrom(TEdit, "TEdit") is true. Example: TBitBtn checks
// TBitBtn, then TButton, then TWinControl, so asking for "TWinControl" returns true at the third
// step. The walk stops when a parent name is empty or FindControlClass cannot find it, and then
// the result is false.
bool InheritsFrom(const ControlClass& cls, std::string_view ancestor) {
  for (const ControlClass* c = &cls; c != nullptr;
       c = c->parent.empty() ? nullptr : FindControlClass(c->parent)) {
    if (SameAscii(c->name, ancestor)) return true;
  }
  return false;
}

// Returns a pointer to the first entry in the span whose name matches under SameAscii, or nullptr.
const PropertyInfo* FindProperty(std::span<const PropertyInfo> properties, std::string_view name) {
  for (const PropertyInfo& info : properties) {
    if (SameAscii(info.name, name)) return &info;
  }
  return nullptr;
}

// Within one class, groups are searched in their listed order, and the first group holding the
// name wins. Example: FindProperty(TPanel, "BevelInner") finds bvNone in kPanelProperties on
// TPanel's own row, so the walk never reaches kWinControlProperties. It returns nullptr only after
// the whole chain has been searched.
const PropertyInfo* FindProperty(const ControlClass& cls, std::string_view name) {
  // A class's own entry wins over an ancestor's of the same name.
  for (const ControlClass* c = &cls; c != nullptr;
       c = c->parent.empty() ? nullptr : FindControlClass(c->parent)) {
    for (std::span<const PropertyInfo> group : c->properties) {
      if (const PropertyInfo* info = FindProperty(group, name)) return info;
    }
  }
  return nullptr;
}

// True only when the name matches one of kFormHandlers under SameAscii.
bool IsFormHandler(std::string_view name) {
  for (std::string_view handler : kFormHandlers) {
    if (SameAscii(handler, name)) return true;
  }
  return false;
}

// Each pair of wrappers reads one table in both directions. Example: ColorFromName("clWindow")
// gives 0xFF000005, and ColorName of that value returns "clWindow" again, because no other row
// holds that value.
std::optional<int32_t> ColorFromName(std::string_view name) { return ValueOf(kColors, name); }
std::optional<std::string_view> ColorName(int32_t value) { return NameOf(kColors, value); }
std::optional<int32_t> CursorFromName(std::string_view name) { return ValueOf(kCursors, name); }
std::optional<std::string_view> CursorName(int32_t value) { return NameOf(kCursors, value); }
std::optional<int32_t> CharsetFromName(std::string_view name) { return ValueOf(kCharsets, name); }
std::optional<std::string_view> CharsetName(int32_t value) { return NameOf(kCharsets, value); }

}  // namespace qm
