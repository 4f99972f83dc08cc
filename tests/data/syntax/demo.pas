unit Demo;
{ totals }
var Total: Integer;
begin
  Total := 42 + $1F; // answer
end.
