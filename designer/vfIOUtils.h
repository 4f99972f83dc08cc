// Component streams of a root with the script names of its events.
//
// An event of a designed component names a procedure of the user's script, kept
// in an event-association list of lines Component.Event=Procedure (the root's own
// events as Event=Procedure). Writing with such a list stores each listed event
// as the platform's stream stores a handler of that name; reading with a list
// turns the stream's handler names into lines and leaves the events empty.
//
// While a list is in use the events hold placeholder method codes: entries of a
// table of this unit that name no code and do nothing when called, so nothing
// that fires an event meanwhile (Loaded, a resize) can jump to a made-up address.
#pragma once

#include <string>

#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"

using TDsnCreateComponentEvent = TCreateComponentEvent;

// The longest procedure name an association may carry (its length is one byte of
// the method table).
constexpr Integer MaxScriptProcName = 255;

// Writes Component (and all it owns): as text (AsText), or as binary inside the
// resource header named by the component's class. With Events (not empty) the
// listed events are written under their procedure names; the component's events
// and class are as before afterwards, also when writing fails. A procedure name
// longer than MaxScriptProcName raises EWriteError before anything is written.
void WriteComponentStream(TStream* Stream, TComponent* Component, Boolean AsText, TStrings* Events);

// Reads a stream written as above (text, or binary with the resource header) from
// its position into Root; an existing child of the same name and class is updated
// in place. With Events: it is cleared and filled with the association lines of
// the stream's event values, and those events are left empty. Unknown data raises
// "Unsupported resource format"; a binary stream without the resource header
// raises the platform's invalid-stream error.
void ReadComponentStream(TStream* Stream, TComponent* Root, TStrings* Events, TReaderError OnError = {},
                         TDsnCreateComponentEvent OnCreateComponent = {});

// A design root read from a form stream in any of its forms (text, binary, binary
// with the resource header). When the stream's root class is registered a root of
// that class is made; otherwise (the form class of some application) a TForm takes
// the stream as the designer reads into an existing root. Event values become
// association lines in Events (which may be nullptr: they are then dropped). The
// caller owns the answer.
TComponent* ReadDesignRoot(TStream* Stream, TStrings* Events);

// Root takes Source's properties; children of Root with Source's children's names
// and classes are updated in place, the others created.
void CopyComponentByStream(TComponent* Root, TComponent* Source);

// The method table of an association list in the platform's published-method
// layout (little-endian, packed): Word count, then per line Word size = L + 7,
// DWord line number from 1, Byte L, L characters of the procedure name.
std::string BuildEventMethodTable(TStrings* Events);

// The placeholder code of line number Index (from 1), and the line number of a
// placeholder (0 for any other code).
Pointer ScriptEventCode(Integer Index);
Integer ScriptEventIndex(Pointer Code);

// A reader that updates an existing child of the root of the same name and class
// instead of creating a second one.
class TMyReader : public TReader {
  ZEL_DECLARE_CLASS(TMyReader, TReader)
  explicit TMyReader(TStream* Stream, Integer BufSize = 4096) : TReader(Stream, BufSize) {}
  ~TMyReader() override;
  void ReadPrefix(TFilerFlags& Flags, Integer& AChildPos) override;
  TComponent* FindAncestorComponent(const String& Name, TClass ComponentClass) override;
  TStringList* MethodNames = nullptr;

 private:
  TComponent* FExistingComponent = nullptr;
};
