// The engine's message texts, in the order of its string table. Texts with
// placeholders are formatted with the platform's Format; each is raised as
// TZELScriptFailure unless its raiser documents the plain Exception.
#pragma once

#include "platform/rtl/System.h"

// Being inline constexpr, each text is one constant shared by every unit that includes this
// header, and it can initialize EngineMessages without start-up code.
inline constexpr const Char* errTypeMismatch = u"Type mismatch!";
inline constexpr const Char* errIncorrectParamsInRegisterStdRoutineEx = u"Incorrect parameters in RegisterStdRoutineEx";
// No placeholder here: the trailing blank lets a name be appended directly, so this text must not
// lose it.
inline constexpr const Char* errUnregisteredLanguage = u"Unregistered language ";
// The expected token comes first, the found one second: "then" and "end" give "then" expected, but
// "end" found, with the quotes supplied by the text.
inline constexpr const Char* errExpectedButFound = u"\"%s\" expected, but \"%s\" found";
inline constexpr const Char* errInterfaceNotImported = u"Interface \"%s\" not imported";
inline constexpr const Char* errErrorInGetRecordByIndex = u"Error in TDefinitionList.GetRecordByIndex";
inline constexpr const Char* errDynamicArrayNotInitialized = u"Dynamic array not initialized";
inline constexpr const Char* errClassNotRegistered = u"Class \"%s\" not registered";
// Property first, class second. This text quotes both names, while errPropertyNotFoundInClass
// leaves the class bare, so the two are not interchangeable where the output is compared.
inline constexpr const Char* errPropertyNotFoundInClassQuoted = u"Property \"%s\" not found in class \"%s\"";
inline constexpr const Char* errIncorrectStringInStringToBinary = u"Incorrect string in StringToBinary";
// Ends in a blank for a name to follow, like errUnregisteredLanguage.
inline constexpr const Char* errCannotAssignConstant = u"Cannot assign constant ";
inline constexpr const Char* errVariantToScriptObjectConversion = u"Variant to script object conversion error";
inline constexpr const Char* errNoModulesToCompile = u"Scripter have not modules to compile";
inline constexpr const Char* errNoVirtualObjectMethodCallHandler = u"Not assigned OnVirtualObjectMethodCall event handler";
inline constexpr const Char* errNoVirtualObjectPutPropertyHandler = u"Not assigned OnVirtualObjectPutProperty event handler";
// Description, module name, line number, source line; every line ends in \r\n.
inline constexpr const Char* errErrorBoxFormat =
    u"\"%s\"\r\nModule: \"%s\"\r\nLine number: \"%d\"\r\nLine: \"%s\"\r\n";
inline constexpr const Char* errClassNotFound = u"Class \"%s\" not found";
inline constexpr const Char* errCannotWriteReadOnlyProperty = u"Cannot write read-only property %s";
inline constexpr const Char* errUnknownLanguage = u"Unknown language";
inline constexpr const Char* errIncorrectUsageOfReferenceParameter = u"Incorrect usage of reference parameter";
inline constexpr const Char* errTypeNotFound = u"type %s not found";
// Takes two type names; errIncompatibleTypes is the form without arguments for when there are none
// to give.
inline constexpr const Char* errIncompatibleTypesNamed = u"Incompatible types %s and %s";
inline constexpr const Char* errOperatorNotApplicable = u"Operator not applicable to this operand type";
inline constexpr const Char* errOverloadedMethodNotFound = u"Overloaded method not found";
inline constexpr const Char* errOverloadableOperatorExpected = u"Overloadable operator expected";
inline constexpr const Char* errLeftSideCannotBeAssigned = u"Left side cannot be assigned to";
inline constexpr const Char* errRankMismatch = u"Rank mismatch";
// The blank after the placeholder stays in the formatted message, so a.dll gives "Cannot load dll
// a.dll " with a space at the end.
inline constexpr const Char* errCannotLoadDll = u"Cannot load dll %s ";
// The function name is the first argument and the dll name the second; both are strings, so
// swapping them goes unnoticed by Format.
inline constexpr const Char* errFunctionNotFoundInDll = u"Function %s not found in dll %s";
inline constexpr const Char* errInvalidCompilerDirective = u"Invalid compiler directive";
inline constexpr const Char* errMissingEndifDirective = u"Missing ENDIF directive";
// The version that was met goes first and the expected one second, both passed as strings.
inline constexpr const Char* errIncorrectCompiledModuleVersion = u"Incorrect compiled module version %s. Expected %s";
inline constexpr const Char* errConstantExpected = u"Constant expected";
inline constexpr const Char* errInvalidString = u"Invalid string";
inline constexpr const Char* errInvalidEscapeSequence = u"nvalid escape sequence";
inline constexpr const Char* errNotEnoughParameters = u"Not enough parameters";
inline constexpr const Char* errTooManyParameters = u"Too many parameters";
inline constexpr const Char* errLabelAlreadyDefined = u"Label already defined";
inline constexpr const Char* errRedeclaredIdentifier = u"Redeclared identifier %s";
inline constexpr const Char* errLabelNotFound = u"Label not found";
inline constexpr const Char* errStatementNotAllowedHere = u"Statement is not allowed here";
inline constexpr const Char* errIncompatibleTypes = u"Incompatible types";
inline constexpr const Char* errFunctionNotFound = u"Function \"%s\" not found";
inline constexpr const Char* errPropertyNotFound = u"Property \"%s\" not found";
inline constexpr const Char* errPropertyNotFoundInClass = u"Property \"%s\" not found in class %s";
inline constexpr const Char* errMemberNotAccessible = u"Member \"%s\" is not accessible";
inline constexpr const Char* errTooManyActualParameters = u"Too many actual parameters";
// Not an entry of EngineMessages, so from here on a text's place in this header no longer matches
// its index there.
inline constexpr const Char* errRangeCheck = u"Range check error";
// Index 47 in EngineMessages, directly after errTooManyActualParameters at 46.
inline constexpr const Char* errClassNotImported = u"Class \"%s\" not imported";
inline constexpr const Char* errInternalError = u"Internal error";
// Starts with a blank because it is a suffix: a semicolon followed by this text reads ";
// expected".
inline constexpr const Char* errExpected = u" expected";
inline constexpr const Char* errSyntaxError = u"Syntax error";
inline constexpr const Char* errModuleNotFound = u"Module %s not found";
inline constexpr const Char* errFileNotFound = u"File %s not found";
inline constexpr const Char* errUndeclaredIdentifier = u"Undeclared identifier %s";
inline constexpr const Char* errIllegalCharacter = u"Illegal character";
inline constexpr const Char* errIdentifierExpected = u"Identifier expected";

// The whole table in string-table order (56 entries), for listings and tests.
inline constexpr Integer EngineMessageCount = 56;
// Valid indexes run from 0 to 55. The extern matters: a const array at namespace scope is
// otherwise private to its unit, so the defining file has to see this declaration first.
extern const Char* const EngineMessages[EngineMessageCount];

// Run-time limits the engine checks itself (the fixed stacks, the try stack and
// the frame reserve). Each ends the run as a script failure.
inline constexpr const Char* errStackOverflow = u"Stack overflow: script calls nested too deeply";
// This and the texts below it are kept out of EngineMessages, so they do not count towards
// EngineMessageCount.
inline constexpr const Char* errStackUnderflow = u"Internal error: engine stack underflow";
// The limit is TZELTryStack::Capacity: 100 try statements may be open at once, and the 101st is
// refused.
inline constexpr const Char* errTooManyTryStatements = u"Too many nested try statements";
// Instructions are numbered from 1 to Card, so index 0 is not a place to jump to either.
inline constexpr const Char* errJumpOutOfCode = u"Internal error: jump outside the code";
