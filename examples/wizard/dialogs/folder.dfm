object Folder: TPoolTemplate
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = '$TITLE$ Setup'
  ClientHeight = 360
  ClientWidth = 500
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object Heading: TLabel
    Left = 16
    Top = 12
    Width = 468
    Height = 16
    AutoSize = False
    Caption = 'Destination Folder'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Prompt: TLabel
    Left = 16
    Top = 40
    Width = 468
    Height = 13
    AutoSize = False
    Caption = 'Setup will install $TITLE$ into this folder:'
  end
  object TargetEdit: TEdit
    Tag = 2
    Left = 16
    Top = 60
    Width = 380
    Height = 21
    Hint = 'TARGETDIR'
    TabOrder = 0
  end
  object Browse: TButton
    Tag = 4
    Left = 408
    Top = 58
    Width = 75
    Height = 25
    Caption = 'B&rowse...'
    TabOrder = 1
  end
  object Folders: TDirectoryListBox
    Tag = 1
    Left = 16
    Top = 92
    Width = 468
    Height = 160
    TabOrder = 2
  end
  object Required: TStaticText
    Tag = 4
    Left = 16
    Top = 264
    Width = 230
    Height = 17
    AutoSize = False
  end
  object Available: TStaticText
    Tag = 5
    Left = 254
    Top = 264
    Width = 230
    Height = 17
    AutoSize = False
  end
  object Bevel1: TBevel
    Left = 0
    Top = 312
    Width = 500
    Height = 2
    Shape = bsTopLine
  end
  object Back: TButton
    Tag = 2
    Left = 240
    Top = 324
    Width = 75
    Height = 25
    Caption = '< &Back'
    TabOrder = 3
  end
  object Next: TButton
    Tag = 1
    Left = 318
    Top = 324
    Width = 75
    Height = 25
    Caption = '&Install'
    Default = True
    TabOrder = 4
  end
  object Cancel: TButton
    Tag = 3
    Left = 408
    Top = 324
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 5
  end
end
