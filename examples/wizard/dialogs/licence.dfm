object Licence: TPoolTemplate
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
    Caption = 'License Agreement'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Hint: TLabel
    Left = 16
    Top = 34
    Width = 468
    Height = 13
    AutoSize = False
    Caption = 'Please read the license to its end to continue.'
  end
  object LicenseText: TMemo
    Tag = 2
    Left = 16
    Top = 56
    Width = 468
    Height = 240
    Color = clWindow
    Lines.Strings = (
      '')
    ParentColor = False
    ReadOnly = True
    ScrollBars = ssVertical
    TabOrder = 0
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
    TabOrder = 1
  end
  object Next: TButton
    Tag = 1
    Left = 318
    Top = 324
    Width = 75
    Height = 25
    Caption = '&Next >'
    Default = True
    Enabled = False
    TabOrder = 2
  end
  object Cancel: TButton
    Tag = 3
    Left = 408
    Top = 324
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 3
  end
end
