// The method types of the scripter component's published events. Sender is
// always the scripter.
#pragma once

#include "platform/classes/Streams.h"
#include "platform/rtl/Events.h"

// How a host event bound to a script routine treats the handler it replaced:
// never calls it, calls it before the script, or after it.
namespace ZelOHM {
enum TZelOverrideHandlerMode : Byte { Replace = 0, Before = 1, After = 2 };
}
using ZelOHM::TZelOverrideHandlerMode;

ZEL_EVENT_TYPE(TZelScripterEvent, u"procedure(Sender: TObject) of object", void(TObject* Sender))
ZEL_EVENT_TYPE(TZelCompilerProgressEvent, u"procedure(Sender: TObject; ModuleNumber: Integer) of object",
               void(TObject* Sender, Integer ModuleNumber))
ZEL_EVENT_TYPE(TZelScripterPrintEvent, u"procedure(Sender: TObject; const S: string) of object",
               void(TObject* Sender, const String& S))
ZEL_EVENT_TYPE(TZelScripterDefineEvent, u"procedure(Sender: TObject; const S: string) of object",
               void(TObject* Sender, const String& S))
ZEL_EVENT_TYPE(TZelCodeEvent, u"procedure(Sender: TObject; N: Integer; var Handled: Boolean) of object",
               void(TObject* Sender, Integer N, bool& Handled))
ZEL_EVENT_TYPE(TZelScripterVarEvent, u"procedure(Sender: TObject; ID: Integer) of object",
               void(TObject* Sender, Integer ID))
ZEL_EVENT_TYPE(TZelScripterStreamEvent,
               u"procedure(Sender: TObject; Stream: TStream; const ModuleName: string) of object",
               void(TObject* Sender, TStream* Stream, const String& ModuleName))
ZEL_EVENT_TYPE(TZelUsedModuleEvent,
               u"procedure(Sender: TObject; const UsedModuleName, FileName: string; var SourceCode: string) of object",
               void(TObject* Sender, const String& UsedModuleName, const String& FileName, String& SourceCode))
ZEL_EVENT_TYPE(TZelLoadSourceCodeEvent,
               u"procedure(Sender: TObject; const UsedModuleName, FileName: string; var SourceCode: string) of object",
               void(TObject* Sender, const String& UsedModuleName, const String& FileName, String& SourceCode))
ZEL_EVENT_TYPE(TZelScripterChangeStateEvent,
               u"procedure(Sender: TObject; OldState, NewState: Integer) of object",
               void(TObject* Sender, Integer OldState, Integer NewState))
ZEL_EVENT_TYPE(TZelIncludeEvent,
               u"procedure(Sender: TObject; const IncludedFileName: string; var SourceCode: string) of object",
               void(TObject* Sender, const String& IncludedFileName, String& SourceCode))
ZEL_EVENT_TYPE(TZelScripterInstanceEvent, u"procedure(Sender: TObject; Instance: TObject) of object",
               void(TObject* Sender, TObject* Instance))
ZEL_EVENT_TYPE(TZelLoadDllEvent,
               u"procedure(Sender: TObject; const DllName, ProcName: string; var Address: Pointer) of object",
               void(TObject* Sender, const String& DllName, const String& ProcName, Pointer& Address))
// A member of a virtual object called or read (the answer is its value), and one
// written. Params holds the arguments (or indexes) in source order as a Variant
// array.
ZEL_EVENT_TYPE(TZelVirtualObjectMethodCallEvent,
               u"function(Sender: TObject; const ObjectName, PropName: string; const Params: array of Variant): "
               u"Variant of object",
               Variant(TObject* Sender, const String& ObjectName, const String& PropName, const Variant& Params))
ZEL_EVENT_TYPE(TZelVirtualObjectPutPropertyEvent,
               u"procedure(Sender: TObject; const ObjectName, PropName: string; const Params: array of Variant; "
               u"const Value: Variant) of object",
               void(TObject* Sender, const String& ObjectName, const String& PropName, const Variant& Params,
                    const Variant& Value))
