// Start-up tables of the components above the platform (each in its component).
#pragma once
void InitSyntaxUnits();
void InitScriptUnits();
void InitDesignerUnits();
