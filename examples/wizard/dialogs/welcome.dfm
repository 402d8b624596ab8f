object Welcome: TPoolTemplate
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
  object Banner: TImage
    Left = 0
    Top = 0
    Width = 164
    Height = 312
    Align = alLeft
    Picture.Data = {
      0954506E67496D61676589504E470D0A1A0A0000000D49484452000000040000
      0004080200000026930929000000104944415478DA6390F7AB842306E2380070
      630E616CBEF9C20000000049454E44AE426082}
    Stretch = True
  end
  object Heading: TLabel
    Left = 180
    Top = 20
    Width = 300
    Height = 40
    AutoSize = False
    Caption = 'Welcome to the $TITLE$ Setup Wizard'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
    WordWrap = True
  end
  object Intro: TLabel
    Left = 180
    Top = 80
    Width = 300
    Height = 150
    AutoSize = False
    Caption =
      'The wizard will install $TITLE$ $VERSION$ on your computer.'#13#10#13#10'I' +
      't is recommended that you close all other programs before you go' +
      ' on.'#13#10#13#10'Click Next to continue, or Cancel to exit the wizard.'
    WordWrap = True
  end
  object Bevel1: TBevel
    Left = 0
    Top = 312
    Width = 500
    Height = 2
    Shape = bsTopLine
  end
  object Next: TButton
    Tag = 1
    Left = 318
    Top = 324
    Width = 75
    Height = 25
    Caption = '&Next >'
    Default = True
    TabOrder = 0
  end
  object Cancel: TButton
    Tag = 3
    Left = 408
    Top = 324
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    TabOrder = 1
  end
end
