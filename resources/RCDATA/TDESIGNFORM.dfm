object DesignForm: TDesignForm
  Left = 0
  Top = 0
  Width = 281
  Height = 154
  Caption = 'DesignForm'
  Position = poScreenCenter
  object Button1: TButton
    Left = 16
    Top = 16
    Width = 75
    Height = 25
    Caption = 'Button1'
    TabOrder = 0
  end
end
