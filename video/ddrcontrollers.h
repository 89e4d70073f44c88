// The templates of the recorder families' controllers beyond the packet recorder's (each
// family's file: ddrtextline.cpp, ddrkeypanel.cpp, ddrlogin.cpp, ddrmjpeg.cpp), and what the
// families keep for the whole run, which tests start afresh.
#pragma once

#include "video/ddrcontrol.h"

extern const DdrController A65Functions, A66Functions, A66EtherFunctions;
extern const DdrController AccomFunctions, AccomEtherFunctions;
extern const DdrController WsdFunctions, qfFunctions, pvFunctions;

// A template's start: every slot empty, no line, the standard and the VLAN word -1.
inline DdrController DdrTemplateBase() {
    DdrController t{};
    t.handle = -1;
    t.standard = -1;
    t.vlanNode = -1;
    return t;
}

// What the key-panel controller believes the panel shows: the input chosen through its menu
// (1 or 2, at first 1) and the reference setting (modulo 4, at first 2).
extern int AccomInput;
extern int AccomReference;

// The motion-JPEG recorder is opened once a run; this forgets that it was.
void pvForget();
