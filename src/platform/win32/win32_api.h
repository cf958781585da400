#pragma once
// <windows.h> for the Win32 backend. Its macros would rename the dialog's own members
// (MessageBox, SetWindowText, GetWindowText) and clash with the dialog's IDOK and
// IDCANCEL, so they are taken back here; Win32 calls use the explicit W names.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#undef MessageBox
#undef SetWindowText
#undef GetWindowText
#undef IDOK
#undef IDCANCEL
