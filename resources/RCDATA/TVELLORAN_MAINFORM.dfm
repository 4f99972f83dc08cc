object Velloran_MainForm: TVelloran_MainForm
  Left = 0
  Top = 0
  Width = 983
  Height = 761
  Caption = 'Velloran Form Designer, Syntax Editor and Script Engine'
  Position = poScreenCenter
  OnClose = FormClose
  OnShow = FormShow
  object Panel2: TPanel
    Left = 0
    Top = 0
    Width = 975
    Height = 57
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object SpeedButton1: TSpeedButton
      Left = 0
      Top = 0
      Width = 57
      Height = 57
      Caption = 'Run Form'
      Layout = blGlyphTop
      OnClick = SpeedButton1Click
    end
    object PaletteTab1: TPaletteTab
      Left = 60
      Top = 0
      Width = 915
      Height = 57
      Anchors = [akLeft, akTop, akRight, akBottom]
      PalettePanel.ButtonWidth = 28
      PalettePanel.ButtonHeight = 28
    end
  end
  object PageControl2: TPageControl
    Left = 0
    Top = 57
    Width = 233
    Height = 677
    ActivePage = TabSheet1
    Align = alLeft
    TabOrder = 1
    object TabSheet1: TTabSheet
      Caption = 'Properties'
      object InspectorList1: TInspectorList
        Left = 0
        Top = 0
        Width = 225
        Height = 649
        Align = alClient
        SplitPos = 100
        IncludeRefs = False
        ShowGutter = True
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'Events'
      ImageIndex = 1
      object InspectorList2: TInspectorList
        Left = 0
        Top = 0
        Width = 225
        Height = 649
        Align = alClient
        TypeKinds = [tkMethod]
        TypeSelector = tsCustom
        SplitPos = 100
      end
    end
  end
  object Splitter3: TSplitter
    Left = 233
    Top = 57
    Width = 3
    Height = 677
  end
  object PageControl1: TPageControl
    Left = 236
    Top = 57
    Width = 739
    Height = 677
    ActivePage = TabSheet3
    Align = alClient
    TabOrder = 2
    object TabSheet3: TTabSheet
      Caption = 'Form'
      object Label3: THeaderLabel
        Left = 0
        Top = 0
        Width = 731
        Height = 16
        Align = alTop
        Alignment = taCenter
        AutoSize = False
        Caption = 'Form'
        Color = clActiveCaption
        Font.Color = clWhite
        Font.Height = -13
        Font.Name = 'Tahoma'
        Font.Style = [fsBold]
        ParentColor = False
        ParentFont = False
      end
      object Panel1: TPanel
        Left = 0
        Top = 16
        Width = 731
        Height = 269
        Align = alTop
        BevelOuter = bvLowered
        DockSite = True
        TabOrder = 0
      end
      object Splitter1: TSplitter
        Left = 0
        Top = 285
        Width = 731
        Height = 3
        Align = alTop
      end
      object Panel3: TPanel
        Left = 546
        Top = 288
        Width = 185
        Height = 361
        Align = alRight
        BevelOuter = bvNone
        TabOrder = 1
        object Label2: THeaderLabel
          Left = 0
          Top = 0
          Width = 185
          Height = 16
          Align = alTop
          Alignment = taCenter
          AutoSize = False
          Caption = 'Assigned Events'
          Color = clActiveCaption
          Font.Color = clWhite
          Font.Height = -13
          Font.Name = 'Tahoma'
          Font.Style = [fsBold]
          ParentColor = False
          ParentFont = False
        end
        object EventsList: TListBox
          Left = 0
          Top = 16
          Width = 185
          Height = 345
          Align = alClient
          ItemHeight = 16
          Items.Strings = (
            'Button1.OnClick=Button1Click')
          TabOrder = 0
        end
      end
      object Splitter2: TSplitter
        Left = 543
        Top = 288
        Width = 3
        Height = 361
        Align = alRight
      end
      object Panel4: TPanel
        Left = 0
        Top = 288
        Width = 543
        Height = 361
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 2
        object Label1: THeaderLabel
          Left = 0
          Top = 0
          Width = 543
          Height = 16
          Align = alTop
          Alignment = taCenter
          AutoSize = False
          Caption = 'Script (Pascal)'
          Color = clActiveCaption
          Font.Color = clWhite
          Font.Height = -13
          Font.Name = 'Tahoma'
          Font.Style = [fsBold]
          ParentColor = False
          ParentFont = False
        end
        object CodeEditor: TSyntaxMemo
          Left = 0
          Top = 16
          Width = 543
          Height = 345
          Align = alClient
          SyntaxAnalyzer = SyntAnalyzer1
          TabList.AsString = '4'
          Options = [soOverwriteBlocks, soEnableBlockSel, soCopyAsRTF, soAutoIndentMode, soBackUnindent, soGroupUndo, soDragText]
          TabOrder = 0
        end
      end
    end
    object TabSheet4: TTabSheet
      Caption = 'Demo Notes'
      ImageIndex = 1
      object SyntaxMemo1: TSyntaxMemo
        Left = 0
        Top = 0
        Width = 731
        Height = 649
        Align = alClient
        UserStyles = SyntStyles1
        LineNumbers.Visible = False
        WordWrap = True
        ReadOnly = True
        TabOrder = 0
      end
    end
  end
  object qFormDesigner1: TqFormDesigner
    IgnoreReadErrors = True
    Left = 40
    Top = 120
  end
  object DesignerEvents1: TDesignerEvents
    OnItemDeleted = DesignerEvents1ItemDeleted
    Left = 72
    Top = 120
  end
  object SyntAnalyzer1: TSyntAnalyzer
    Left = 104
    Top = 120
  end
  object SyntStyles1: TSyntStyles
    Styles = <
      item
        DisplayName = 'Header'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clNavy
        Font.Height = -19
        Font.Name = 'Tahoma'
        Font.Style = [fsBold]
        FormatType = ftCustomFont
      end
      item
        DisplayName = 'Header (italic)'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clMaroon
        Font.Height = -15
        Font.Name = 'Tahoma'
        Font.Style = [fsBold, fsItalic]
        FormatType = ftCustomFont
      end
      item
        DisplayName = 'In text'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clGreen
        Font.Height = -13
        Font.Name = 'Courier New'
        Font.Style = [fsBold]
        FormatType = ftCustomFont
      end
      item
        DisplayName = 'Footer'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clGray
        Font.Height = -11
        Font.Name = 'Tahoma'
        Font.Style = [fsItalic]
        FormatType = ftCustomFont
      end>
    Left = 136
    Top = 120
  end
  object PopupMenu1: TPopupMenu
    Left = 168
    Top = 120
    object Customize1: TMenuItem
      Caption = 'Customize...'
      OnClick = Customize1Click
    end
  end
  object HyperlinkHighlighter1: THyperlinkHighlighter
    Editor = SyntaxMemo1
    Left = 200
    Top = 120
  end
  object ZelScripter1: TZelScripter
    OverrideHandlerMode = Replace
    StackSize = 16000
    Optimization = True
    OnRunningUpdateActive = False
    Left = 232
    Top = 120
  end
  object ZelPascal1: TZelPascal
    FileExt = 'pp'
    LanguageName = 'zelPascal'
    CompilerDirectives.Strings = (
      'WIN32')
    Left = 264
    Top = 120
  end
end
