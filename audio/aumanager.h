// The mixing desk by numbers: the rest of the program reads and sets the desk's controls by
// strip and control number without holding desk objects, and a desk page may register hooks
// called when the desk comes up and goes down. Also the builder that mirrors the server's desk.
#pragma once

#include "audio/audesk.h"

using AuDeskHook = int (*)();

// A new master filled from the server's strips and controls; null without a manager.
AuMaster* AuBuildMaster();

void AuRegisterInitCallBack(AuDeskHook fnct);
void AuRegisterUnInitCallBack(AuDeskHook fnct);
int AuInitDesk();
int AuUnInitDesk();
int AuInitControlDesk(AuMaster* aMaster);
int AuUnInitControlDesk();
short AuGetMinIndex(short strip, short control);
short AuGetMaxIndex(short strip, short control);
void AuSetIndex(short strip, short control, short index);
void AuSetValue(short strip, short control, double value);
void AuRegisterCallBack(short strip, short control, AuCallBack callback);
short AuGetNumStrips();
short AuGetNumControls();
// The desk in use, null before AuInitControlDesk and after AuUnInitControlDesk.
AuMaster* AuDeskMaster();
