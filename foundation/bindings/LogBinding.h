#pragma once
// This module's binding to the logger library: loaded at the first log line from the program
// folder and kept until the process ends. Without the logger the level functions do nothing.
#include "interfaces/iLog.h"

// flag 1: the logger, loading the library on first use (null when that fails, after a message
// box saying why; the failure is reported once and the library not tried again, so every
// later line is dropped quietly); flag 0: forgets the logger and the failure, lets the library
// go and returns null.
iLog* GetLogInstance(int flag);

// Makes the given object this module's logger without loading the library (the logger library
// itself and tests); null forgets it.
void SetLogInstance(iLog* log);

// One line at the levels "Debug", "Error" and "Fatal".
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A wide line at level "Error"; wide texts are formatted with %ls.
void LogErrorW(const wchar_t* format, ...);
// A line at level "Error" that also goes to standard error: what the safety nets report (a
// thread abandoned, a wait that ran out, a task that threw), seen even without a logger.
void LogDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
