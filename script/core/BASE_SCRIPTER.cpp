/*
 * Answers the engine core's requests when no derived scripter overrides them. SetError fills an
 * error record of three fields, and the tag of PendingError is the sign that an error is waiting.
 * Text conversion runs from ToStringValue into the virtual ValueToText, so an override of the
 * second shapes both. The remaining methods are stubs: most queries give a neutral answer, while a
 * request that needs a real object or definition raises.
 */
#include "script/core/BASE_SCRIPTER.h"

#include <cmath>

ZEL_IMPLEMENT_CLASS(TZELBaseScripter, u"BASE_SCRIPTER")

TZELBaseScripter::TZELBaseScripter(TComponent* AOwner)
    : TComponent(AOwner),
      FNames(new TZELNameList()), FParams(new TZELParamList()), FDefaultParams(new TDefaultParameterList()) {}

TZELBaseScripter::~TZELBaseScripter() {
  // The full scripter's part is gone by now.
  FEngineScripter = nullptr;
  // The three lists belong to this object, so whatever still holds a pointer from Names, Params or
  // DefaultParams must be finished with it by now.
  Free(FDefaultParams);
  Free(FParams);
  Free(FNames);
}

void TZELBaseScripter::SetError(const String& Message, Integer CodePos) {
  LastErrorMessage = Message;
  LastErrorPos = CodePos;
  PendingError = Variant(Message);
}

// Emptying the variant is what makes IsError false; LastErrorPos keeps the last position.
void TZELBaseScripter::ClearError() {
  PendingError.Clear();
  LastErrorMessage.clear();
}

void TZELBaseScripter::DoPrint(const String& Text) { ShowEngineMessage(Text); }

void TZELBaseScripter::DoDefine(const String&) {}

String TZELBaseScripter::ValueToText(const Variant& V) {
  const Variant* v = Dereference(&V);
  if (v->VType == varScriptObject) return u"nil";
  if (v->VType == varNull) return u"Null";
  String s = VarToStr(*v);
  // A text of exactly the four characters backslash, r, backslash, n becomes a real line break; a
  // longer text that contains them passes unchanged.
  if (s == u"\\r\\n") return u"\r\n";
  return s;
}

String TZELBaseScripter::ToStringValue(const Variant& V) {
  const Variant* v = Dereference(&V);
  if (v->VType == varDouble) {
    Double d = v->VDouble;
    if (std::isnan(d) || d == 1.71e308) return u"NaN";
    // The engine's infinities are the Doubles 1.7e308 and -1.7e308.
    if (std::isinf(d) || d == 1.7e308 || d == -1.7e308) return d > 0 ? u"infinity" : u"-infinity";
    // A number reads with a decimal point whatever the locale.
    String t = ValueToText(*v);
    // At most one comma is replaced, which is enough for a decimal separator: 3,5 becomes 3.5.
    const auto comma = t.find(u',');
    if (comma != String::npos) t[comma] = u'.';
    return t;
  }
  return ValueToText(*v);
}

void TZELBaseScripter::GetMember(const Variant&, Integer, Variant&) { RaiseScriptFailure(errIncompatibleTypes); }
void TZELBaseScripter::PutMember(const Variant&, Integer, const Variant&) { RaiseScriptFailure(errIncompatibleTypes); }
// Without a slot a caller has to fall back on PutMember, as ClearMemberValue does, and that raises
// here.
Variant* TZELBaseScripter::MemberSlot(const Variant&, Integer) { return nullptr; }
void TZELBaseScripter::ReleaseObject(const Variant&) {}

// A caller that asks this first stays clear of the throwing methods below. DefinitionUserData
// answers 0 instead of throwing.
bool TZELBaseScripter::HasDefinition(Integer) { return false; }
String TZELBaseScripter::DefinitionName(Integer) { throw Exception(errErrorInGetRecordByIndex); }
Integer TZELBaseScripter::DefinitionNameId(Integer) { throw Exception(errErrorInGetRecordByIndex); }
Integer TZELBaseScripter::DefinitionKind(Integer) { throw Exception(errErrorInGetRecordByIndex); }
Integer TZELBaseScripter::DefinitionParamCount(Integer) { throw Exception(errErrorInGetRecordByIndex); }
Variant* TZELBaseScripter::DefinitionValueSlot(Integer) { throw Exception(errErrorInGetRecordByIndex); }
void TZELBaseScripter::GetDefinitionValue(Integer, Variant&) { throw Exception(errErrorInGetRecordByIndex); }
void TZELBaseScripter::PutDefinitionValue(Integer, const Variant&) { throw Exception(errErrorInGetRecordByIndex); }
TZELPointerInt TZELBaseScripter::DefinitionUserData(Integer) { return 0; }

bool TZELBaseScripter::EvaluateCondition(const String&, const String&, Variant&) { return false; }

String TZELBaseScripter::ModuleName(Integer) { return String(); }
String TZELBaseScripter::ModuleSourceLine(Integer, Integer) { return String(); }
bool TZELBaseScripter::DefinitionParamByRef(Integer, Integer) { return false; }
bool TZELBaseScripter::CallOther(TZELCode&, Integer, Integer, Integer) { return false; }
Integer TZELBaseScripter::VirtualMethodOf(const Variant&, Integer) { return 0; }
TZELMemberRec* TZELBaseScripter::FindMemberOfValue(const Variant&, Integer, bool& InAncestor) {
  InAncestor = false;
  return nullptr;
}
bool TZELBaseScripter::IsClassNameOf(const Variant&, Integer) { return false; }
bool TZELBaseScripter::IsVirtualMemberOf(Integer, Integer) { return false; }
bool TZELBaseScripter::DefinitionIsVirtual(Integer) { return false; }
void TZELBaseScripter::WrapValue(const Variant&, Variant&) { RaiseScriptFailure(errVariantToScriptObjectConversion); }
Integer TZELBaseScripter::RttiClassIdOf(const Variant&) { return 0; }
