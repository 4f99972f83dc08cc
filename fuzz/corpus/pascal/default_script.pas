unit _form; // demo
uses StdCtrls, Dialogs;
// Button1.OnClick
procedure Button1Click(Sender: TButton);
begin
  Sender.Caption := 'Clicked';
end;
begin
  ShowMessage('Start script execution');
end.