// The paint page's cut-and-paste rows.
#pragma once

struct MenuFunctionRecord;

MenuFunctionRecord* PasteMenuFunctions();
