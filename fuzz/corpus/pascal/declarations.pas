	type TColor = (Red, Green = 5, Blue);
type TFoo = class private x: Integer; public procedure M; property P[i: Integer]: Integer read GetP; default; function GetP(i: Integer): Integer; begin result := i; end; end;
procedure TFoo.M; begin x := 1; inherited; end;
var A: array[1..3] of Integer; s: String[5]; r: TFoo;
begin for i := 1 to 3 do A[i] := i * 2; case i of 1: x := 1; 2..4: x := 2; else x := 3; end; try raise 'x'; except on E do print E; end; end.