// Form file to script: turns a form file (text or binary form) and the lines of
// its unit file into the source of a script unit that declares the form's class,
// creates, names and parents every component, assigns the properties written in
// the form file and carries the unit's event-handler bodies.
//
// The converter works on the shapes of the lines of the form text format, not on a
// parsed form, so any text gives some output; only the file access and the binary
// to text conversion can fail (with the platform's file and stream errors).
#pragma once

#include <vector>

#include "platform/classes/Classes.h"

// Collection state of the line-shape tests, shared by all emitters and left as the
// last line of a conversion left it.
extern bool InCollection;
extern bool InItem;
extern String CollectionName;

// Reads FormFile (binary forms are converted to text first) and emits the script
// for LanguageName ("zelPascal", "zelC", "zelBasic", "zelJavaScript"; any other
// name gives no lines) into Output. Units names the units of the uses clause;
// UnitLines, when not nil, the unit file whose handler bodies are copied.
void ConvertFormFile(const String& FormFile, TStrings* Units, TStrings* Output, const String& LanguageName,
                     TStrings* UnitLines, bool WithUnitFrame);
// As ConvertFormFile over a stream holding the form file's bytes from its position;
// FormFile only names the unit.
void ConvertFormStream(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* Output,
                       const String& LanguageName, TStrings* UnitLines, bool WithUnitFrame);

// The first non-blank line decides: text when it begins with "OBJECT", "INLINE"
// or "INHERITED" without regard to case.
bool IsTextFormFile(const String& FileName);
bool IsTextFormStream(TStream* Stream);  // leaves the position unchanged

// Stream holds form text from its start.
void EmitFormScript(const String& FormFile, TStream* Stream, TStrings* Units, const String& LanguageName,
                    TStrings* UnitLines, bool WithUnitFrame, TStrings* Output);
void EmitPascalForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
                    bool WithUnitFrame, TStrings* Output);
void EmitCForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines, bool WithUnitFrame,
               TStrings* Output);
void EmitBasicForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
                   bool WithUnitFrame, TStrings* Output);
void EmitJavaScriptForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
                        bool WithUnitFrame, TStrings* Output);

// "TForm" without unit lines or without a "CLASS(...)" line; otherwise the text
// between the parentheses of the first such line, upper-cased.
String FindFormAncestor(TStrings* UnitLines);

// Line-shape tests over a trimmed line D.
bool IsCollectionStart(const String& D);
bool IsCollectionEnd(const String& D);
bool InsideCollection(const String& D);
bool IsItemStart(const String& D);
bool IsItemEnd(const String& D);
bool EndsWithOpenBrace(const String& D);
bool EndsWithCloseBrace(const String& D);
bool EndsWithOpenParen(const String& D);
bool EndsWithCloseParen(const String& D);
bool IsHexLine(const String& D);
bool IsStringItemLine(const String& D);
// D with " = " turned into " := "; Bare is set when D has no " = ".
String MakeAssignment(const String& D, bool& Bare);
// Both classes are registered and the first inherits from the second.
bool InheritsFromNamed(const String& ClassName, const String& BaseName);

// Registers with the class registry every TPersistent descendant whose class
// record the program has made and whose name the registry does not know yet, so
// that the converter's registry lookups see the program's own classes. A class
// whose registration fails is skipped.
void RegisterLoadedClasses();
// The class records that RegisterLoadedClasses considers: every record made so far
// that descends from TPersistent and has an identifier for a name.
void ScanModuleForClasses(std::vector<TClass>& Classes);
bool IsIdentifierName(const String& S);
