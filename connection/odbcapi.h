#pragma once

// The ODBC API, included only through here. Windows' ODBC headers take their basic types
// (HWND, DWORD, ...) from <windows.h>, which must come before them; unixODBC's stand alone.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max stay usable
#endif
#include <windows.h>
#endif

// Qt defines UNICODE on Windows, and the headers would then quietly turn every narrow call
// into its wide twin: the code says which one it means.
#ifndef SQL_NOUNICODEMAP
#define SQL_NOUNICODEMAP
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
