// The platform's StrUtils unit: the string tests and pieces scripts and editors use.
// The *Text forms compare without regard to case (Unicode), the *Str forms exactly.
// PosEx is declared with Pos in SysUtils.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

bool AnsiStartsStr(const String& SubText, const String& Text);
bool AnsiEndsStr(const String& SubText, const String& Text);
bool AnsiStartsText(const String& SubText, const String& Text);
bool AnsiEndsText(const String& SubText, const String& Text);
bool AnsiContainsStr(const String& Text, const String& SubText);
bool AnsiContainsText(const String& Text, const String& SubText);
// Count copies of Text; '' for Count <= 0.
String DupeString(const String& Text, Integer Count);
// The UTF-16 units in reverse order, surrogate pairs kept together.
String ReverseString(const String& Text);
// Count characters from the left, the right, or from 1-based Start; clipped.
String LeftStr(const String& Text, Integer Count);
String RightStr(const String& Text, Integer Count);
String MidStr(const String& Text, Integer Start, Integer Count);
// Every occurrence replaced.
String AnsiReplaceStr(const String& Text, const String& FromText, const String& ToText);
String AnsiReplaceText(const String& Text, const String& FromText, const String& ToText);
