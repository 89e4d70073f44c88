// The network module's drivers and the recorders' command connections: rcp over the rsh
// service (Abekas A66 and A60), the direct connections on TCP ports 2929 (Accom) and 5678
// (QuickFrame), and the login service (WSD). The program only ever connects, to configured
// hosts, with the fixed account name and no password; every connect and read has a time-out.
#pragma once

#include "video/transfer.h"

#include <cstddef>
#include <netinet/in.h>
#include <sys/types.h>

void EthernetA66Init(const char* name, float version, int standard, TransferDriver** driver);
void EthernetA60Init(const char* name, float version, int standard, TransferDriver** driver);
void EthernetAccomInit(const char* name, float version, int standard, TransferDriver** driver);
void EthernetWsdInit(const char* name, float version, int standard, TransferDriver** driver);
void EthernetQfInit(const char* name, float version, int standard, TransferDriver** driver);
void EthernetDriverFree(TransferDriver* driver);

// Raises error 252 with the host's name unless it resolves; the address when it does.
in_addr EthernetResolveHost(const char* host);

// Complete reads and writes on a connection (see platform/netlink.h).
ssize_t readn(int fd, void* buffer, size_t n);
ssize_t writen(int fd, const void* buffer, size_t n);

// The account name both sign-ons give as local and remote user.
extern const char TransferRshAccount[];   // five characters
extern const char TransferLoginAccount[]; // three characters

// The A66 command connection (one for the program).
void EthernetA66SInit(const char* host);
void EthernetA66SOpen();
void EthernetA66SClose();
void EthernetA66SCommand(const char* text);
// The command's output, at most 127 characters, NUL-ended; valid until the next call.
const char* EthernetA66SCommandReply(const char* text);

// The Accom command connection on port 2929.
void EthernetAccomSInit(const char* host);
int EthernetAccomSOpen();
void EthernetAccomSClose();
void EthernetAccomSCommand(const char* text);

// The WSD command connection over the login service. A failed connect is reported once on the
// console with the host's name; the next EthernetWsdSHostName (a page entry) tries again.
void EthernetWsdSHostName(const char* host);
int EthernetWsdIsSOpen(const char* host);
void EthernetWsdSOpen(const char* host);
void EthernetWsdSClose();
void EthernetWsdSCommand(const char* text);
const char* EthernetWsdSCommandReply(const char* text); // null when not reachable
// The commands are dropped quietly once the recorder is not reachable: a caller that must know
// they were carried out asks here. 0 when the last command was answered (*answer: the start of
// its answer), else the system's code of why it was dropped (*answer null).
int EthernetWsdSLastCommand(const char** answer);
// Tries the remembered host again at the next command (the host stays as it was named).
void EthernetWsdSRetry();

// The QuickFrame command connection over the login service.
int qfEthrSOpen(const char* host, int flag);
void qfEthrSClose(int flag);
void qfEthrSCommand(const char* text);
int qfGetHandle();
// Whether the disk-recorder module has a QuickFrame recorder of this name (its connection is
// then shared); filled when that module exists.
extern int (*TransferDdrQfExists)(const char* host);
