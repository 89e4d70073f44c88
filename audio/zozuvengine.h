// The audio engine interface of the outside server: its start-up stages and shutdown as the
// audio module runs them, the output gain on the desk and the monitoring switch.
#pragma once

extern char zozuvMountDir[256]; // the host directory the server mounts (stage 2)

void zozuvInit_0();
void zozuvInit_1();
void zozuvInit_2();
int zozuvUnInit();
// The mount directory for an audio directory: a "~" stands for the installation directory.
void zozuvMountDirectory(const char* audioDirectory, char* out, unsigned size);
void zozuvSetOutputGain(double level); // 0..100 on desk strips 0 and 1
void zozuvMonitorSet(int flag);
