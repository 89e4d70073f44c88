// The menu-function tables of the Format page (the field and film format effects) and of the
// Composite page (the quick composite).
#pragma once

struct MenuFunctionRecord;

extern MenuFunctionRecord FormatMenuFunctions[];
extern MenuFunctionRecord EffectsMenuFunctions[];
extern int CompositeChannel; // offered on the page; no operation reads it
