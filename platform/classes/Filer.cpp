#include "platform/classes/Filer.h"

ZEL_IMPLEMENT_CLASS(TFiler, u"Classes")
ZEL_IMPLEMENT_CLASS(TReader, u"Classes")
ZEL_IMPLEMENT_CLASS(TWriter, u"Classes")

void RemoveFixupReferencesTo(TComponent*) {}

// The stream reader and writer land with the run-time type information they need.
void TReader::ReadData(TComponent*) { throw ENotImplemented(u"TReader.ReadData"); }
void TWriter::WriteData(TComponent*) { throw ENotImplemented(u"TWriter.WriteData"); }

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }
void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }
