// The socket error numbers mingw-w64's errno.h lacks, numbered as Winsock numbers them (so
// they never collide with the C library's own numbers).
#pragma once
#include_next <errno.h>

#ifndef ESOCKTNOSUPPORT
#define ESOCKTNOSUPPORT 10044
#endif
#ifndef EPFNOSUPPORT
#define EPFNOSUPPORT 10046
#endif
#ifndef ESHUTDOWN
#define ESHUTDOWN 10058
#endif
#ifndef ETOOMANYREFS
#define ETOOMANYREFS 10059
#endif
#ifndef EHOSTDOWN
#define EHOSTDOWN 10064
#endif
#ifndef EUSERS
#define EUSERS 10068
#endif
#ifndef EDQUOT
#define EDQUOT 10069
#endif
#ifndef ESTALE
#define ESTALE 10070
#endif
#ifndef EREMOTE
#define EREMOTE 10071
#endif
