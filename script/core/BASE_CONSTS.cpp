/*
 * Gathers the engine's message texts, which the header defines one by one, into a single array so
 * that listings and tests can walk them by position.
 */
#include "script/core/BASE_CONSTS.h"

// The entries are the header's own pointers, not copies, so a text edited there changes here too.
// Position is the only key: errTypeMismatch is 0 and errIdentifierExpected is 55, and an insertion
// shifts every later index. One initializer more than EngineMessageCount does not compile, but one
// fewer does and leaves a null pointer at the end.
const Char* const EngineMessages[EngineMessageCount] = {
    errTypeMismatch, errIncorrectParamsInRegisterStdRoutineEx, errUnregisteredLanguage, errExpectedButFound,
    errInterfaceNotImported, errErrorInGetRecordByIndex, errDynamicArrayNotInitialized, errClassNotRegistered,
    errPropertyNotFoundInClassQuoted, errIncorrectStringInStringToBinary, errCannotAssignConstant,
    errVariantToScriptObjectConversion, errNoModulesToCompile, errNoVirtualObjectMethodCallHandler,
    errNoVirtualObjectPutPropertyHandler, errErrorBoxFormat, errClassNotFound, errCannotWriteReadOnlyProperty,
    errUnknownLanguage, errIncorrectUsageOfReferenceParameter, errTypeNotFound, errIncompatibleTypesNamed,
    errOperatorNotApplicable, errOverloadedMethodNotFound, errOverloadableOperatorExpected,
    errLeftSideCannotBeAssigned, errRankMismatch, errCannotLoadDll, errFunctionNotFoundInDll,
    errInvalidCompilerDirective, errMissingEndifDirective, errIncorrectCompiledModuleVersion, errConstantExpected,
    errInvalidString, errInvalidEscapeSequence, errNotEnoughParameters, errTooManyParameters,
    errLabelAlreadyDefined, errRedeclaredIdentifier, errLabelNotFound, errStatementNotAllowedHere,
    errIncompatibleTypes, errFunctionNotFound, errPropertyNotFound, errPropertyNotFoundInClass,
    errMemberNotAccessible, errTooManyActualParameters, errClassNotImported, errInternalError, errExpected,
    errSyntaxError, errModuleNotFound, errFileNotFound, errUndeclaredIdentifier, errIllegalCharacter,
    errIdentifierExpected,
};
