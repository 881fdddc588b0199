// The Windows and GDI+ headers for the kit's Win32 side (inside the kit only).
// They define RGB, GetRValue and the FW_ weights as macros, which the kit
// declares as names of its own: the macros go, so that the kit's headers can
// follow this one.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>  // IStream, which GDI+ needs and the lean headers leave out
#include <gdiplus.h>

#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
#undef FW_NORMAL
#undef FW_MEDIUM
#undef FW_BOLD
#undef CLR_NONE
